// Erasing SATA drives against the simulated drive: the security erase
// sequence by drive state (read from the trace), the password taken off
// again after a failed erase, and the sanitize block erase and crypto
// scramble with their progress polling, bounded when the drive never
// finishes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/qpx_api.h"
#include "drive/sata_erase.h"
#include "sim/sim_clock.h"
#include "transport/run_scope.h"
#include "unit/drive/erase_fixture.h"

namespace {

using erase_fixture::AtaOps;
using erase_fixture::Count;
using erase_fixture::IndexOf;

// The 32-byte password field of a password with its terminating zero, as
// the simulated drive keeps it (hex).
std::string PasswordField(const std::string& strPassword) {
  std::string hex;
  char buf[3];
  for (size_t i = 0; i < 32; ++i) {
    const unsigned char c = i < strPassword.size() ? strPassword[i] : 0;
    snprintf(buf, sizeof buf, "%02x", c);
    hex += buf;
  }
  return hex;
}

TEST(SataErase, SecureEraseSequenceByDriveState) {
  const std::string locked = R"(, "features": {"security_frozen": false, "security_enabled": true,
      "security_locked": true}, "security": {"user_password": ")" + PasswordField("Erase1") + R"("})";
  struct Case {
    const char* strName;
    std::string strExtra;
    const char* strPartNumber;
    QPX_STATUS eStatus;
    std::vector<std::string> ops;  // the security commands, in order
  } cases[] = {
      {"frozen", "", "QVFDAXX960KS4", QPX_STATUS_SECURITY_FROZEN, {}},
      {"not locked", R"(, "features": {"security_frozen": false})", "QVFDAXX960KS4", QPX_STATUS_SUCCESS,
       {"f1", "f1", "f3", "f4"}},
      // A locked drive keeps its password: no SET PASSWORD at all.
      {"locked", locked, "QVFDAXX960KS4", QPX_STATUS_SUCCESS, {"f3", "f4"}},
      // The master password refused twice ends the erase on other models...
      {"master refused", R"(, "features": {"security_frozen": false}, "security": {"refuse_master_password": true})",
       "QVFDAXX960KS4", QPX_STATUS_ATA_ERROR_CMD_ABORTED, {"f1", "f1"}},
      // ...and not on the RK710, S3W50 and JV880 (product codes SO, SP, SQ).
      {"RK710", R"(, "features": {"security_frozen": false}, "security": {"refuse_master_password": true})",
       "QVFDAXX480KSO", QPX_STATUS_SUCCESS, {"f1", "f1", "f1", "f3", "f4"}},
      {"S3W50", R"(, "features": {"security_frozen": false}, "security": {"refuse_master_password": true})",
       "QVFDAXX480KSP", QPX_STATUS_SUCCESS, {"f1", "f1", "f1", "f3", "f4"}},
      {"JV880", R"(, "features": {"security_frozen": false}, "security": {"refuse_master_password": true})",
       "QVFDAXX480KSQ", QPX_STATUS_SUCCESS, {"f1", "f1", "f1", "f3", "f4"}},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(erase_fixture::SataHost(c.strExtra, c.strPartNumber));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    host.ClearTrace();
    char strPassword[] = "Erase1";
    EXPECT_EQ(+SecureEraseClientDrive(pDrive.get(), strPassword), +c.eStatus) << c.strName;
    std::vector<std::string> security;
    for (const std::string& op : AtaOps(host))
      if (op[0] == 'f') security.push_back(op.substr(0, 2));
    EXPECT_EQ(security, c.ops) << c.strName;
    const bool bErased = c.eStatus == QPX_STATUS_SUCCESS;
    EXPECT_EQ(erase_fixture::EntryText("sata1", "media"), bErased ? "erased" : "") << c.strName;
    if (bErased) {
      EXPECT_FALSE(erase_fixture::EntryFeature("sata1", "security_enabled")) << c.strName;
    }
  }
}

TEST(SataErase, FailedEraseTakesThePasswordOffAgain) {
  struct Case {
    const char* strFault;  // faults member: a failing command or one that times out
    const char* strOp;     // that command in the trace
  } cases[] = {{R"("fail": [{"ata_opcode": "0xF3"}])", "f3"},
               {R"("fail": [{"ata_opcode": "0xF4"}])", "f4"},
               // A time-out marks the device as not answering for the rest of
               // the run; the clean-up still goes out.
               {R"("timeout": [244])", "f4"}};
  for (const Case& c : cases) {
    simtest::SimHost host(erase_fixture::SataHost(std::string(R"(, "features": {"security_frozen": false},
        "faults": {)") + c.strFault + "}"));
    TRANSPORT_RUN_SCOPE run;
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    host.ClearTrace();
    char strPassword[] = "Erase1";
    testing::internal::CaptureStdout();
    EXPECT_NE(+SecureEraseClientDrive(pDrive.get(), strPassword), +QPX_STATUS_SUCCESS) << c.strFault;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.strFault;
    const std::vector<std::string> ops = AtaOps(host);
    ASSERT_EQ(Count(ops, "f6"), 1u) << c.strFault;
    EXPECT_GT(IndexOf(ops, "f6"), IndexOf(ops, c.strOp)) << c.strFault;
    // The drive is left as it was: no password, nothing erased.
    EXPECT_FALSE(erase_fixture::EntryFeature("sata1", "security_enabled")) << c.strFault;
    EXPECT_EQ(erase_fixture::EntryText("sata1", "media"), "") << c.strFault;
  }
}

// When the password cannot be taken off, the user is told that the drive
// keeps one and how to clear it, without the password itself.
TEST(SataErase, PasswordLeftOnIsReported) {
  simtest::SimHost host(erase_fixture::SataHost(R"(, "features": {"security_frozen": false},
      "faults": {"timeout": [244, 246]})"));
  TRANSPORT_RUN_SCOPE run;
  auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
  char strPassword[] = "Erase1";
  testing::internal::CaptureStdout();
  EXPECT_EQ(+SecureEraseClientDrive(pDrive.get(), strPassword), +QPX_STATUS_IO_ERROR);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string("\nDrive ") + erase_fixture::kSataDevice +
                     " keeps the user password given for the Secure Erase and will be locked at its next "
                     "power-on.\nRun the Secure Erase again with the same password to clear it.\n");
  EXPECT_EQ(out.find("Erase1"), std::string::npos);
  EXPECT_TRUE(erase_fixture::EntryFeature("sata1", "security_enabled"));
}

TEST(SataErase, GuardRefusesFrozenTcgAndLongPasswords) {
  simtest::SimHost host(erase_fixture::SataHost(R"(, "features": {"security_frozen": true})"));
  auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
  host.ClearTrace();
  char strLong[] = "123456789012345678901234567890123";  // 33 characters
  EXPECT_EQ(+QPXSecureErase(pDrive.get(), strLong), +QPX_STATUS_INVALID_PARAMETER);
  char strPassword[] = "Erase1";
  EXPECT_EQ(+QPXSecureErase(pDrive.get(), strPassword), +QPX_STATUS_SECURITY_FROZEN);
  const std::vector<std::string> ops = AtaOps(host);
  EXPECT_EQ(Count(ops, "f1") + Count(ops, "f4"), 0u);
  // The TCG state recorded for the drive refuses every erase before it runs.
  pDrive->eTCGStatus = TCG_STATUS_ACTIVATED;
  EXPECT_EQ(+QPXSecureErase(pDrive.get(), strPassword), +QPX_STATUS_SECURE_ERASE_FAIL_TCG_ENABLED);
  pDrive->eTCGStatus = TCG_STATUS_LOCKED;
  EXPECT_EQ(+QPXSanitizeBlockErase(pDrive.get()), +QPX_STATUS_SANITIZE_FAIL_TCG_ENABLED);
  pDrive->eTCGStatus = TCG_STATUS_ACTIVATED;
  EXPECT_EQ(+QPXSetAccessibleMaxAddress(pDrive.get(), 999999), +QPX_STATUS_OP_FAIL_TCG_ENABLED);
  EXPECT_EQ(erase_fixture::EntryText("sata1", "media"), "");
}

TEST(SataErase, SanitizePollsOncePerSecondUntilDone) {
  struct Case {
    const char* strName;
    QPX_STATUS (*pOperation)(PDRIVE_INFO);
    const char* strFeature;  // of the SANITIZE DEVICE command that starts it
  } cases[] = {
      {"crypto scramble", QPXCryptoScramble, "11"},
      {"block erase", QPXSanitizeBlockErase, "12"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(erase_fixture::SataHost(R"(, "features": {"sanitize": true}, "sanitize_duration_s": 30)"));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    host.ClearTrace();
    EXPECT_EQ(+c.pOperation(pDrive.get()), +QPX_STATUS_SUCCESS) << c.strName;
    EXPECT_EQ(erase_fixture::EntryText("sata1", "media"), "erased") << c.strName;
    std::vector<double> polls;
    double dStarted = -1;
    for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
      if (r.nOpcode != 0xB4) continue;
      if (r.strTaskFile.compare(0, 2, c.strFeature) == 0) dStarted = erase_fixture::TraceTime(r);
      else if (dStarted >= 0) polls.push_back(erase_fixture::TraceTime(r));
    }
    ASSERT_GE(dStarted, 0) << c.strName;
    ASSERT_FALSE(polls.empty()) << c.strName;
    // No poll closer than a second to the one before.
    double dPrevious = dStarted;
    for (double t : polls) {
      EXPECT_GE(t - dPrevious, 1) << c.strName;
      dPrevious = t;
    }
    EXPECT_LE(polls.size(), 31u) << c.strName;
    // The last poll saw the end the drive had set: its start + 30 s.
    sim::ResetHost();
    sim::DRIVE_REF ref;
    ASSERT_TRUE(sim::FindDriveById("sata1", &ref));
    EXPECT_GE(polls.back(), sim::JsonNumber(sim::JsonItem(ref.pEntry, "sanitize_state"), "start") + 30) << c.strName;
  }
}

TEST(SataErase, SanitizeRefusals) {
  struct Case {
    const char* strName;
    const char* strExtra;
    QPX_STATUS eStatus;
  } cases[] = {
      {"no sanitize feature set", "", QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"sanitize running", R"(, "features": {"sanitize": true}, "sanitize_state": {"in_progress": true, "progress": 9})",
       QPX_STATUS_DRIVE_IS_BUSY},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(erase_fixture::SataHost(c.strExtra));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    host.ClearTrace();
    EXPECT_EQ(+CryptoScramble(pDrive.get()), +c.eStatus) << c.strName;
    EXPECT_EQ(+SanitizeBlockErase(pDrive.get()), +c.eStatus) << c.strName;
    EXPECT_EQ(Count(AtaOps(host), "b4/11") + Count(AtaOps(host), "b4/12"), 0u) << c.strName;
    EXPECT_EQ(erase_fixture::EntryText("sata1", "media"), "") << c.strName;
  }
}

TEST(SataErase, SanitizeThatNeverEndsStopsAtTheBound) {
  // The drive reports a sanitize in progress for ever; the clock runs fast
  // enough that four hours of polling take a moment.
  simtest::SimHost host(erase_fixture::SataHost(
      R"(, "features": {"sanitize": true}, "sanitize_state": {"in_progress": true, "progress": 100})"),
      [](cJSON* root) { cJSON_ReplaceItemInObject(root, "clock_scale", cJSON_CreateNumber(1e5)); });
  auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
  const uint64_t ullStart = sim::MonotonicMs();
  EXPECT_EQ(+WaitForSanitizeEnd(pDrive.get(), nullptr), +QPX_STATUS_SANITIZE_IN_PROGRESS);
  const uint64_t ullWaited = sim::MonotonicMs() - ullStart;
  EXPECT_GE(ullWaited, 4ull * 3600 * 1000);
  // The modelled clock runs on while a loaded machine holds the process back
  // (a millisecond is 100 modelled seconds here): the wait must end, but the
  // last poll may end late.
  EXPECT_LT(ullWaited, 2 * 4ull * 3600 * 1000);
}

}  // namespace
