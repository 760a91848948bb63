// The security commands against a simulated drive that keeps the ACS
// security state: the erase sequence, refusals when frozen or with a wrong
// password, the locked drive, and the sectors that go out.
#include <gtest/gtest.h>

#include <string>

#include "base/status.h"
#include "cmdset/ata_security.h"
#include "cmdset_test_host.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"

using cmdset_test::HostJson;
using cmdset_test::Sata;

namespace {

// Runs the ATA security commands on a simulated SATA drive and checks two things: the status each
// call returns and the state left in the drive's JSON entry. A SimHost has to exist before a
// command is sent, and Member then looks up "sata0" to read the entry back as text. Member takes
// either one top-level name or a group and a name inside it. A missing drive or item reads as an
// empty string, which is how the tests recognise media that was not erased.
std::string Member(const char* strPath1, const char* strPath2 = nullptr) {
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById("sata0", &ref)) return "";
  const cJSON* p = ref.pEntry;
  if (strPath2) p = sim::JsonItem(p, strPath1);
  const cJSON* item = sim::JsonItem(p, strPath2 ? strPath2 : strPath1);
  // Strings, booleans and numbers all become text, so one string comparison serves every kind of
  // member.
  if (cJSON_IsString(item)) return item->valuestring;
  if (cJSON_IsBool(item)) return cJSON_IsTrue(item) ? "true" : "false";
  if (cJSON_IsNumber(item)) return std::to_string(item->valueint);
  return "";
}

// The cast drops const from a string literal, so the called command may only read through the
// pointer; writing to a literal is undefined behaviour.
unsigned char* Text(const char* s) { return reinterpret_cast<unsigned char*>(const_cast<char*>(s)); }

// The status query comes before the prepare on purpose: a command between prepare and erase makes
// the drive refuse the erase.
TEST(AtaSecurity, SetPasswordPrepareEraseErasesAndDisables) {
  simtest::SimHost host(HostJson("", R"(, "features": {"security_frozen": false})"));
  auto pDrive = Sata();
  ASSERT_EQ(SecuritySetPassword(pDrive.get(), 0, 0, Text("Secret12"), 8, 0), QPX_STATUS_SUCCESS);
  ATA_SECURITY_STATUS eState;
  ASSERT_EQ(GetATASecurityStatus(pDrive.get(), &eState), QPX_STATUS_SUCCESS);
  EXPECT_EQ(eState, ATA_SECURITY_ENABLED);
  ASSERT_EQ(SecurityPrepare(pDrive.get(), nullptr), QPX_STATUS_SUCCESS);
  ASSERT_EQ(SecurityErase(pDrive.get(), nullptr, 1, 0, Text("Secret12"), 8), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Member("media"), "erased");
  ASSERT_EQ(GetATASecurityStatus(pDrive.get(), &eState), QPX_STATUS_SUCCESS);
  // A successful erase also removes the user password, so security goes from enabled back to
  // disabled.
  EXPECT_EQ(eState, ATA_SECURITY_DISABLED);
}

// Each row gets its own host, so no state carries over between cases. The stored password is 16
// hex digits for the eight characters plus 48 zeros, 64 digits or 32 bytes in all.
TEST(AtaSecurity, ErasesRefused) {
  // The user password "Secret12" set beforehand: the 32-byte field in hex.
  const std::string kUser = "\"user_password\": \"5365637265743132" + std::string(48, '0') + "\"";
  struct Case {
    const char* strName;
    std::string strEntry;
    const char* strPassword;
    bool bPrepare, bOtherCommandBetween;
    // The prepare status is compared only when bPrepare is set, so its 0 in the "no prepare" row
    // is not used. An erase status of 0 means that the media must end up erased.
    int nPrepareStatus, nEraseStatus;
  } cases[] = {
      {"frozen", R"(, "features": {"security_frozen": true})", "Secret12", true, false,
       QPX_STATUS_ATA_ERROR_CMD_ABORTED, QPX_STATUS_ATA_ERROR_CMD_ABORTED},
      {"wrong password", R"(, "features": {"security_frozen": false, "security_enabled": true}, "security": {)" + kUser + "}",
       "Secret13", true, false, 0, QPX_STATUS_ATA_ERROR_CMD_ABORTED},
      {"no prepare", R"(, "features": {"security_frozen": false, "security_enabled": true}, "security": {)" + kUser + "}",
       "Secret12", false, false, 0, QPX_STATUS_ATA_ERROR_CMD_ABORTED},
      {"command between", R"(, "features": {"security_frozen": false, "security_enabled": true}, "security": {)" + kUser + "}",
       "Secret12", true, true, 0, QPX_STATUS_ATA_ERROR_CMD_ABORTED},
      // A locked drive can still be erased with its password.
      {"locked", R"(, "features": {"security_frozen": false, "security_enabled": true, "security_locked": true}, "security": {)" +
                     kUser + "}",
       "Secret12", true, false, 0, 0},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson("", c.strEntry));
    auto pDrive = Sata();
    if (c.bPrepare) {
      EXPECT_EQ(SecurityPrepare(pDrive.get(), nullptr), c.nPrepareStatus) << c.strName;
    }
    // The query itself succeeds, yet it cancels the prepare, so the erase is refused even with the
    // right password.
    if (c.bOtherCommandBetween) {
      ATA_SECURITY_STATUS eState;
      EXPECT_EQ(GetATASecurityStatus(pDrive.get(), &eState), QPX_STATUS_SUCCESS);
    }
    EXPECT_EQ(SecurityErase(pDrive.get(), nullptr, 0, 0, Text(c.strPassword), 8), c.nEraseStatus) << c.strName;
    EXPECT_EQ(Member("media"), c.nEraseStatus == 0 ? "erased" : "") << c.strName;
  }
}

TEST(AtaSecurity, WrongPasswordsUseUpTheAttempts) {
  simtest::SimHost host(HostJson("", R"(, "features": {"security_frozen": false})"));
  auto pDrive = Sata();
  ASSERT_EQ(SecuritySetPassword(pDrive.get(), 0, 0, Text("Secret12"), 8, 0), QPX_STATUS_SUCCESS);
  // A new prepare in each round makes the password the reason for the refusal, since a missing
  // prepare would return the same status.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(SecurityPrepare(pDrive.get(), nullptr), QPX_STATUS_SUCCESS);
    EXPECT_EQ(SecurityErase(pDrive.get(), nullptr, 0, 0, Text("wrong"), 5), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  }
  // A counter that was never kept would read as an empty string, so "0" shows that it exists and
  // has run out.
  EXPECT_EQ(Member("security", "attempts"), "0");
  // The right password no longer helps until the drive is power-cycled.
  ASSERT_EQ(SecurityPrepare(pDrive.get(), nullptr), QPX_STATUS_SUCCESS);
  EXPECT_EQ(SecurityErase(pDrive.get(), nullptr, 0, 0, Text("Secret12"), 8), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_EQ(Member("media"), "");
}

TEST(AtaSecurity, MasterPasswordIsSetEmptyWithItsIdentifier) {
  simtest::SimHost host(HostJson("", R"(, "features": {"security_frozen": false})"));
  auto pDrive = Sata();
  ASSERT_EQ(SecuritySetPassword(pDrive.get(), 1, 1, Text("Ignored!"), 8, 0x1234), QPX_STATUS_SUCCESS);
  // 64 zero digits are 32 zero bytes: the text passed in was not stored.
  EXPECT_EQ(Member("security", "master_password"), std::string(64, '0'));
  // Member prints numbers in decimal, so both sides are "4660".
  EXPECT_EQ(Member("security", "master_identifier"), std::to_string(0x1234));
  // The master password does not enable security.
  EXPECT_EQ(Member("features", "security_enabled"), "false");
  // Erasing with the master password compares the empty field.
  ASSERT_EQ(SecurityPrepare(pDrive.get(), nullptr), QPX_STATUS_SUCCESS);
  // No password with length 0 gives an all-zero field, which matches the stored master password.
  EXPECT_EQ(SecurityErase(pDrive.get(), nullptr, 0, 1, nullptr, 0), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Member("media"), "erased");
  // The length must be refused before the text is read, because this literal is far shorter than
  // 511 bytes.
  EXPECT_EQ(SecuritySetPassword(pDrive.get(), 0, 0, Text("x"), 511, 0), QPX_STATUS_INVALID_PARAMETER);
}

}  // namespace
