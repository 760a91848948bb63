// The vault mode state read from a simulated SATA drive: the state from the
// sector's first word, the unlock and lock around the read, and the unlock
// and read failures.
#include <gtest/gtest.h>

#include <string>

#include "../vu/sata_vu_test_host.h"
#include "base/status.h"
#include "cli/vault_mode_status.h"

using namespace sata_vu_test;

namespace {

std::string OpcodesAndSubs(simtest::SimHost& host) {
  std::string out;
  for (const auto& r : host.Trace("ata")) out += r.strTaskFile.substr(0, 2) + "/" + r.strTaskFile.substr(12) + " ";
  return out;
}

TEST(VaultModeStatus, StateFromFirstWord) {
  const struct {
    const char* strVault;  // "vu" member, "" for the default
    int nState;
  } cases[] = {{"", 2}, {R"(, "vault_status": 0)", 2}, {R"(, "vault_status": 255)", 1},
               {R"(, "vault_status": 1)", 0}, {R"(, "vault_status": 65280)", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strVault);
    std::string json = HostJson({"H820DC"});
    const std::string key = R"("vu": {"model": "H820DC")";
    json.replace(json.find(key), key.size(), key + c.strVault);
    simtest::SimHost host(json);
    auto pDrive = Sata(H820DC, "H820DC");
    int nState = -1;
    host.ClearTrace();
    EXPECT_EQ(GetVaultModeStatus(pDrive.get(), &nState), QPX_STATUS_SUCCESS);
    EXPECT_EQ(nState, c.nState);
    // Unlock-all, the vault read, the lock; the drive ends locked.
    EXPECT_EQ(OpcodesAndSubs(host), "55/fd a0/fa aa/fd ");
    EXPECT_FALSE(VuFlag(host, "H820DC", "unlocked"));
  }
}

TEST(VaultModeStatus, FailuresLeaveStateZero) {
  {
    simtest::SimHost host(HostJson({"H820DC"}, R"(, "faults": {"fail": [{"ata_opcode": "0xFD", "sub": "0x55"}]})"));
    auto pDrive = Sata(H820DC, "H820DC");
    int nState = -1;
    host.ClearTrace();
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetVaultModeStatus(pDrive.get(), &nState), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nVUUnlock Failed with status " + std::to_string(QPX_STATUS_ATA_ERROR_CMD_ABORTED) + "\n");
    EXPECT_EQ(nState, 0);
    EXPECT_EQ(OpcodesAndSubs(host), "55/fd ");
  }
  {
    // A refused read is a failure, and the drive is still locked again.
    simtest::SimHost host(HostJson({"H820DC"}, R"(, "faults": {"fail": [{"ata_opcode": "0xFA", "sub": "0xA0"}]})"));
    auto pDrive = Sata(H820DC, "H820DC");
    int nState = -1;
    host.ClearTrace();
    EXPECT_NE(GetVaultModeStatus(pDrive.get(), &nState), QPX_STATUS_SUCCESS);
    EXPECT_EQ(nState, 0);
    EXPECT_EQ(OpcodesAndSubs(host), "55/fd a0/fa aa/fd ");
    EXPECT_FALSE(VuFlag(host, "H820DC", "unlocked"));
  }
}

}  // namespace
