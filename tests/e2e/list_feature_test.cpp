// qpxcli -L -f <id> -n <drive> end to end: the feature tables from Get
// Features with and without the select field, the features the table does
// not know, the temperature thresholds per sensor and the power states of
// the autonomous power state transition.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

const char kNvmeHost[] = R"({
  "drives": [
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNF41T9TNL-01", "serial": "QV4L60M20300977",
     "firmware": "EDFK21.3", "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x51b1",
     "subsystem_vendor": "0x1f31", "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "nn": 32, "namespaces": [{"id": 1, "blocks": 3750748848, "eui64": "e83a970000977001"}]}
  ]
})";

typedef std::function<void(cJSON* pDrive)> DRIVE_EDIT;

struct FeatureCase {
  const char* strName;
  DRIVE_EDIT edit;
  std::string strFid;
  int nExitStatus;
  std::vector<std::string> aExpected;  // in this order
  std::vector<std::string> aAbsent;
  bool bReadsFeatures;  // false: no Get Features reaches the drive
};

DRIVE_EDIT SetMembers(const char* strJson) {
  return [=](cJSON* pDrive) {
    cJSON* pMembers = cJSON_Parse(strJson);
    for (cJSON* p = pMembers->child; p != nullptr; p = p->next) {
      cJSON_AddItemToObject(pDrive, p->string, cJSON_Duplicate(p, true));
    }
    cJSON_Delete(pMembers);
  };
}

int GetFeaturesSent(const simtest::SimHost& host) {
  int nCount = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) nCount += r.nOpcode == 0x0A;
  return nCount;
}

class ListFeatureTest : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(ListFeatureTest, ShowsTheFeatureTable) {
  const FeatureCase& c = GetParam();
  simtest::SimHost host(kNvmeHost, [&](cJSON* pRoot) {
    if (c.edit) c.edit(cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), 0));
  });
  // The Get Features commands of filling the drive's record, for comparison.
  host.ClearTrace();
  e2e::RunQpxcli({"-L", "-n", "vmhba1"});
  const int nFillReads = GetFeaturesSent(host);
  host.ClearTrace();
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-f", c.strFid, "-n", "vmhba1"});
  EXPECT_EQ(result.nExitStatus, c.nExitStatus) << result.strOut;
  size_t nAt = 0;
  for (const std::string& piece : c.aExpected) {
    const size_t nFound = result.strOut.find(piece, nAt);
    ASSERT_NE(nFound, std::string::npos) << "missing or out of order: [" << piece << "]\n" << result.strOut;
    nAt = nFound + piece.size();
  }
  for (const std::string& piece : c.aAbsent) {
    EXPECT_EQ(result.strOut.find(piece), std::string::npos) << piece << "\n" << result.strOut;
  }
  // A message of the feature display at most once.
  const std::string strMessage = "Feature Id not supported";
  const size_t nFirst = result.strOut.find(strMessage);
  if (nFirst != std::string::npos) {
    EXPECT_EQ(result.strOut.find(strMessage, nFirst + 1), std::string::npos);
  }
  if (c.bReadsFeatures) {
    EXPECT_GT(GetFeaturesSent(host), nFillReads);
  } else {
    EXPECT_LE(GetFeaturesSent(host), nFillReads);
  }
}

const char kOncsWithoutSelect[] = R"({"oncs": "0x000E"})";

INSTANTIATE_TEST_SUITE_P(
    Features, ListFeatureTest,
    ::testing::Values(
        FeatureCase{"VolatileWriteCache", nullptr, "6", 0,
                    {"\nFeature         : Volatile Write Cache \n", "Saveable        : Yes \n",
                     "Specific to     : Controller \n", "Volatile Write Cache      : Enabled         Enabled "},
                    {}, true},
        // Power state bits 4:0 and workload hint bits 7:5 of 43h; the
        // default is the controller's own 0.
        FeatureCase{"PowerManagement43h", SetMembers(R"({"nvme_features": {"0x02": "0x43"}})"), "2", 0,
                    {"Power State               : 3               0               0",
                     "Workload Hint             : 2               0               0"},
                    {}, true},
        // Burst 111b is unlimited; without the select field only the current
        // column holds a value.
        FeatureCase{"ArbitrationWithoutSelect",
                    SetMembers(R"({"oncs": "0x000E", "nvme_features": {"0x01": "0x00030207"}})"), "1", 0,
                    {"Saveable        : Not Supported \n", "Changeable      : Not Supported \n",
                     "Arbitration Burst         : Unlimited       NA              NA",
                     "Low Priority Weight       : 2               NA", "High Priority Weight      : 0 "},
                    {}, true},
        // One range over namespace 1 (3750748848 blocks): SLBA bytes
        // 16-23, zero-based NLB bytes 24-31.
        FeatureCase{"LbaRangeType", nullptr, "3", 0,
                    {"Namespace #1\n", "    Number of LBA Ranges           : 1          1          1 ",
                     "LBA Range #0\n", "    Type                           : 0x0        0x0        0x0 ",
                     "    Starting LBA                   : 0          0          0 ",
                     "    Number of Logical Blocks       : 3750748848 3750748848 3750748848\n"},
                    {"LBA Range #1"}, true},
        // TLER bits 7:0, DULBE bit 16.
        FeatureCase{"ErrorRecovery", SetMembers(R"({"nvme_features": {"0x05": "0x0001000A"}})"), "5", 0,
                    {"Namespace#1\n", "    Time Limited Error Recovery                        : 10         0 ",
                     "    Deallocated/Unwritten Logical Block Error Enable   : 1          0 "},
                    {}, true},
        // NSQA and NCQA are 16-bit and zero-based: the simulated 001F001Fh is
        // 32 and 32, 01FF0100h is 257 and 512.
        FeatureCase{"NumberOfQueues", nullptr, "7", 0,
                    {"Number of IO Submission Queues      : 32              32              32 ",
                     "Number of IO Completion Queues      : 32              32              32 "},
                    {}, true},
        FeatureCase{"NumberOfQueuesWide", SetMembers(R"({"nvme_features": {"0x07": "0x01FF0100"}})"), "7", 0,
                    {"Number of IO Submission Queues      : 257 ", "Number of IO Completion Queues      : 512 "},
                    {}, true},
        // The aggregation threshold is zero-based, the time is not.
        FeatureCase{"InterruptCoalescing", SetMembers(R"({"nvme_features": {"0x08": "0x00000A07"}})"), "8", 0,
                    {"Aggregation Threshold     : 8               1 ", "Aggregation Time (100us)  : 10              0 "},
                    {}, true},
        // Critical warnings bits 7:0 in hexadecimal, the notices bits 8-14.
        FeatureCase{"AsynchronousEvents", SetMembers(R"({"nvme_features": {"0x0B": "0x0000051F"}})"), "11", 0,
                    {"SMART/Health Critical Warnings                               : 0x1f       0x0 ",
                     "Namespace Attribute Notices                                  : 1          0 ",
                     "Firmware Activation Notices                                  : 0          0 ",
                     "Telemetry Log Notices                                        : 1          0 ",
                     "Endurance Group Event Aggregate Log Change Notices           : 0          0 "},
                    {}, true},
        FeatureCase{"ReservedFeature", nullptr, "0", 6, {"Invalid FID value"}, {}, false},
        FeatureCase{"InterruptVector", nullptr, "9", 6,
                    {"Feature Id not supported\nCMD_STATUS   : Invalid Parameter \nSTATUS_CODE  : 6 \n"}, {}, false},
        FeatureCase{"HostMemoryBuffer", SetMembers(kOncsWithoutSelect), "13", 6, {"Feature Id not supported"}, {},
                    false},
        // Only sensor 0 answers: its over threshold (WCTEMP) and its under
        // threshold (263 K).
        FeatureCase{"TemperatureSensor0Only", nullptr, "4", 0,
                    {"Composite Temp(C) - OT :   70        70        70 ",
                     "                  - UT :   -10       -10       -10 "},
                    {"Temp Sensor 1"}, true},
        FeatureCase{"CompositeThresholdRefused", SetMembers(R"({"temperature_thresholds": []})"), "4", 44,
                    {"Feature Id not supported by drive/driver"}, {" - OT "}, true},
        // 41 power states, of which the 256-byte data holds 32.
        FeatureCase{"PowerStatesOfTheData",
                    SetMembers(R"({"npss": 40, "apst": {"enabled": true, "entries": [{"itps": 3, "itpt": 100}]}})"),
                    "12", 0,
                    {"Autonomous Power State Transition Enable : 1 ", "PS#0\n",
                     "    Idle Transition Power State          : 3 ", "    Idle Time Prior to Transition        : 100 ",
                     "PS#1\n", "PS#31\n"},
                    {"PS#32"}, true}),
    [](const ::testing::TestParamInfo<FeatureCase>& info) { return std::string(info.param.strName); });

}  // namespace
