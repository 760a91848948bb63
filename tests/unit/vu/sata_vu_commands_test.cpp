// The vendor-unique taskfile commands against simulated drives of the
// families named: the registers, count, data length and time-out that go
// out, and what the drive's answer does (the protected-status flag, the
// firmware version block, a parameter's byte order). Buffer sizes outside a
// command's rule are refused without anything sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "sata_vu_test_host.h"
#include "vu/sata_vu_commands.h"
#include "vu/sata_vu_unlock.h"

using namespace sata_vu_test;

namespace {

struct Sent {
  std::string strTaskFile;  // features, count, LBA low, mid, high, device, command
  std::string strDirection;
  uint64_t ullLength;
  uint64_t ullTimeoutMs;
};

struct Case {
  const char* strName;
  DRIVE_MODEL eModel;
  const char* strFamily;
  std::function<int(PDRIVE_INFO)> call;
  int nStatus;
  std::vector<Sent> sent;  // after the unlock; empty: nothing
};

std::vector<Case> ReadCases() {
  auto firmware = [](int nSize) {
    return [nSize](PDRIVE_INFO d) {
      std::vector<unsigned char> block(nSize);
      return VUGetFirmwareVersion(d, block.data(), nSize);
    };
  };
  auto fuse = [](int nSize) {
    return [nSize](PDRIVE_INFO d) {
      std::vector<unsigned char> block(nSize);
      return VUScanFuseId(d, block.data(), nSize);
    };
  };
  auto protectedStatus = [](PDRIVE_INFO d) {
    bool b = false;
    return VUGetProtectedStatus(d, b);
  };
  return {
      {"firmware version on S6N30PRO: 12h, 3 sectors", S6N30PRO, "S6N30PRO", firmware(1536), 0,
       {{Hex({0x12, 3, 0, 0, 0, 0xA0, 0xFA}), "in", 1536, 20000}}},
      {"firmware version on RK280: 21h, 2 sectors", RK280, "RK280", firmware(1024), 0,
       {{Hex({0x21, 2, 0, 0, 0, 0xA0, 0xFA}), "in", 1024, 20000}}},
      {"firmware version on RK280 refuses 1,536 bytes", RK280, "RK280", firmware(1536), 6, {}},
      {"firmware version on K260: 12h, 4 sectors", K260, "K260", firmware(2048), 0,
       {{Hex({0x12, 4, 0, 0, 0, 0xA0, 0xFA}), "in", 2048, 20000}}},
      {"fuse id of 2,048 bytes: 4 sectors", H820DC, "H820DC", fuse(2048), 0,
       {{Hex({0x20, 4, 0, 0, 0, 0xA0, 0xFA}), "in", 2048, 20000}}},
      {"fuse id of 1,536 bytes is refused", H820DC, "H820DC", fuse(1536), 6, {}},
      {"protected status on JV620: 20h", JV620, "JV620", protectedStatus, 0,
       {{Hex({0x20, 1, 0, 0, 0, 0, 0xFA}), "in", 512, 20000}}},
      {"protected status on RK593: 20h with device A0h", RK593, "RK593", protectedStatus, 0,
       {{Hex({0x20, 1, 0, 0, 0, 0xA0, 0xFA}), "in", 512, 20000}}},
      {"protected status on S6N31: E2h", S6N31, "S6N31", protectedStatus, 0,
       {{Hex({0xE2, 1, 0, 0, 0, 0, 0xFA}), "in", 512, 20000}}},
      {"protected status of a hard drive", UNSUPPORTED_MODEL, "H820DC", protectedStatus, 18, {}},
  };
}

TEST(SataVuCommands, ReadsSendTheirRegisters) {
  simtest::SimHost host(HostJson({"S6N30PRO", "RK280", "K260", "H820DC", "JV620", "RK593", "S6N31"}));
  for (const Case& c : ReadCases()) {
    SCOPED_TRACE(c.strName);
    auto pDrive = Sata(c.eModel, c.strFamily);
    auto pUnlock = Sata(c.eModel == UNSUPPORTED_MODEL ? H820DC : c.eModel, c.strFamily);
    VUUnlockScope unlock(pUnlock.get());
    ASSERT_EQ(unlock.UnlockStatus(), 0);
    host.ClearTrace();
    EXPECT_EQ(c.call(pDrive.get()), c.nStatus);
    const auto trace = host.Trace("ata");
    ASSERT_EQ(trace.size(), c.sent.size());
    for (size_t i = 0; i < trace.size(); ++i) {
      EXPECT_EQ(TaskFile(trace[i]), c.sent[i].strTaskFile);
      EXPECT_EQ(trace[i].strDirection, c.sent[i].strDirection);
      EXPECT_EQ(trace[i].ullLength, c.sent[i].ullLength);
      EXPECT_EQ(trace[i].ullTimeout, c.sent[i].ullTimeoutMs);
      EXPECT_EQ(trace[i].strResult, "50/00");
    }
  }
}

// The drive's byte 0 decides the flag: 1 sets it, anything else clears it;
// a failed read leaves it as it was.
TEST(SataVuCommands, ProtectedStatusFollowsTheDrive) {
  for (const char* strFamily : {"H820DC", "JV620"}) {
    SCOPED_TRACE(strFamily);
    const DRIVE_MODEL eModel = std::string(strFamily) == "JV620" ? JV620 : H820DC;
    for (bool bProtected : {true, false}) {
      simtest::SimHost host(HostJson({strFamily}, std::string(R"(, "faults": {})")));
      host.Edit([&](cJSON* root) {
        cJSON* vu = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0), "vu");
        cJSON_AddBoolToObject(vu, "write_protected", bProtected);
      });
      auto pDrive = Sata(eModel, strFamily);
      VUUnlockScope unlock(pDrive.get());
      bool bFlag = !bProtected;
      EXPECT_EQ(VUGetProtectedStatus(pDrive.get(), bFlag), 0);
      EXPECT_EQ(bFlag, bProtected);
    }
  }
  // A locked H820DC aborts the read: 12, the flag untouched.
  simtest::SimHost host(HostJson({"H820DC"}));
  auto pDrive = Sata(H820DC, "H820DC");
  bool bFlag = true;
  EXPECT_EQ(VUGetProtectedStatus(pDrive.get(), bFlag), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_TRUE(bFlag);
}

}  // namespace
