// Unlock and lock of the SATA vendor-unique command set against simulated
// drives that take them only with the configured signature and, outside the
// no-guard families, the guard pair: the registers that go out, the drive's
// unlocked state afterwards, the drives nothing is sent to, refusals, and the
// scope guard's lock on every path.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/status.h"
#include "config/qpx_config.h"
#include "sata_vu_test_host.h"
#include "vu/sata_vu_unlock.h"

using namespace sata_vu_test;

namespace {

typedef std::function<int(PDRIVE_INFO)> LOCK_CALL;

int UnlockAll(PDRIVE_INFO pDrive) {
  ATA_TASKFILE current, previous;
  memset(&current, 0xEE, sizeof current);  // the call clears what the caller left
  memset(&previous, 0xEE, sizeof previous);
  return VUUnlockAll(pDrive, &current, &previous, 20);
}

// Registers of a lock-control command: sub-command, the 4-character
// signature in count and LBA 23:0, device A0h, the opcode.
std::string Registers(int nSub, const char (&sig)[4], int nOpcode) {
  return Hex({nSub, sig[0], sig[1], sig[2], sig[3], 0xA0, nOpcode});
}
// 15:8 registers: features, count, LBA low 0; the guard pair in LBA mid and
// high, or all zero.
std::string Previous(bool bGuard) {
  return bGuard ? Hex({0, 0, 0, qpxconfig::kSataVuGuardPair[0], qpxconfig::kSataVuGuardPair[1]})
                : Hex({0, 0, 0, 0, 0});
}

struct Case {
  const char* strName;
  const char* strDrive;  // host.json id, "" for none
  std::function<std::unique_ptr<DRIVE_INFO>()> record;
  LOCK_CALL call;
  int nStatus;
  std::string strTaskFile;  // "" when nothing may be sent
  std::string strTaskFileExt;
  int nUnlockedAfter;  // -1: not looked at
};

TEST(SataVuUnlock, RegistersStateAndRefusals) {
  simtest::SimHost host(HostJson({"RK280", "S6N30PRO", "JV620", "H820DC", "K260", "RK593"}));
  const Case cases[] = {
      {"unlock-all on RK280: FAh with the guard pair", "RK280", [] { return Sata(RK280, "RK280"); }, UnlockAll, 0,
       Registers(0x55, qpxconfig::kSataVuUnlockAllSignature, 0xFA), Previous(true), 1},
      {"unlock-all on S6N30PRO: FDh, no guard pair", "S6N30PRO", [] { return Sata(S6N30PRO, "S6N30PRO"); },
       UnlockAll, 0, Registers(0x55, qpxconfig::kSataVuUnlockAllSignature, 0xFD), Previous(false), 1},
      {"unlock-all on H820DC: FDh with the guard pair", "H820DC", [] { return Sata(H820DC, "H820DC"); }, UnlockAll,
       0, Registers(0x55, qpxconfig::kSataVuUnlockAllSignature, 0xFD), Previous(true), 1},
      {"lock on H820DC", "H820DC", [] { return Sata(H820DC, "H820DC"); }, VULockCommand, 0,
       Registers(0xAA, qpxconfig::kSataVuLockSignature, 0xFD), Previous(true), 0},
      {"unlock on K260: F7h/03h with the guard pair", "K260", [] { return Sata(K260, "K260"); }, VUUnlockCommand, 0,
       Registers(0x03, qpxconfig::kSataVuUnlockSignature, 0xF7), Previous(true), 1},
      {"unlock-all on JV620 sends nothing", "JV620", [] { return Sata(JV620, "JV620"); }, UnlockAll, 0, "", "", -1},
      {"lock on RK593 sends nothing", "RK593", [] { return Sata(RK593, "RK593"); }, VULockCommand, 0, "", "", -1},
      {"unlock-all on NVMe", "", [] { return vu_test::Nvme(P4L60PRO, 1); }, UnlockAll, 6, "", "", -1},
      {"lock on SAS", "", Sas, VULockCommand, 6, "", "", -1},
      {"unlock on SAS sends nothing", "", Sas, VUUnlockCommand, 0, "", "", -1},
      {"unlock-all on a hard drive", "", [] { return Sata(UNSUPPORTED_MODEL, "K260"); }, UnlockAll, 18, "", "", -1},
      {"lock on a hard drive", "", [] { return Sata(UNSUPPORTED_MODEL, "K260"); }, VULockCommand, 18, "", "", -1},
      // The drive is an H820DC, which wants the guard pair the no-guard
      // family leaves out: aborted.
      {"unlock-all without the guard the drive wants", "H820DC", [] { return Sata(S6N30PRO, "H820DC"); },
       UnlockAll, 12, Registers(0x55, qpxconfig::kSataVuUnlockAllSignature, 0xFD), Previous(false), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    host.ClearTrace();
    auto pDrive = c.record();
    EXPECT_EQ(c.call(pDrive.get()), c.nStatus);
    const auto trace = host.Trace();
    if (c.strTaskFile.empty()) {
      EXPECT_TRUE(trace.empty());
      continue;
    }
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].strDrive, c.strDrive);
    EXPECT_EQ(TaskFile(trace[0]), c.strTaskFile);
    EXPECT_EQ(TaskFileExt(trace[0]), c.strTaskFileExt);
    EXPECT_EQ(trace[0].strDirection, "none");
    EXPECT_EQ(trace[0].ullTimeout, 20000u);
    if (c.nUnlockedAfter >= 0) {
      EXPECT_EQ(VuFlag(host, c.strDrive, "unlocked"), c.nUnlockedAfter == 1);
    }
  }
}

TEST(SataVuUnlock, FailedUnlockIsLogged) {
  simtest::SimHost host(HostJson({"K260"}, R"(, "faults": {"fail": [{"ata_opcode": "0xF7", "error": "0x04"}]})"));
  vu_test::ClearTraceAndLog(host);
  auto pDrive = Sata(K260, "K260");
  EXPECT_EQ(VUUnlockCommand(pDrive.get()), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_NE(vu_test::LogText(host).find("VUUnlockCommand: Unable to unlock Vendor Unique command set"),
            std::string::npos);
  pDrive = Sata(UNSUPPORTED_MODEL, "K260");
  EXPECT_EQ(VUUnlockCommand(pDrive.get()), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_NE(vu_test::LogText(host).find("VUUnlockCommand: Command not supported for hard drive"), std::string::npos);
}

// The scope locks once, after the work, on an early return too; a failed
// unlock is followed by nothing.
TEST(SataVuUnlock, ScopeLocksOnEveryPath) {
  simtest::SimHost host(HostJson({"H820DC"}));
  auto pDrive = Sata(H820DC, "H820DC");
  auto opcodesAndSubs = [&] {
    std::string out;
    for (const auto& r : host.Trace("ata")) out += r.strTaskFile.substr(0, 2) + "/" + r.strTaskFile.substr(12) + " ";
    return out;
  };
  auto work = [&](bool bEarly) {
    VUUnlockScope unlock(pDrive.get());
    EXPECT_EQ(unlock.UnlockStatus(), 0);
    EXPECT_TRUE(VuFlag(host, "H820DC", "unlocked"));
    if (bEarly) return;
    EXPECT_EQ(unlock.Lock(), 0);
    EXPECT_EQ(unlock.Lock(), 0);  // once only
  };
  for (bool bEarly : {true, false}) {
    host.ClearTrace();
    work(bEarly);
    EXPECT_EQ(opcodesAndSubs(), "55/fd aa/fd ");
    EXPECT_FALSE(VuFlag(host, "H820DC", "unlocked"));
  }
  host.Edit([](cJSON* root) {
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0);
    cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"fail": [{"ata_opcode": "0xFD", "sub": "0x55"}]})"));
  });
  host.ClearTrace();
  {
    VUUnlockScope unlock(pDrive.get());
    EXPECT_EQ(unlock.UnlockStatus(), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  }
  EXPECT_EQ(opcodesAndSubs(), "55/fd ");
}

}  // namespace
