// The printers of the drive listing on hand-made drive records: the drive
// status texts, the life remaining, the temperature line, the detailed text
// block of an NVMe drive with the queries its driver allows, and the JSON
// members of a SATA drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/printer.h"
#include "cli/detailed_listing.h"
#include "cli/drive_detail_printer.h"
#include "cli/drive_status_text.h"
#include "cli/life_remaining.h"
#include "cli/list_detailed_drive.h"
#include "cli/temperature_line.h"
#include "record/drive_info.h"
#include "sim_fixture.h"

namespace {

struct FreeDrive {
  void operator()(DRIVE_INFO* p) const { free(p); }
};
typedef std::unique_ptr<DRIVE_INFO, FreeDrive> DRIVE_PTR;

DRIVE_PTR MakeDrive(DRIVE_TYPE eType, DRIVE_MODEL eModel) {
  DRIVE_PTR pDrive(static_cast<DRIVE_INFO*>(calloc(1, sizeof(DRIVE_INFO))));
  pDrive->eDriveType = eType;
  pDrive->eModel = eModel;
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "%s", eType == NVME ? "vmhba7" : "disk7");
  return pDrive;
}

void SetAttribute(DRIVE_INFO* pDrive, int nSlot, uint8_t ucId, uint8_t ucValue, uint32_t uiRaw) {
  SATA_SMART_ATTRIBUTE& a = pDrive->SataDriveInfo.aSmartAttributes[nSlot];
  a.ucAttributeId = ucId;
  a.ucValue = ucValue;
  a.nDataValue[0] = static_cast<uint16_t>(uiRaw & 0xFFFF);
  a.nDataValue[1] = static_cast<uint16_t>(uiRaw >> 16);
}

// 23 blanks: a continuation line of a status text starts below its first line.
const std::string kIndent = "\n" + std::string(23, ' ');

// ---- Drive status texts -----------------------------------------------------------

struct StatusCase {
  const char* strName;
  DRIVE_TYPE eType;
  DRIVE_STATUS eStatus;
  uint8_t ucCriticalWarning;
  bool bPanicDump;
  DRIVE_STATUS_FORM eForm;
  std::string strText;
};

std::ostream& operator<<(std::ostream& os, const StatusCase& c) { return os << c.strName; }

class DriveStatusTextTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DriveStatusTextTest, GivesTheTextOfTheForm) {
  const StatusCase& c = GetParam();
  DRIVE_PTR pDrive = MakeDrive(c.eType, c.eType == NVME ? P4L60MAX : JV310);
  pDrive->eDriveStatus = c.eStatus;
  pDrive->bIsPanicDumpExists = c.bPanicDump;
  if (c.eType == NVME) pDrive->NVMEDriveInfo.sSmart.ucCriticalWarningRaw = c.ucCriticalWarning;
  EXPECT_EQ(GetDriveStatusText(pDrive.get(), c.eForm), c.strText);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DriveStatusTextTest,
    ::testing::Values(
        StatusCase{"Good", SATA, DRIVE_STATUS_IN_GOOD_HEALTH, 0, false, DRIVE_STATUS_FORM_LIST_TEXT,
                   "Drive is in good health"},
        StatusCase{"PanicDumpInEveryForm", NVME, DRIVE_STATUS_IN_GOOD_HEALTH, 0, true,
                   DRIVE_STATUS_FORM_JSON, "Attention! Drive is in Panic State!"},
        StatusCase{"PanicDumpOverDetailedStatus", NVME, DRIVE_STATUS_TEMPERATURE_TRIP, 0, true,
                   DRIVE_STATUS_FORM_DETAILED_TEXT, "Attention! Drive is in Panic State!"},
        // Bits 1 and 3: each warning on a line of its own, the temperature text over two.
        StatusCase{"WarningsTemperatureAndReadOnlyText", NVME,
                   DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE, 0x0A, false,
                   DRIVE_STATUS_FORM_DETAILED_TEXT,
                   "Attention! Drive has met multiple Critical Warnings!" + kIndent +
                       "Attention! Drive temperature is either above or below" + kIndent +
                       "the temperature threshold." + kIndent + "Attention! Drive is in read-only state!"},
        // Bits 0 and 2 in JSON: the later bit's one-line text replaces the whole.
        StatusCase{"WarningsSpareAndReliabilityJson", NVME, DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE,
                   0x05, false, DRIVE_STATUS_FORM_JSON,
                   "Attention! NVM subsystem reliability has been degraded due to significant media "
                   "related errors or any internal error!"},
        // Bits 2 and 4 in JSON stay on one line.
        StatusCase{"WarningsReliabilityAndBackupJson", NVME, DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE,
                   0x14, false, DRIVE_STATUS_FORM_JSON,
                   "Attention! NVM subsystem reliability has been degraded due to significant media "
                   "related errors or any internal error! Attention! Drive volatile memory backup device "
                   "failed."},
        StatusCase{"ReliabilityText", NVME, DRIVE_STATUS_READ_ONLY_RELIABILITY_DEGRADED, 0, false,
                   DRIVE_STATUS_FORM_LIST_TEXT,
                   "Attention! NVM subsystem reliability has been degraded" + kIndent +
                       "due to significant media related errors or any internal error!"},
        StatusCase{"SecurityLockSata", SATA, DRIVE_STATUS_IN_SECURITY_LOCK, 0, false,
                   DRIVE_STATUS_FORM_LIST_TEXT, "Attention! Drive is in security locked state."},
        StatusCase{"SecurityLockNvmeText", NVME, DRIVE_STATUS_IN_SECURITY_LOCK, 0, false,
                   DRIVE_STATUS_FORM_DETAILED_TEXT,
                   "Attention! Drive is in security locked state. Please run\nSecure Erase (qpxcli -X "
                   "-p <password> -n <device-name>) to recover from this state."},
        // In JSON a line break with no blanks behind it becomes one blank as well.
        StatusCase{"SecurityLockNvmeJson", NVME, DRIVE_STATUS_IN_SECURITY_LOCK, 0, false, DRIVE_STATUS_FORM_JSON,
                   "Attention! Drive is in security locked state. Please run Secure Erase (qpxcli -X "
                   "-p <password> -n <device-name>) to recover from this state."},
        StatusCase{"NotValidListText", SATA, DRIVE_STATUS_NOT_VALID, 0, false,
                   DRIVE_STATUS_FORM_LIST_TEXT, "Not a valid / supported drive"},
        StatusCase{"NotValidDetailedText", SATA, DRIVE_STATUS_NOT_VALID, 0, false,
                   DRIVE_STATUS_FORM_DETAILED_TEXT, ""},
        StatusCase{"BusyHasNoText", SATA, DRIVE_STATUS_IS_BUSY, 0, false, DRIVE_STATUS_FORM_LIST_TEXT,
                   ""}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.strName); });

TEST(DriveStatusText, TrippedThresholdNamesTheAttribute) {
  DRIVE_PTR pDrive = MakeDrive(SATA, JV310);
  pDrive->eDriveStatus = DRIVE_STATUS_EXCEED_SMART_THRESHOLD;
  SetAttribute(pDrive.get(), 0, 0x05, 5, 0);
  pDrive->SataDriveInfo.aSmartThresholds[0].ucAttributeId = 0x05;
  pDrive->SataDriveInfo.aSmartThresholds[0].ucThreshold = 10;
  const std::string strText = GetDriveStatusText(pDrive.get(), DRIVE_STATUS_FORM_LIST_TEXT);
  EXPECT_EQ(strText.rfind("Attention! Drive SMART Attribute 5 (", 0), 0u) << strText;
  const std::string strTail =
      ")" + kIndent + "with value of 5 has met or exceeded its specified threshold of 10.";
  ASSERT_GE(strText.size(), strTail.size());
  EXPECT_EQ(strText.substr(strText.size() - strTail.size()), strTail) << strText;
  // JSON keeps it on one line.
  EXPECT_EQ(GetDriveStatusText(pDrive.get(), DRIVE_STATUS_FORM_JSON).find('\n'), std::string::npos);
}

// ---- Life remaining ---------------------------------------------------------------

TEST(LifeRemaining, FollowsTheLifeAttributeOfTheFamily) {
  // JV310: 100 minus the raw percentage used of attribute CAh.
  DRIVE_PTR pDrive = MakeDrive(SATA, JV310);
  SetAttribute(pDrive.get(), 0, 0x09, 100, 1234);
  SetAttribute(pDrive.get(), 1, 0xCA, 100, 7);
  int nLife = LIFE_REMAINING_UNKNOWN;
  EXPECT_TRUE(GetSATAPrecentageLifeTime(pDrive.get(), &nLife));
  EXPECT_EQ(nLife, 93);

  // A percentage used beyond 100 leaves no life, never a negative one.
  SetAttribute(pDrive.get(), 1, 0xCA, 100, 130);
  EXPECT_TRUE(GetSATAPrecentageLifeTime(pDrive.get(), &nLife));
  EXPECT_EQ(nLife, 0);

  // RK590 keeps the life remaining as the normalised value.
  DRIVE_PTR pRk590 = MakeDrive(SATA, RK590);
  SetAttribute(pRk590.get(), 0, 0xCA, 88, 12);
  nLife = LIFE_REMAINING_UNKNOWN;
  EXPECT_TRUE(GetSATAPrecentageLifeTime(pRk590.get(), &nLife));
  EXPECT_EQ(nLife, 88);

  // No life attribute, or a drive of another maker: the preset stays.
  DRIVE_PTR pOther = MakeDrive(SATA, UNSUPPORTED_MODEL);
  SetAttribute(pOther.get(), 0, 0xCA, 100, 7);
  nLife = LIFE_REMAINING_UNKNOWN;
  EXPECT_TRUE(GetSATAPrecentageLifeTime(pOther.get(), &nLife));
  EXPECT_EQ(nLife, LIFE_REMAINING_UNKNOWN);

  DRIVE_PTR pNvme = MakeDrive(NVME, P4L60MAX);
  pNvme->NVMEDriveInfo.sSmart.ucPercentageUsed = 2;
  EXPECT_EQ(GetNVMELifeRemaining(pNvme.get()), 98);
  pNvme->NVMEDriveInfo.sSmart.ucPercentageUsed = 180;  // the health log allows up to 255
  EXPECT_EQ(GetNVMELifeRemaining(pNvme.get()), 0);
}

// ---- Temperature line -------------------------------------------------------------

struct TemperatureCase {
  const char* strName;
  DRIVE_TYPE eType;
  DRIVE_MODEL eModel;
  int nValue;  // SATA: raw word of C2h (-1: no C2h); NVMe: Kelvin; SAS: Celsius
  LISTSUBOPTIONSFLAG eMode;
  std::string strOutput;
};

std::ostream& operator<<(std::ostream& os, const TemperatureCase& c) { return os << c.strName; }

class TemperatureLineTest : public ::testing::TestWithParam<TemperatureCase> {};

TEST_P(TemperatureLineTest, PrintsTheLineOfTheDrive) {
  const TemperatureCase& c = GetParam();
  DRIVE_PTR pDrive = MakeDrive(c.eType, c.eModel);
  if (c.eType == SATA && c.nValue >= 0) {
    SetAttribute(pDrive.get(), 0, 0x09, 100, 77);
    SetAttribute(pDrive.get(), 1, 0xC2, 60, static_cast<uint32_t>(c.nValue));
  }
  if (c.eType == NVME) pDrive->NVMEDriveInfo.sSmart.usTemperature = static_cast<uint16_t>(c.nValue);
  if (c.eType == SAS) pDrive->SASDriveInfo.sSmart.ucTemperature = static_cast<uint8_t>(c.nValue);
  testing::internal::CaptureStdout();
  DisplaySmartInfo(pDrive.get(), nullptr, c.eMode);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.strOutput);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, TemperatureLineTest,
    ::testing::Values(
        // RK280 keeps the temperature in the low byte of the raw word.
        TemperatureCase{"Rk280LowByte", SATA, RK280, 0x1E28, SSD_NO_LIST_SUBFLAG,
                        "Temp(C)              : 40\n"},
        TemperatureCase{"SataRawWord", SATA, JV310, 0x0123, SSD_NO_LIST_SUBFLAG,
                        "Temp(C)              : 291\n"},
        TemperatureCase{"K260HasNoReading", SATA, K260, 35, SSD_NO_LIST_SUBFLAG,
                        "Temp(C)              : N/A\n"},
        TemperatureCase{"SataWithoutTemperatureAttribute", SATA, JV310, -1, SSD_NO_LIST_SUBFLAG, ""},
        TemperatureCase{"SataOfAnotherMaker", SATA, UNSUPPORTED_MODEL, 35, SSD_NO_LIST_SUBFLAG, ""},
        TemperatureCase{"NvmeKelvin", NVME, P4L60MAX, 310, SSD_NO_LIST_SUBFLAG,
                        "Temp(C)              : 37\n"},
        TemperatureCase{"NvmeNoReading", NVME, P4L60MAX, 0, SSD_NO_LIST_SUBFLAG,
                        "Temp(C)              : 0\n"},
        TemperatureCase{"SasCelsius", SAS, W736DC, 31, SSD_NO_LIST_SUBFLAG, "Temp(C)              : 31\n"},
        TemperatureCase{"SasWarmest", SAS, W736DC, 254, SSD_NO_LIST_SUBFLAG, "Temp(C)              : 254\n"},
        TemperatureCase{"SasNoValidReading", SAS, W736DC, 0xFF, SSD_NO_LIST_SUBFLAG, "Temp(C)              : N/A\n"},
        TemperatureCase{"ConsoleJson", SAS, W736DC, 31, SSD_JSON_CONSOLE_FLAG, "    \"Temp(C)\": \"31\",\n"},
        TemperatureCase{"JsonFileModeWithoutFile", NVME, P4L60MAX, 310, SSD_JSON_FILE_FLAG, ""}),
    [](const ::testing::TestParamInfo<TemperatureCase>& info) { return std::string(info.param.strName); });

// ---- Detailed text block of an NVMe drive -----------------------------------------

TEST(DetailedListing, NvmeBlockShowsValidNamespacesLinkPowerAndTcg) {
  DRIVE_PTR pDrive = MakeDrive(NVME, Y3);
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  nvme.ucNumNamespaces = 2;
  snprintf(nvme.aNamespaces[0].strOSDevice, 256, "%s", "t10.NVMe____first");
  snprintf(nvme.aNamespaces[1].strOSDevice, 256, "%s", "t10.NVMe____second");
  nvme.aNamespaces[1].bisValid = true;
  nvme.eWriteCacheStatus = WC_ENABLED;
  nvme.sSmart.ucPercentageUsed = 3;
  pDrive->eTCGStatus = TCG_STATUS_NOT_SUPPORTED;
  pDrive->eTCGSSC = TCG_SSC_OPAL;

  testing::internal::CaptureStdout();
  DisplayListDriveInfo(pDrive.get(), 0x43);  // workload hint 2, power state 3
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nDevice Name          : vmhba7"
            "\nTotal Size           : 0.00GB\n"
            "OS Device            : t10.NVMe____second\n"
            "PCIe Link Speed      : Unknown\n"
            "Drive Status         : Drive is in good health\n"
            "WriteBufferEnabled   : Yes\n"
            "Work Load Hint       : 2\n"
            "Power State Value    : 3\n"
            "Est. Life Remaining  : 97%\n"
            "TCG Status           : Not Supported\n");

  // The USB-attached model has no PCIe link; an active TCG state names its type.
  pDrive->eModel = R7;
  nvme.ucNumNamespaces = 0;
  pDrive->eTCGStatus = TCG_STATUS_ACTIVATED;
  testing::internal::CaptureStdout();
  DisplayListDriveInfo(pDrive.get(), 0);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("PCIe Link Speed      : N/A\n"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("TCG Type             : OPAL(0x0203)\nTCG Status           : Activated\n"),
            std::string::npos)
      << strOut;
}

// ---- Queries of the detailed listing by NVMe driver ----------------------------------

// The listing of a simulated NVMe drive whose record claims another driver:
// which Get Features the listing sends, and the lines it prints.
struct DriverCase {
  const char* strName;
  NVME_DRIVER_TYPE eDriver;
  DRIVE_MODEL eModel;
  std::vector<unsigned> aFeatures;  // feature ids of the Get Features sent, in order
  std::string strPowerLines;        // the lines between "Drive Status" and "Est. Life Remaining"
  std::string strTail;              // the lines after "Current Temp. (C)"
};

std::ostream& operator<<(std::ostream& os, const DriverCase& c) { return os << c.strName; }

class DetailedListingDriverTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DetailedListingDriverTest, SendsTheQueriesOfTheDriverAndPrintsItsLines) {
  const DriverCase& c = GetParam();
  // Warning temperature 343 K: a threshold of 70 C when it is read.
  simtest::SimHost host(R"({"drives": [{"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "LIST NVME",
                           "serial": "N1", "firmware": "NF01", "wctemp": 343}]})");
  DRIVE_PTR pDrive = MakeDrive(NVME, c.eModel);
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "%s", "vmhba1");
  pDrive->nDriveIndex = 0;
  pDrive->NVMEDriveInfo.eDriverType = c.eDriver;
  // Identify bytes 3103 (power control enabled) and 3104 (power threshold 20).
  pDrive->NVMEDriveInfo.sControllerIdentify.ucVendorUnique[31] = 1;
  pDrive->NVMEDriveInfo.sControllerIdentify.ucVendorUnique[32] = 20;

  testing::internal::CaptureStdout();
  const QPX_STATUS eStatus = ListDriveDetails(pDrive.get(), "Listing the detailed drive information failed");
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(eStatus, QPX_STATUS_SUCCESS) << strOut;
  EXPECT_EQ(strOut,
            "\nDevice Name          : vmhba1"
            "\nTotal Size           : 0.00GB\n"
            "PCIe Link Speed      : Unknown\n"
            "Drive Status         : Drive is in good health\n"
            "WriteBufferEnabled   : Not Supported\n" +
                c.strPowerLines +
                "Est. Life Remaining  : 100%\n"
                "TCG Status           : Not Supported\n"
                "ZNS Supported        : No\n"
                "Current Temp. (C)    : 0\n" +
                c.strTail);
  std::vector<unsigned> aFeatures;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    ASSERT_EQ(r.nOpcode, 0x0A) << r.strLine;  // Get Features only
    aFeatures.push_back(static_cast<unsigned>(std::strtoul(r.strBytes.substr(80, 2).c_str(), nullptr, 16)));  // CDW10
  }
  EXPECT_EQ(aFeatures, c.aFeatures);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DetailedListingDriverTest,
    ::testing::Values(
        // Neither the power state nor the threshold is asked under this driver.
        DriverCase{"RstDriverAsksNothing", INTEL_RST_DRIVER, Y3, {},
                   "Work Load Hint       : 0\nPower State Value    : 0\n", "Temp. Threshold (C)  : N/A\n"},
        // The power limit comes from the identify data without a query; the
        // SMBus states are not asked; the threshold is.
        DriverCase{"InboxDriverOfPowerLimitModel", WINDOWS10_INBOX_DRIVER, P8P70MAX, {0x04},
                   "Power Limit Value    : 20\n",
                   "Temp. Threshold (C)  : 70\nVPD SMBUS            : N/A\nNVME SMBUS           : N/A\n"},
        DriverCase{"InboxDriverOfP8M60", WINDOWS10_INBOX_DRIVER, P8M60PRO, {0x04}, "Power Limit Value    : N/A\n",
                   "Temp. Threshold (C)  : 70\nVPD SMBUS            : N/A\nNVME SMBUS           : N/A\n"},
        // Another driver is asked both, and its threshold is not shown.
        DriverCase{"OtherDriverThresholdNotShown", TEMB_DRIVER, Y3, {0x02, 0x04},
                   "Work Load Hint       : 0\nPower State Value    : 0\n", "Temp. Threshold (C)  : N/A\n"}),
    [](const ::testing::TestParamInfo<DriverCase>& info) { return std::string(info.param.strName); });

// ---- JSON members of a SATA drive -------------------------------------------------

TEST(DriveDetailPrinter, SataJsonMembersAreEscapedAndCarryTheDetails) {
  DRIVE_PTR pDrive = MakeDrive(SATA, JV310);
  snprintf(pDrive->strSerialNumber, sizeof(pDrive->strSerialNumber), "%s", "SN\"1\\2");
  snprintf(pDrive->strModelNumber, sizeof(pDrive->strModelNumber), "%s", "Bellwin JV310");
  snprintf(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev), "%s", "FW01");
  pDrive->SataDriveInfo.bSMARTEnabled = true;
  pDrive->SataDriveInfo.ullNativeMaxAddress = 1000215215ull;
  pDrive->eTCGStatus = TCG_STATUS_LOCKED;
  SetAttribute(pDrive.get(), 0, 0xCA, 100, 7);

  FILE* pFile = tmpfile();
  ASSERT_NE(pFile, nullptr);
  testing::internal::CaptureStdout();
  DisplayDriveInfo(pDrive.get(), pFile, SSD_DRIVE_JSON_FILE_FLAG);  // file only, with details
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  rewind(pFile);
  std::string strJson;
  char strBuffer[512];
  size_t nRead;
  while ((nRead = fread(strBuffer, 1, sizeof(strBuffer), pFile)) > 0) strJson.append(strBuffer, nRead);
  fclose(pFile);
  EXPECT_EQ(strJson,
            "    \"deviceName\": \"disk7\",\n"
            "    \"deviceStatus\": \"Drive is in good health\",\n"
            "    \"serialNumber\": \"SN\\\"1\\\\2\",\n"
            "    \"modelNumber\": \"Bellwin JV310\",\n"
            "    \"firmwareVersion\": \"FW01\",\n"
            "    \"driveType\": \"SATA\",\n"
            "    \"driveDensityGB\": \"0.00GB\",\n"
            "    \"bootDrive\": \"false\",\n"
            "    \"SMARTEnabled\": \"Yes\",\n"
            "    \"Est. Life Remaining\": \"93%\",\n"
            "    \"TCG Status\": \"Locked\",\n"
            "    \"Native Max LBA\": \"1000215215\",\n"
            "    \"Security Frozen\": \"No\",\n");
}

}  // namespace
