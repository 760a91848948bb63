// The dispatcher's support checks: combinations of command, options and
// drives that it answers itself, with its message and status, before any
// command handler runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/dispatcher.h"
#include "cli/run_globals.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

namespace {

// The text is compared whole, so its closing newline counts. Each case that expects it also
// expects status 18, but 18 alone does not imply this text: SlotsWithoutNvmeDrive and
// PackageWithSlot, for example, return 18 with messages of their own.
const std::string kRefusal = "This command is not supported for the drive\n";

// The chosen drive and the drive types present.
struct Scene {
  // Held by value and filled by InitializeGlobalVariables in the test body, before a case's setUp
  // sees it.
  COMMONVARIABLES record;
  // Borrowed: the test body owns the drive and frees it when it returns, so a setUp must not free
  // it or keep the pointer.
  DRIVE_INFO* pDrive;
};

// One row of the table. eType and eModel fill the drive and also decide the global type flags, so
// a row describes a host with a single kind of drive unless its setUp raises another flag. bNamed
// tells whether the user picked the drive by name, which can change the answer: SSD_PCIE_FLAG
// gives status 9 for the unnamed SATA drive and 18 for the named R7.
struct DispatchCase {
  const char* strName;
  MAINOPTIONSFLAG eMainFlag;
  DRIVE_TYPE eType;
  DRIVE_MODEL eModel;
  bool bNamed;
  // May be nullptr when the defaults are enough. It runs after the defaults are stored, so what it
  // writes wins.
  std::function<void(Scene&)> setUp;  // options and drive details
  // The whole expected standard output; an empty string means that nothing may be printed.
  std::string strOutput;
  int nStatus;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in its
// messages; without it a failing case would be shown as a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const DispatchCase& c) { return os << c.strName; }

// The dispatcher's inputs are partly process-wide globals, so the fixture exists to put them back
// between cases; the test body sets them anew for each row.
class DispatcherTest : public ::testing::TestWithParam<DispatchCase> {
 protected:
  // Runs after the test body has returned, also when a fatal assertion ended it early. By then the
  // body's unique_ptr has freed the drive, so gpQuveraDrive would be left pointing at released
  // memory if it were not cleared here.
  void TearDown() override {
    gpQuveraDrive = nullptr;
    // All four are cleared whatever the row's type, because a setUp may raise a flag that does not
    // belong to it, as FirmwareWithMixedSataAndSas does with gbIsSASDrive.
    gbIsH8XXDrive = gbIsSASDrive = gbIsNVMEDrive = gbIsPcieNVMe = false;
  }
};

// Builds a zeroed drive and a default record, lays the row's values over them, publishes the drive
// through the globals, then calls the dispatcher once and compares its output and status. The
// order matters: defaults first, setUp last, and the capture around the call alone.
TEST_P(DispatcherTest, AnswersWithItsMessageAndStatus) {
  const DispatchCase& c = GetParam();
  // calloc runs no constructor and leaves each field zero, and memory from it has to go back
  // through free, hence the deleter. Rows rely on the zeros:
  // OverProvisioningOnNvmeWithoutNamespaces sets no namespace count, and
  // ZonedOptionWithoutZonedDrive leaves bIsZNSSupported false.
  std::unique_ptr<DRIVE_INFO, void (*)(void*)> pDrive(static_cast<DRIVE_INFO*>(calloc(1, sizeof(DRIVE_INFO))),
                                                     free);
  ASSERT_TRUE(pDrive);
  pDrive->eDriveType = c.eType;
  pDrive->eModel = c.eModel;
  // The expected texts that begin with "Device Name" contain this id, so changing it here means
  // changing them too.
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "%s", "vmhba5");
  Scene scene;
  // Has to come before the assignments below, which replace some of the defaults it stores.
  InitializeGlobalVariables(&scene.record);
  scene.record.eMainFlag = c.eMainFlag;
  scene.record.bIsDriveNameSet = c.bNamed;
  // The same for unnamed rows; only bIsDriveNameSet tells the two kinds apart.
  scene.record.nDriveIndex = 1;
  scene.pDrive = pDrive.get();
  // DisplayMainOptionValues is passed only the record, so the drive is published here. It is the
  // same object as scene.pDrive, so details that setUp changes are visible through the global as
  // well.
  gpQuveraDrive = pDrive.get();
  // These flags say which kinds of drive are present, whereas the drive's own eDriveType describes
  // just the chosen one. They are derived before setUp so that a row can add a second kind.
  gbIsH8XXDrive = c.eType == SATA;
  gbIsSASDrive = c.eType == SAS;
  gbIsNVMEDrive = c.eType == NVME;
  // R7 is the exception: its rows count as NVMe but not as PCIe-connected.
  // PcieDetailsOfNamedUsbDrive thus runs with gbIsNVMEDrive true and gbIsPcieNVMe false.
  gbIsPcieNVMe = c.eType == NVME && c.eModel != R7;
  // Calling an empty std::function would throw std::bad_function_call, so rows with nullptr are
  // skipped.
  if (c.setUp) c.setUp(scene);

  // Starts after the setup so that only the dispatcher's own output is compared. GetCapturedStdout
  // ends the capture, and GoogleTest allows only one at a time, so the two calls must stay paired.
  testing::internal::CaptureStdout();
  // Kept in a variable because the capture has to end before the results are checked.
  const int nStatus = DisplayMainOptionValues(&scene.record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.strOutput);
  // EXPECT rather than ASSERT in both checks, so a row with wrong text still reports its status.
  EXPECT_EQ(nStatus, c.nStatus);
}

// The space before each line break is part of the comparison. The status returned for this block
// is the 6 printed in it.
const std::string kTransferZeroBlock =
    "\nDevice Name  : vmhba5\nTransfer size provided is zero"
    "\nCMD_STATUS   : Invalid Parameter \nSTATUS_CODE  : 6 \n";

// Each row becomes a test of its own, named by strName, for example
// Rules/DispatcherTest.AnswersWithItsMessageAndStatus/TransferSizeZero. GoogleTest requires these
// names to be unique and made of letters, digits and underscores, so a new row needs such a
// strName.
INSTANTIATE_TEST_SUITE_P(
    Rules, DispatcherTest,
    ::testing::Values(
        DispatchCase{"EventFlagHasNoHandler", SSD_EVENT_MAIN_FLAG, SATA, JV310, false, nullptr, "", 6},
        DispatchCase{"FlagAboveTheTable", SSD_MISC_FLAG, SATA, JV310, false, nullptr, "", 6},
        // List.
        DispatchCase{"PcieDetailsWithoutPcieDrive", SSD_LIST_FLAG, SATA, JV310, false,
                     [](Scene& s) { s.record.eListSubFlag = SSD_PCIE_FLAG; },
                     "No PCIe connected drives present in the system.\nThis command is supported for "
                     "PCIe connected NVME drives only.\n",
                     9},
        DispatchCase{"PcieDetailsOfNamedUsbDrive", SSD_LIST_FLAG, NVME, R7, true,
                     [](Scene& s) { s.record.eListSubFlag = SSD_PCIE_FLAG; }, kRefusal, 18},
        DispatchCase{"SlotsWithoutNvmeDrive", SSD_LIST_FLAG, SAS, W736DC, false,
                     [](Scene& s) { s.record.eListSubFlag = SSD_FIRMWARE_SLOT_FLAG; },
                     "No NVME drives present in the system. This command is supported for \nNVME drives "
                     "only.\n",
                     18},
        DispatchCase{"SlotsOfNamedSasDrive", SSD_LIST_FLAG, SAS, W736DC, true,
                     [](Scene& s) { s.record.eListSubFlag = SSD_FIRMWARE_SLOT_FLAG; }, kRefusal, 18},
        // SMART.
        DispatchCase{"SmartLogOfNamedNvme", SSD_SMART_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) { s.record.bIsLogSet = true; }, kRefusal, 18},
        DispatchCase{"SelfTestOfSataOfAnotherMaker", SSD_SMART_FLAG, SATA, UNSUPPORTED_MODEL, false,
                     [](Scene& s) { s.record.bIsTestSet = true; }, kRefusal, 18},
        // Manage.
        DispatchCase{"WriteCacheOnSata", SSD_MANAGE_FLAG, SATA, JV310, true,
                     [](Scene& s) { s.record.eManageSubFlag = SSD_WRITE_CACHE_FLAG; }, kRefusal, 18},
        DispatchCase{"RestartFirmwareOnRk280", SSD_MANAGE_FLAG, SATA, RK280, true,
                     [](Scene& s) { s.record.eManageSubFlag = SSD_RESTART_FIRM; }, kRefusal, 18},
        DispatchCase{"OverProvisioningBehindUsbBridge", SSD_MANAGE_FLAG, SATA, JV310, true,
                     [](Scene& s) {
                       s.record.eManageSubFlag = SSD_CHANGE_OP;
                       // The drive type stays SATA; this flag alone marks the bridge.
                       s.pDrive->SataDriveInfo.bUSBSATADevice = true;
                     },
                     kRefusal, 18},
        DispatchCase{"SanitizeFreezeLockOnSataOfAnotherMaker", SSD_MANAGE_FLAG, SATA, UNSUPPORTED_MODEL,
                     true, [](Scene& s) { s.record.eManageSubFlag = SSD_SANITIZE_FREEZE_LOCK_FLAG; },
                     kRefusal, 18},
        DispatchCase{"ModelNumberOnSas", SSD_MANAGE_FLAG, SAS, W736DC, true,
                     [](Scene& s) { s.record.eManageSubFlag = SSD_MODEL_NUMBER_FLAG; }, kRefusal, 18},
        DispatchCase{"OverProvisioningOnNvmeWithoutNamespaces", SSD_MANAGE_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) { s.record.eManageSubFlag = SSD_CHANGE_OP_GB; },
                     "\nCannot perform Over Provisioning as the drive has no namespaces.\n", 18},
        DispatchCase{"CoalescingValueNotHexadecimal", SSD_MANAGE_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) {
                       // "G" is no hexadecimal digit, although the "12" before it would parse, so
                       // the text must be judged as a whole.
                       s.record.eManageSubFlag = SSD_INTERRUPT_COALESCING_FLAG;
                       snprintf(s.record.strCoalescingVal, sizeof(s.record.strCoalescingVal), "%s", "12G4");
                     },
                     "Invalid coalescing value\n", 6},
        DispatchCase{"CoalescingValueEmpty", SSD_MANAGE_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) { s.record.eManageSubFlag = SSD_INTERRUPT_COALESCING_FLAG; },
                     "Invalid coalescing value\n", 6},
        // The power settings are refused on every NVMe drive, also where a
        // model has them and the value is in its range.
        DispatchCase{"PowerLimitOnNvme", SSD_MANAGE_FLAG, NVME, P8P70MAX, true,
                     [](Scene& s) {
                       s.record.eManageSubFlag = SSD_POWER_MANAGE;
                       // Not zero, so the refusal cannot be put down to a missing value.
                       s.record.ulPowerLimit = 15;
                     },
                     kRefusal, 18},
        DispatchCase{"PowerStateOnNvme", SSD_MANAGE_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) { s.record.eManageSubFlag = SSD_POWER_STATE; }, kRefusal, 18},
        DispatchCase{"ManageNvmeOfAnotherMaker", SSD_MANAGE_FLAG, NVME, UNSUPPORTED_MODEL, true,
                     [](Scene& s) { s.record.eManageSubFlag = SSD_WRITE_CACHE_FLAG; }, kRefusal, 18},
        // Firmware.
        DispatchCase{"FirmwareWithMixedSataAndSas", SSD_FIRMWARE_FLAG, SATA, JV310, false,
                     [](Scene&) { gbIsSASDrive = true; },
                     "This command is not supported with mixed drive types.\n", 18},
        DispatchCase{"FirmwareOfNamedSasWithoutUpdate", SSD_FIRMWARE_FLAG, SAS, W736DC, true, nullptr,
                     kRefusal, 18},
        DispatchCase{"PackageWithSlot", SSD_FIRMWARE_FLAG, NVME, P4L60MAX, false,
                     [](Scene& s) {
                       s.record.bHolvSuperTar = true;
                       // The conflict needs both options; the row sets them together on an unnamed
                       // NVMe drive.
                       s.record.bIsFirmwareSlotSet = true;
                     },
                     "-S command cannot be used with -m command\n.", 18},
        DispatchCase{"PackageOnNamedSata", SSD_FIRMWARE_FLAG, SATA, JV310, true,
                     [](Scene& s) { s.record.bHolvSuperTar = true; }, kRefusal, 18},
        DispatchCase{"TrimOnAnotherNvmeModel", SSD_FIRMWARE_FLAG, NVME, P4L60MAX, false,
                     [](Scene& s) { s.record.bIsTrim = true; }, kRefusal, 18},
        // Erase.
        DispatchCase{"SecureEraseOnSas", SSD_FORMAT_FLAG, SAS, W736DC, true,
                     [](Scene& s) { s.record.eFormatFlag = SSD_SECURE_ERASE; }, kRefusal, 18},
        DispatchCase{"LowLevelFormatOnY3", SSD_FORMAT_FLAG, NVME, Y3, true,
                     [](Scene& s) { s.record.eFormatFlag = SSD_LL_FORMAT; }, kRefusal, 18},
        DispatchCase{"CryptoScrambleOnG620E", SSD_FORMAT_FLAG, SATA, G620E, false,
                     [](Scene& s) { s.record.eFormatFlag = SSD_CRYPTO_SCRAMBLE; }, kRefusal, 18},
        // A named G620E takes only some commands.
        DispatchCase{"NamedG620ERefusesManage", SSD_MANAGE_FLAG, SATA, G620E, true,
                     [](Scene& s) { s.record.eManageSubFlag = SSD_LOOKAHEAD_FLAG; }, kRefusal, 18},
        DispatchCase{"NamedG620EPassesTheEventFlag", SSD_EVENT_MAIN_FLAG, SATA, G620E, true, nullptr, "",
                     6},
        // Prepare to remove, unified image, format unit.
        DispatchCase{"PrepareToRemoveSata", SSD_SHUTDOWN_FLAG, SATA, JV310, true, nullptr, kRefusal, 18},
        DispatchCase{"UnifiedImageWithSataPresent", SSD_UNIF_IMG_FLAG, NVME, P4L60MAX, false,
                     [](Scene&) { gbIsH8XXDrive = true; }, kRefusal, 18},
        DispatchCase{"FormatUnitOnNvme", SSD_FORMAT_UNIT_FLAG, NVME, P4L60MAX, true, nullptr, kRefusal, 18},
        // Debug data.
        DispatchCase{"TransferSizeZero", SSD_DEBUG_FLAG, NVME, P4L60PRO, true,
                     [](Scene& s) { s.record.bDebugDataTransferFlag = true; }, kTransferZeroBlock, 6},
        DispatchCase{"TransferSizeOnAnotherModel", SSD_DEBUG_FLAG, NVME, P1X80, true,
                     [](Scene& s) { s.record.bDebugDataTransferFlag = true; }, kRefusal, 18},
        // MDTS 5: at most 4096 * 32 bytes.
        DispatchCase{"TransferSizeAboveMdts", SSD_DEBUG_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) {
                       s.record.bDebugDataTransferFlag = true;
                       // 4096 * 32 + 4 = 131076, four bytes above the limit of 131072.
                       s.record.nTransferSize = 4096 * 32 + 4;
                       // NVMe gives MDTS as a power of two in units of the minimum page size: 2^5
                       // = 32 units, here of 4096 bytes. Zero would mean no limit, so the zeroed
                       // drive needs a value for this row.
                       s.pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS = 5;
                     },
                     "\nDevice Name  : vmhba5\nTransfer size specified is not supported by the drive"
                     "\nCMD_STATUS   : Invalid Parameter \nSTATUS_CODE  : 6 \n",
                     6},
        DispatchCase{"DebugDataOfSataOfAnotherMaker", SSD_DEBUG_FLAG, SATA, UNSUPPORTED_MODEL, true,
                     nullptr, kRefusal, 18},
        // Command dump.
        DispatchCase{"ZonedOptionWithoutZonedDrive", SSD_COMMAND_DUMP_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) {
                       s.record.bIsZNSFlagSet = true;
                       // Identify is requested too, so the option combination is valid and what
                       // remains to refuse is the drive without zoned support.
                       s.record.bIsDumpIDDCommandSet = true;
                     },
                     kRefusal, 18},
        DispatchCase{"ZonedOptionWithoutIdentify", SSD_COMMAND_DUMP_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) {
                       // The reverse of the row above: the drive has zoned support but identify is
                       // not requested, so the answer is the option message with status 6, not the
                       // refusal with 18.
                       s.pDrive->NVMEDriveInfo.bIsZNSSupported = true;
                       s.record.bIsZNSFlagSet = true;
                     },
                     "Invalid Command Option Specified, -Z option is only supported with [[-Z] -i [-a "
                     "<nsid>]] options",
                     6},
        DispatchCase{"NamespaceThatIsNotValid", SSD_COMMAND_DUMP_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) {
                       s.record.bIsDumpNamespaceCommandSet = true;
                       s.record.bIsDumpIDDCommandSet = true;
                       // Matches the id of entry 0 below, so the lookup cannot fail for want of a
                       // matching number; the rest of that entry stays zero from calloc.
                       s.record.uiNamespaceID = 1;
                       s.pDrive->NVMEDriveInfo.ucNumNamespaces = 1;
                       s.pDrive->NVMEDriveInfo.aNamespaces[0].ucNamespaceID = 1;  // present, not valid
                     },
                     "Invalid namespace specified!\n", 6},
        DispatchCase{"IdentifyDumpOfSas", SSD_COMMAND_DUMP_FLAG, SAS, W736DC, true,
                     [](Scene& s) { s.record.bIsDumpIDDCommandSet = true; }, kRefusal, 18},
        DispatchCase{"SectorSizeOnAnotherModel", SSD_COMMAND_DUMP_FLAG, SATA, JV310, true,
                     [](Scene& s) { s.record.bIsSectorSizeSet = true; }, kRefusal, 18},
        // Namespaces.
        DispatchCase{"NamespacesOnSata", SSD_MANAGE_NAMESPACE_FLAG, SATA, JV310, true, nullptr, kRefusal,
                     18},
        DispatchCase{"CryptographicEraseWithoutSupport", SSD_MANAGE_NAMESPACE_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) { s.record.nSecEraseSetting = 2; }, "Cryptographic Erase Not Supported\n",
                     18},
        DispatchCase{"ConveyanceSelfTestOfNamespace", SSD_MANAGE_NAMESPACE_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) {
                       s.record.eNSFlag = SELFTEST_NAMESPACE;
                       // The row needs both values: the namespace action selects a self-test, and
                       // this selects the type that is refused.
                       s.record.eSmartSelfTestType = CONVEYANCE_SELF_TEST;
                     },
                     kRefusal, 18},
        DispatchCase{"SlcNamespaceOnAnotherModel", SSD_MANAGE_NAMESPACE_FLAG, NVME, P4L60MAX, true,
                     [](Scene& s) {
                       s.record.eNSFlag = CREATE_NAMESPACE;
                       // Set together with CREATE_NAMESPACE, so the refusal is tested on a
                       // creation request.
                       s.record.bSLCNS = true;
                     },
                     kRefusal, 18},
        // Package update.
        DispatchCase{"PackageUpdateWithoutDrives", SSD_CLIENT_UPDATE_FLAG, static_cast<DRIVE_TYPE>(0),
                     UNSUPPORTED_MODEL, false, nullptr, kRefusal, 18},
        DispatchCase{"PackageFormatOnSas", SSD_CLIENT_UPDATE_FLAG, SAS, W736DC, false,
                     [](Scene& s) { s.record.bClientUpdateFormat = true; }, kRefusal, 18}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.strName); });

}  // namespace
