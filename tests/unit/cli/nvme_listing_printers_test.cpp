// The per-drive printers of -L -P, -L -i and -L -h on hand-made NVMe drive
// records, and the 128-bit counter text of the list JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cli/firmware_slots.h"
#include "cli/hmb_info.h"
#include "cli/json_printers.h"
#include "cli/nvme_drive_lines.h"
#include "cli/pcie_details.h"
#include "record/drive_info.h"

namespace {

// Fills drive records by hand, runs the listing printers on them and compares the captured stdout
// with the exact expected text. Records come from calloc and are owned by a unique_ptr that frees
// them, so a field that a test doesn't set is zero, and the expected texts rely on that. PCIe
// details, firmware slots and the host memory buffer are driven by tables of cases; the drive
// lines and the 128-bit counter have single tests. Each capture is closed before the next one
// starts, since Google Test allows only one at a time.
struct FreeDrive {
  void operator()(DRIVE_INFO* p) const { free(p); }
};
// The default deleter would call delete on memory from calloc, which is undefined, so the custom
// deleter is part of the type.
typedef std::unique_ptr<DRIVE_INFO, FreeDrive> DRIVE_PTR;

DRIVE_PTR MakeNvmeDrive() {
  DRIVE_PTR pDrive(static_cast<DRIVE_INFO*>(calloc(1, sizeof(DRIVE_INFO))));
  pDrive->eDriveType = NVME;
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "%s", "vmhba4");
  return pDrive;
}

// ---- PCIe details ---------------------------------------------------------------

struct PcieCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* strName;
  NVME_DRIVER_TYPE eDriver;
  // Codes, not speeds: 2 prints as 5.0 GT/s and 4 as 16.0 GT/s. The supported speed also lists the
  // slower rate, so code 2 gives "5.0 GT/s and 2.5 GT/s".
  uint8_t ucSupportedSpeed, ucCurrentSpeed;
  std::string strExpected;
};

class PcieDetailsTest : public ::testing::TestWithParam<PcieCase> {};

TEST_P(PcieDetailsTest, PrintsTheBlock) {
  const PcieCase& c = GetParam();
  DRIVE_PTR pDrive = MakeNvmeDrive();
  PCI_INFO& pci = pDrive->NVMEDriveInfo.sPCIInfo;
  pDrive->NVMEDriveInfo.eDriverType = c.eDriver;
  // The identifiers, widths and address are the same for every case, so the expected texts differ
  // only through the driver type and the two speed codes.
  pci.nVendorId = 0x1F31;
  pci.nDeviceId = 0x5180;
  pci.nRevisionId = 0x01;
  pci.nSupportedLinkSpeed = c.ucSupportedSpeed;
  pci.nCurrentLinkSpeed = c.ucCurrentSpeed;
  pci.nMaximumLinkWidth = 4;
  // Differs from the maximum width of 4 so that printing the wrong one of the two fields would
  // show.
  pci.nNegotiatedLinkWidth = 2;
  pci.nSubsystemVendorId = 0x1F31;
  pci.nSubsystemDeviceId = 0x0110;
  pci.nClassCode = 0x010802;
  // Bus, device and function print in hexadecimal as 1A:00.1, with bus and device padded to two
  // digits.
  pci.nBus = 0x1A;
  pci.nDevice = 0;
  pci.nFunction = 1;
  testing::internal::CaptureStdout();
  DisplayListPCIeInfo(pDrive.get(), SSD_PCIE_FLAG, nullptr);
  // The comparison is exact, down to letter case: the same number 1F31 is expected in capitals as
  // VendorId and in small letters as SubsystemVendorId.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.strExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, PcieDetailsTest,
    ::testing::Values(
        PcieCase{"SpeedCode2", QUVERA_NVME_DRIVER, 2, 2,
                 "\nDevice Name            : vmhba4\n"
                 "VendorId               : 1F31\n"
                 "DeviceId               : 5180\n"
                 "RevisionId             : 01\n"
                 "SupportedLinkSpeed     : 5.0 GT/s and 2.5 GT/s\n"
                 "MaxLinkWidth           : 04\n"
                 "CurrentLinkSpeed       : 5.0 GT/s\n"
                 "NegotiatedLinkWidth    : 02\n"
                 "PCI Path (B:D.F)       : 1A:00.1\n"
                 "SubsystemVendorId      : 1f31\n"
                 "SubsystemId            : 0110\n"
                 "ClassCode              : 010802\n"},
        // The RAID stack's driver hides the facts: "NA", but the identifiers
        // and the address are still shown; speed 6 has no text.
        PcieCase{"IntelRstDriverAndUnknownSpeed", INTEL_RST_DRIVER, 6, 4,
                 "\nDevice Name            : vmhba4\n"
                 "VendorId               : 1F31\n"
                 "DeviceId               : 5180\n"
                 "RevisionId             : NA\n"
                 "SupportedLinkSpeed     : Unknown\n"
                 "MaxLinkWidth           : NA\n"
                 "CurrentLinkSpeed       : 16.0 GT/s\n"
                 "NegotiatedLinkWidth    : NA\n"
                 "PCI Path (B:D.F)       : 1A:00.1\n"
                 "SubsystemVendorId      : NA\n"
                 "SubsystemId            : NA\n"
                 "ClassCode              : NA\n"}),
    [](const ::testing::TestParamInfo<PcieCase>& info) { return std::string(info.param.strName); });

// ---- Firmware slots and host memory buffer ----------------------------------------

struct SlotsAndHmbCase {
  const char* strName;
  // Sets how many slot lines are printed, whatever the log holds: with 0 the output ends after the
  // active slot.
  int nSlots;
  bool bSlot1ReadOnly;
  const char* astrRevisions[3];  // slots 1-3; "" for empty
  NVME_HMB_DATA sHmb;
  std::string strSlots;  // the lines after "Device Name" and "Active Slot"
  std::string strHmb;    // the lines after "Device Name"
};

class SlotsAndHmbTest : public ::testing::TestWithParam<SlotsAndHmbCase> {};

TEST_P(SlotsAndHmbTest, PrintsTheLines) {
  const SlotsAndHmbCase& c = GetParam();
  DRIVE_PTR pDrive = MakeNvmeDrive();
  pDrive->NVMEDriveInfo.ucNumFirmwareSlots = static_cast<uint8_t>(c.nSlots);
  // Bit 0 of this NVMe field marks slot 1 as read-only. It says nothing about the others, so slots
  // 2 and 3 are expected as Read-Write even when it is set.
  pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucFRMW = c.bSlot1ReadOnly ? 0x01 : 0;
  pDrive->NVMEDriveInfo.sHmbData = c.sHmb;
  FIRMWARE_SLOT_INFO_LOG sLog = {};
  // The low three bits give the active slot and bits 4 to 6 the next one: 0x12 holds 2 and 1. Only
  // the 2 appears in the expected text.
  sLog.ucAFI = 0x12;  // active slot 2, slot 1 at the next reset
  // Copies without a terminating null, as a drive reports it. "ABCDEFGH" fills all eight bytes of
  // an NVMe revision, so the printer has to stop by length. An empty string copies nothing, and
  // the slot stays zero and prints as Empty.
  for (int i = 0; i < 3; ++i) memcpy(sLog.aFirmwareSlots[i], c.astrRevisions[i], strlen(c.astrRevisions[i]));
  testing::internal::CaptureStdout();
  DisplayFirmwareSlotInfoLog(pDrive.get(), &sLog);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nDevice Name  : vmhba4 \nActive Slot  : 2\n" + c.strSlots);
  testing::internal::CaptureStdout();
  DisplayHMBInfo(pDrive.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nDevice Name          : vmhba4 \n" + c.strHmb);
}

// With the supported flag false, a single "No" line is expected and none of the numbers.
const NVME_HMB_DATA kNoHmb = {};
// Values go by position: preferred size, minimum size, minimum entry size, maximum entries, then
// size, lower address, upper address and entry count, and last the supported and enabled flags.
// With enabled false, the four values before the flags are not printed.
const NVME_HMB_DATA kHmbNotEnabled = {8192, 4096, 1, 32, 0, 0, 0, 0, true, false};
// The lower address 80000000h and the preferred size above 2^31 stay unsigned.
const NVME_HMB_DATA kHmbEnabled = {0x80000001u, 4096, 1, 32, 8192, 0x80000000u, 1, 8, true, true};

INSTANTIATE_TEST_SUITE_P(
    Drives, SlotsAndHmbTest,
    ::testing::Values(
        SlotsAndHmbCase{"ThreeSlotsReadOnlyFirstEmptyLast", 3, true, {"ERFM11.1", "ERFM11.0", ""}, kNoHmb,
                        "Slot 1       : ERFM11.1 (Read-Only)\n"
                        "Slot 2       : ERFM11.0 (Read-Write)\n"
                        "Slot 3       : Empty (Read-Write)\n",
                        "HMB Supported        : No\n"},
        SlotsAndHmbCase{"EightCharacterRevisionNotEnabled", 1, false, {"ABCDEFGH", "", ""}, kHmbNotEnabled,
                        "Slot 1       : ABCDEFGH (Read-Write)\n",
                        "HMB Supported        : Yes\n"
                        "HMB Preferred Size   : 8192\n"
                        "HMB Min Size         : 4096\n"
                        "HMB Min Entry Size   : 1\n"
                        "HMB Max Entries      : 32\n"
                        "HMB Enabled          : No\n"},
        SlotsAndHmbCase{"NoSlotsEnabledHmb", 0, false, {"", "", ""}, kHmbEnabled, "",
                        "HMB Supported        : Yes\n"
                        "HMB Preferred Size   : 2147483649\n"
                        "HMB Min Size         : 4096\n"
                        "HMB Min Entry Size   : 1\n"
                        "HMB Max Entries      : 32\n"
                        "HMB Enabled          : Yes\n"
                        "HMB Size             : 8192\n"
                        "HMB Lower Address    : 2147483648\n"
                        "HMB Upper Address    : 1\n"
                        "HMB List Entry Count : 8\n"}),
    [](const ::testing::TestParamInfo<SlotsAndHmbCase>& info) { return std::string(info.param.strName); });

// A count of slots beyond the seven of the log does not read past it.
TEST(FirmwareSlots, CountAboveTheLogsSevenSlots) {
  DRIVE_PTR pDrive = MakeNvmeDrive();
  pDrive->NVMEDriveInfo.ucNumFirmwareSlots = 9;
  // A zeroed log makes every slot print as Empty, so the test needs only the slot numbers: Slot 7
  // has to appear and Slot 8 must not, although the drive claims 9.
  FIRMWARE_SLOT_INFO_LOG sLog = {};
  testing::internal::CaptureStdout();
  DisplayFirmwareSlotInfoLog(pDrive.get(), &sLog);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("Slot 7       : Empty"), std::string::npos);
  EXPECT_EQ(strOut.find("Slot 8"), std::string::npos);
}

// ---- Further drive lines ---------------------------------------------------------

TEST(NvmeDriveLines, TextAndJsonForms) {
  DRIVE_PTR pDrive = MakeNvmeDrive();
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  nvme.sPCIInfo.nCurrentLinkSpeed = 3;
  // The path is C:\dev\q"1, chosen for its backslashes and quote. The text form prints it
  // unchanged, while the JSON form must put a backslash before each of them.
  snprintf(pDrive->sDriver.strDevicePath, sizeof(pDrive->sDriver.strDevicePath), "%s", "C:\\dev\\q\"1");
  nvme.ucNumNamespaces = 2;
  // Entry 0 stays invalid and is skipped although the count is 2, so a single OS Device line is
  // expected. Its JSON key also carries a number, which the text form leaves out.
  nvme.aNamespaces[1].bisValid = true;
  snprintf(nvme.aNamespaces[1].strOSDevice, sizeof(nvme.aNamespaces[1].strOSDevice), "%s", "t10.NVMe_2");
  testing::internal::CaptureStdout();
  DisplayNVMeDriveInfo(pDrive.get(), SSD_NO_LIST_SUBFLAG, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ZNS Supported        : No\nPCIe Link Speed      : 8.0 GT/s\n"
            "Device Path          : C:\\dev\\q\"1\nOS Device            : t10.NVMe_2\n");
  testing::internal::CaptureStdout();
  // The JSON lines each end with a comma, so the caller has to print another member after them.
  DisplayNVMeDriveInfo(pDrive.get(), SSD_JSON_CONSOLE_FLAG, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "    \"ZNS Supported\": \"No\",\n    \"PCIe Link Speed\": \"8.0 GT/s\",\n"
            "    \"Device Path\": \"C:\\\\dev\\\\q\\\"1\",\n    \"OS Device 1\": \"t10.NVMe_2\",\n");
}

TEST(SataDriveLines, LinkSpeedsAndController) {
  DRIVE_PTR pDrive(static_cast<DRIVE_INFO*>(calloc(1, sizeof(DRIVE_INFO))));
  pDrive->eDriveType = SATA;
  pDrive->SataDriveInfo.sSataCurrentLinkSpeed = SATA_GEN2;
  // The cast puts in a value that the printer has no text for, and "Unknown" is expected.
  pDrive->SataDriveInfo.sSataMaxLinkSpeed = static_cast<SATA_LINK_SPEED>(7);
  // The first three numbers print in hexadecimal as 17:00.2 after the driver name; the fourth
  // doesn't appear in the expected text.
  pDrive->SataDriveInfo.sControllerInfo = {0x17, 0, 2, 0};
  snprintf(pDrive->sDriver.strDriverName, sizeof(pDrive->sDriver.strDriverName), "%s", "vmw_ahci");
  testing::internal::CaptureStdout();
  DisplaySATASpeedInfo(pDrive.get(), SSD_NO_LIST_SUBFLAG, nullptr);
  DisplaySATAMaxSpeedInfo(pDrive.get(), SSD_NO_LIST_SUBFLAG, nullptr);
  DisplayControllerInfo(pDrive.get(), SSD_JSON_CONSOLE_FLAG, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Sata Link Speed      : Gen2 (3.0 Gbps)\nSata Link Max Speed  : Unknown\n"
            "    \"Controller Info\": \"vmw_ahci (17:00.2)\",\n");
}

// ---- 128-bit counters ----------------------------------------------------------

TEST(FormatNVMEListJSON, CounterMember) {
  testing::internal::CaptureStdout();
  // The counter comes as a high and a low 64-bit half: 1 and 0 mean 1 * 2^64 + 0, or
  // 18446744073709551616, one more than a 64-bit integer can hold. It is printed as a quoted
  // string, and the comma comes first, so this member has to follow another one.
  FormatNVMEListJSON("hostReads", 1, 0, nullptr, SSD_JSON_CONSOLE_FLAG);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ",\n          \"hostReads\" : \"18446744073709551616\"");
}

}  // namespace
