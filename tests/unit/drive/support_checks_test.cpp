// The support checks: one row per case of drive record → status, answer and
// reason; the rows that reach the mount or AHCI checks run on the
// demonstration host, whose drives carry no mounted datastore.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "config/qpx_config.h"
#include "drive/support_checks.h"
#include "sim_fixture.h"
#include "unit/drive/drive_text_fixture.h"

namespace {

using Check = std::function<QPX_STATUS(PDRIVE_INFO, PFEATURE_SUPPORT)>;
using Edit = std::function<void(DRIVE_INFO&)>;

// Stands in for rows that need no change to the record. The loop calls edit for each row without a
// test, and calling an empty std::function throws, so a row without an edit still has to name this
// function.
void NoEdit(DRIVE_INFO&) {}

// The code lands at 5 and 6 only with a prefix of four characters, as in the calls below: "QVFD"
// and "ZZ" give "QVFDNZZ3T8TN0-01". A shorter or longer prefix would shift the code and make a row
// test something else.
std::string ModelNumber(const char* strPrefix, const char* strCode) {
  // Prefix, one character, the form-factor code at 5 and 6, the rest.
  return std::string(strPrefix) + "N" + strCode + "3T8TN0-01";
}

// Calls the NVMe check directly and compares the status alone, so no simulated host is built. The
// rows narrow down what decides the answer: first the drive type, then the model, and for P8P70MAX
// also the model number. P4G10ECO passes with the number "anything", while P1X80 is refused with a
// number that P8P70MAX is accepted with.
TEST(SupportChecks, PrepareToRemoveOfNvmeDrives) {
  const struct {
    DRIVE_TYPE eType;
    DRIVE_MODEL eModel;
    // A std::string rather than a char pointer, because most rows build their number by joining
    // pieces and the row has to own the result.
    std::string strModelNumber;
    QPX_STATUS eStatus;
  } cases[] = {
      {SATA, P4G10ECO, "", QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED},
      {NVME, P1X80, ModelNumber("QVFD", qpxconfig::kFormFactorCode2_5Inch7mm), QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED},
      {NVME, P4G10ECO, "anything", QPX_STATUS_SUCCESS},
      {NVME, P8P70MAX, ModelNumber("QVFD", qpxconfig::kFormFactorCode2_5Inch7mm), QPX_STATUS_SUCCESS},
      {NVME, P8P70MAX, ModelNumber("GUFD", qpxconfig::kFormFactorCode2_5Inch15mm), QPX_STATUS_SUCCESS},
      {NVME, P8P70MAX, ModelNumber("QVFD", qpxconfig::kFormFactorCode2_5Inch7mmB), QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED},
      {NVME, P8P70MAX, "XXXXN" + std::string(qpxconfig::kFormFactorCode2_5Inch7mm), QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED},
      {NVME, P8P70MAX, "QVFDN", QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED},  // ends before the code
      // Both prefixes: the code after "QVFD" counts.
      {NVME, P8P70MAX, "GUFDN" + std::string(qpxconfig::kFormFactorCode2_5Inch7mm) + ModelNumber("QVFD", "ZZ"),
       QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    auto pDrive = drive_fixture::NewDrive(c.eType, c.eModel);
    // Set after NewDrive, so the row's number replaces whatever the fixture stored. snprintf cuts
    // the text to the size of the field and always ends it with a null character.
    snprintf(pDrive->strModelNumber, sizeof(pDrive->strModelNumber), "%s", c.strModelNumber.c_str());
    EXPECT_EQ(CheckPrepareToRemoveSupportNVME(pDrive.get()), c.eStatus) << c.eModel << " " << c.strModelNumber;
  }
}

// Runs many checks through one table. In most rows a refusal is a normal answer: the status is
// QPX_STATUS_SUCCESS and bSupported is false. The rows "prepare to remove, P1X80" and "self-test
// model 0" are different, since they expect an error status together with the refusal, so status
// and answer have to be compared separately.
TEST(SupportChecks, FamilyAnswers) {
  simtest::SimHost host("demo");
  const auto nvme13 = [](DRIVE_INFO& d) {
    // The NVMe version field keeps the major number in the upper 16 bits and the minor number in
    // the next 8, so 0x10300 reads as 1.3.0, the first version of the standard with the Sanitize
    // command.
    d.NVMEDriveInfo.sControllerIdentify.controller_capabilities.uiVersion = 0x10300;
    // Only the block erase bit is set. The same edit therefore serves a row that expects yes for
    // NVME_SANITIZE_BLOCKERASE and one that expects no for NVME_CRYPTO_SCRAMBLE.
    d.NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.uiSANICAP = NVME_SANICAP_BLOCK_ERASE;
  };
  const struct {
    const char* strName;
    // Holds checks that take a drive and an answer. Those with a further argument between the two,
    // such as the over-provisioning and flexcap checks, are wrapped in a lambda that fixes its
    // value for the row.
    Check check;
    DRIVE_TYPE eType;
    DRIVE_MODEL eModel;
    // Runs on the finished record just before the check, so it overrides what NewDrive set for the
    // type and model.
    Edit edit;
    QPX_STATUS eStatus;
    bool bSupported;
    SUPPORT_REASON eReason;
  } cases[] = {
      {"sanitize SAS, TCG disabled", CheckIsSanitizeSupported, SAS, W736DC, [](DRIVE_INFO& d) { d.eTCGStatus = TCG_STATUS_DISABLED; },
       QPX_STATUS_SUCCESS, false, TCG_IS_ENABLED},
      {"sanitize NVMe 1.2", CheckIsSanitizeSupported, NVME, P4G10ECO, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"sanitize SATA without support", CheckIsSanitizeSupported, SATA, H820DC, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"sanitize SATA behind Adaptec", CheckIsSanitizeSupported, SATA, H820DC,
       [](DRIVE_INFO& d) { d.SataDriveInfo.bSanitizeSupport = true; d.SataDriveInfo.eRAIDController = ADAPTEC; },
       QPX_STATUS_SUCCESS, false, DRIVE_IS_IN_RAID},
      {"NVMe sanitize on a SATA record", [](PDRIVE_INFO p, PFEATURE_SUPPORT f) { return CheckSanitizeNVMeSupport(p, NVME_SANITIZE_BLOCKERASE, f); },
       SATA, H820DC, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED_NON_NVME},
      {"NVMe block erase", [](PDRIVE_INFO p, PFEATURE_SUPPORT f) { return CheckSanitizeNVMeSupport(p, NVME_SANITIZE_BLOCKERASE, f); },
       NVME, P4G10ECO, nvme13, QPX_STATUS_SUCCESS, true, CMD_SUPPORTED},
      {"NVMe crypto erase not offered", [](PDRIVE_INFO p, PFEATURE_SUPPORT f) { return CheckSanitizeNVMeSupport(p, NVME_CRYPTO_SCRAMBLE, f); },
       NVME, P4G10ECO, nvme13, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"NVMe block erase, inbox driver", [](PDRIVE_INFO p, PFEATURE_SUPPORT f) { return CheckSanitizeNVMeSupport(p, NVME_SANITIZE_BLOCKERASE, f); },
       NVME, P4G10ECO, [&](DRIVE_INFO& d) { nvme13(d); d.NVMEDriveInfo.eDriverType = WINDOWS10_INBOX_DRIVER; },
       QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"crypto format without FNA bit 2", CheckFormatCryptographicEraseSupport, NVME, P4G10ECO, NoEdit, QPX_STATUS_SUCCESS, false,
       CMD_NOT_SUPPORTED_NON_NVME},
      {"create namespace without management", CheckCreateNamespaceSupport, NVME, P4G10ECO, NoEdit, QPX_STATUS_SUCCESS, false,
       CMD_NOT_SUPPORTED_NVME_MGMT},
      {"PSID revert NVMe, TCG present, not active", CheckPSIDRevertSupport, NVME, P4G10ECO,
       [](DRIVE_INFO& d) { d.eTCGSSC = static_cast<TCG_SSC_TYPE>(1); d.eTCGStatus = TCG_STATUS_DISABLED; },
       QPX_STATUS_SUCCESS, true, CMD_SUPPORTED},
      {"PSID revert SATA, TCG not active", CheckPSIDRevertSupport, SATA, H820DC,
       [](DRIVE_INFO& d) { d.eTCGSSC = static_cast<TCG_SSC_TYPE>(1); }, QPX_STATUS_SUCCESS, false, TCG_NOT_SUPPORTED},
      {"prepare to remove, P1X80", CheckPrepareToRemoveSupport, NVME, P1X80, NoEdit,
       QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED, false, CMD_NOT_SUPPORTED},
      {"debug data model 1", CheckGetDebugDataSupport, SAS, UNKNOWN_QUVERA_MODEL, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"read SATA model 0", CheckReadDriveSupport, SATA, UNSUPPORTED_MODEL, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"write NVMe model 0", CheckWriteDriveSupport, NVME, UNSUPPORTED_MODEL, NoEdit, QPX_STATUS_SUCCESS, true, CMD_SUPPORTED},
      {"over-provisioning SATA USB", [](PDRIVE_INFO p, PFEATURE_SUPPORT f) { return CheckOverProvisioningSupport(p, 0, f); },
       SATA, H820DC, [](DRIVE_INFO& d) { d.SataDriveInfo.bUSBSATADevice = true; }, QPX_STATUS_SUCCESS, false, DRIVE_IS_USB_CONNECTED},
      {"over-provisioning SATA model 0", [](PDRIVE_INFO p, PFEATURE_SUPPORT f) { return CheckOverProvisioningSupport(p, 0, f); },
       SATA, UNSUPPORTED_MODEL, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"over-provisioning NVMe model 0", [](PDRIVE_INFO p, PFEATURE_SUPPORT f) { return CheckOverProvisioningSupport(p, 0, f); },
       NVME, UNSUPPORTED_MODEL, NoEdit, QPX_STATUS_SUCCESS, true, CMD_SUPPORTED},
      {"format unit on SATA", CheckFormatUnitSupport, SATA, H820DC, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"flexcap NVMe, two namespaces", [](PDRIVE_INFO p, PFEATURE_SUPPORT f) { return CheckFlexcapSupport(p, 1, f); },
       NVME, P8P70MAX, [](DRIVE_INFO& d) { d.NVMEDriveInfo.ucNumNamespaces = 2; }, QPX_STATUS_SUCCESS, false,
       CMD_NOT_SUPPORTED_MULTIPLE_NAMESPACE},
      {"self-test model 0", CheckDriveSelfTestSupport, SAS, UNSUPPORTED_MODEL, NoEdit, QPX_STATUS_COMMAND_NOT_SUPPORTED, false,
       CMD_NOT_SUPPORTED},
      {"self-test SAS", CheckDriveSelfTestSupport, SAS, W736DC, NoEdit, QPX_STATUS_SUCCESS, true, CMD_SUPPORTED},
      {"self-test NVMe without OACS bit", CheckDriveSelfTestSupport, NVME, P4G10ECO, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
      {"self-test NVMe with OACS bit", CheckDriveSelfTestSupport, NVME, P4G10ECO,
       [](DRIVE_INFO& d) { d.NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.usOACS = NVME_OACS_SELF_TEST; },
       QPX_STATUS_SUCCESS, true, CMD_SUPPORTED},
      {"secure erase", CheckSecureEraseSupport, SATA, H820DC, NoEdit, QPX_STATUS_SUCCESS, false, CMD_NOT_SUPPORTED},
  };
  // Each row gets its own record, so an edit such as the USB flag or the namespace count cannot
  // reach a later row. The host is shared by all rows.
  for (const auto& c : cases) {
    auto pDrive = drive_fixture::NewDrive(c.eType, c.eModel);
    c.edit(*pDrive);
    // The answer starts out wrong on purpose: a check that returns without filling it in leaves
    // true behind and fails every row that expects false. In rows that expect true, only the odd
    // reason 99 can show that nothing was written.
    FEATURE_SUPPORT support = {true, static_cast<SUPPORT_REASON>(99)};
    EXPECT_EQ(c.check(pDrive.get(), &support), c.eStatus) << c.strName;
    EXPECT_EQ(support.bIsSupported, c.bSupported) << c.strName;
    // The unary plus turns the enum values into plain integers, so the comparison and a failure
    // message work with numbers.
    EXPECT_EQ(+support.eReason, +c.eReason) << c.strName;
  }
}

// Pins down two different habits for a missing drive: the sanitize check leaves the caller's
// answer alone, while the read check overwrites it with a refusal. The order of the calls matters,
// because both use the same answer.
TEST(SupportChecks, MissingArguments) {
  auto pDrive = drive_fixture::NewDrive(SATA, H820DC);
  // Starts as supported, so that both outcomes can be seen: still true after the sanitize check,
  // false after the read check. Starting with false would hide the difference.
  FEATURE_SUPPORT support = {true, CMD_SUPPORTED};
  EXPECT_EQ(CheckIsSanitizeSupported(nullptr, &support), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(support.bIsSupported);  // untouched
  EXPECT_EQ(CheckIsSanitizeSupported(pDrive.get(), nullptr), QPX_STATUS_INVALID_PARAMETER);
  // The read and write checks say no when the drive is missing.
  EXPECT_EQ(CheckReadDriveSupport(nullptr, &support), QPX_STATUS_INVALID_PARAMETER);
  // The answer was still true after the sanitize check, so this false can only come from
  // CheckReadDriveSupport.
  EXPECT_FALSE(support.bIsSupported);
  EXPECT_EQ(+support.eReason, +SUPPORT_CHECK_FAILED);
  // Without an answer to write to, the returned status is the only way to report the refusal.
  EXPECT_EQ(CheckWriteDriveSupport(pDrive.get(), nullptr), QPX_STATUS_INVALID_PARAMETER);
}

}  // namespace
