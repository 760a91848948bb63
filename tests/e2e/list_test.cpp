// qpxcli -L end to end: the short and the detailed listing of a small host
// compared byte for byte with golden files, the demonstration host, and the
// messages and exit status under busy, failing and missing drives.
//
// The golden files are under tests/e2e/golden/. After checking a changed
// output by hand, QPX_UPDATE_GOLDEN=1 writes the new output into them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

const std::string kBanner = "\nQuvera Tallyard qpxcli. Copyright (C) Quvera. All rights reserved.\n\n";

// One drive per interface: a client SATA drive with its SMART attributes, a
// SAS drive, and an NVMe drive with one namespace.
const char kOneOfEachHost[] = R"({
  "host": {"name": "esxi-list-01"},
  "drives": [
    {"id": "sata0", "type": "sata", "model": "Bellwin_WK480RK590SSD1", "serial": "50026B7784A1C3F2",
     "firmware": "SBFKQ7A1", "sectors": 937703088, "sector_size": 512, "wwn": "5e83a97100a1c3f2",
     "smart": {"attributes": [
        {"id": 9, "value": 100, "raw": 1832},
        {"id": 194, "value": 67, "raw": 33},
        {"id": 202, "value": 96, "raw": 4}]}},
    {"id": "sas0", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600", "serial": "QV7D1C0045B2",
     "firmware": "C3A0", "sectors": 3125627568, "sector_size": 512, "physical_sector_size": 4096,
     "wwn": "5e83a97300045b20", "smart": {"temperature_c": 31, "percent_used": 6}},
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNU21T9TN4-01",
     "serial": "QV4L60M20300977", "firmware": "EDFK21.3", "firmware_slots": ["EDFK21.3"], "active_slot": 1,
     "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x5189", "subsystem_vendor": "0x1f31",
             "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "nn": 128, "tnvmcap": 1920383410176,
     "namespaces": [{"id": 1, "blocks": 3750748848, "lbaf": 0, "eui64": "e83a970000977001"}],
     "smart": {"critical_warning": 0, "temperature_k": 310, "percentage_used": 1}}
  ]
})";

// QPX_SOURCE_DIR: the source tree, defined by the build.
std::string GoldenPath(const std::string& name) { return std::string(QPX_SOURCE_DIR) + "/tests/e2e/golden/" + name; }

void ExpectGolden(const std::string& name, const std::string& output) {
  const std::string path = GoldenPath(name);
  const char* update = std::getenv("QPX_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << output;
    return;
  }
  const std::string golden = ReadTextFile(path);
  ASSERT_FALSE(golden.empty()) << "no golden file " << path;
  EXPECT_EQ(output, golden) << "differs from " << path;
}

TEST(ListGoldenTest, ShortListingOfOneDriveOfEachInterface) {
  simtest::SimHost host(kOneOfEachHost);
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(result.strErr, "");
  ExpectGolden("list_short.txt", result.strOut);
}

TEST(ListGoldenTest, DetailedListingOfOneDriveOfEachInterface) {
  simtest::SimHost host(kOneOfEachHost);
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-d"});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(result.strErr, "");
  ExpectGolden("list_detailed.txt", result.strOut);
}

// The "raid" template: the demonstration drives and a RAID controller whose
// members are the maker's SATA drive (listed), another maker's, a device that
// is no disk, the maker's SAS drive and an id that fits no name (none listed,
// and none with a line of its own).
TEST(ListGoldenTest, ShortListingOfARaidHost) {
  simtest::SimHost host("raid");
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(result.strErr, "");
  ExpectGolden("list_raid.txt", result.strOut);
}

// ---- The demonstration host ---------------------------------------------------------

// The block of the drive whose serial number is shown, from its "Device Name" line.
std::string BlockOfSerial(const std::string& output, const std::string& serial) {
  const size_t at = output.find("Serial No            : " + serial);
  if (at == std::string::npos) return std::string();
  const size_t begin = output.rfind("\nDevice Name", at);
  const size_t end = output.find("\nDevice Name", at);
  return output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

struct DemoDrive {
  std::string strModel, strSerial, strFirmware, strCapacity;
};

TEST(ListDemoTest, ShowsEveryDriveOfTheDemonstrationHost) {
  simtest::SimHost host("demo");
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  // The drives of sim/hosts/demo/host.json; capacities by the IDEMA rule from
  // their sector counts (512-byte sectors).
  const std::vector<DemoDrive> drives = {
      {"Bellwin_WK480RK590SSD1", "50026B7784A1C3F2", "SBFKQ7A1", "480.00GB"},
      {"Quvera SSD H820DC 960GB", "H8DC1947A0213", "H8DC0412", "960.00GB"},
      {"ORVANTA OS870 500GB", "OV5X21K0098731", "RVT02B6Q", "500.00GB"},
      {"W736DC-1600", "QV7D1C0045B2", "C3A0", "1600.00GB"},
      {"QVFDNF43T8TN0-01", "QV8M60P21100418", "ERFM11.1", "3840.00GB"},
      {"QVFDNF41T9TNL-01", "QV4L60M20300977", "EDFK21.3", "1920.00GB"},
  };
  for (const DemoDrive& drive : drives) {
    const std::string block = BlockOfSerial(result.strOut, drive.strSerial);
    ASSERT_FALSE(block.empty()) << drive.strSerial << " is not listed:\n" << result.strOut;
    EXPECT_NE(block.find("\nModel No             : "), std::string::npos) << block;
    EXPECT_NE(block.find(drive.strModel), std::string::npos) << block;
    EXPECT_NE(block.find("\nFW-Rev               : " + drive.strFirmware), std::string::npos) << block;
    EXPECT_NE(block.find("\nTotal Size           : " + drive.strCapacity + "\n"), std::string::npos) << block;
  }
  EXPECT_EQ(result.nExitStatus, 0);
  const std::string tail = "\nDrive information is retrieved successfully\nCMD_STATUS   : Success \n"
                           "STATUS_CODE  : 0 \n" + kBanner;
  ASSERT_GE(result.strOut.size(), tail.size());
  EXPECT_EQ(result.strOut.substr(result.strOut.size() - tail.size()), tail);
}

// ---- Host conditions ----------------------------------------------------------------

const char kSataName0[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________S0__________________";
const char kSataName1[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK240RK590SSD1__________________S1__________________";

// sata0 is listed normally; sata1 keeps a sanitize capability whose status
// query the drive aborts, so that filling its record fails after discovery.
const char kTwoSataHost[] = R"({
  "drives": [
    {"id": "sata0", "type": "sata", "model": "Bellwin_WK480RK590SSD1", "serial": "S0", "firmware": "F0",
     "sectors": 937703088},
    {"id": "sata1", "type": "sata", "model": "Bellwin_WK240RK590SSD1", "serial": "S1", "firmware": "F1",
     "sectors": 468862128, "features": {"sanitize": true}, "faults": {"fail": [{"ata_opcode": "0xB4"}]}}
  ]
})";

std::string Block(const std::string& device, const std::string& text, const std::string& status, int code) {
  std::string block = device.empty() ? "" : "\nDevice Name  : " + device;
  return block + "\n" + text + "\nCMD_STATUS   : " + status + " \nSTATUS_CODE  : " + std::to_string(code) + " \n";
}

const char kListFailure[] = "Listing the drive information failed";
const std::string kAbortedBlock = Block(kSataName1, kListFailure, "Command aborted by the drive", 12);
const std::string kBusyMessage =
    std::string("\nDrive ") + kSataName0 + " is busy with another operation, unable to retrieve data\n";
const std::string kBusyBlock = Block(kSataName0, kListFailure, "Drive is busy with another operation!", 33);

struct ConditionCase {
  const char* strName;
  std::string strHost;
  bool bHoldSata0;  // another process holds the lock of sata0
  std::vector<std::string> args;
  std::vector<std::string> aExpected;  // pieces of the output, in this order
  int nExitStatus;
  bool bEndsWithLastPiece = true;      // only the banner follows the last piece
};

std::ostream& operator<<(std::ostream& os, const ConditionCase& c) { return os << c.strName; }

class ListConditionTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(ListConditionTest, ShowsTheMessagesAndExitsWithTheStatus) {
  const ConditionCase& c = GetParam();
  simtest::SimHost host(c.strHost);
  if (c.bHoldSata0) {
    ASSERT_TRUE(host.HoldLock("sata0"));
  }
  const e2e::RunResult result = e2e::RunQpxcli(c.args);
  size_t at = 0;
  for (const std::string& piece : c.aExpected) {
    const size_t found = result.strOut.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing in order:\n" << piece << "\n--- output:\n" << result.strOut;
    at = found + piece.size();
  }
  // Nothing but the banner follows the last piece, unless the piece is an opening.
  if (c.bEndsWithLastPiece) {
    EXPECT_EQ(result.strOut.substr(at), kBanner) << result.strOut;
  }
  EXPECT_EQ(result.nExitStatus, c.nExitStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ListConditionTest,
    ::testing::Values(
        ConditionCase{"FillFailure", kTwoSataHost, false, {"-L"},
                      {kAbortedBlock, "\nDevice Name          : " + std::string(kSataName0) + "\n",
                       Block("", kListFailure, "Command aborted by the drive", 12)},
                      12},
        ConditionCase{"BusyDrive", R"({"drives": [{"id": "sata0", "type": "sata", "model": "Bellwin_WK480RK590SSD1",
                       "serial": "S0", "firmware": "F0", "sectors": 937703088}]})",
                      true, {"-L"}, {kBusyMessage + kBusyBlock}, 33},
        // Both at once: both messages, and the status of more than one drive not shown.
        ConditionCase{"BusyDriveAndFillFailure", kTwoSataHost, true, {"-L"},
                      {kAbortedBlock, kBusyMessage + kBusyBlock,
                       Block("", kListFailure, "Unable to get all drives info data.", 153)},
                      153},
        // The detailed listing keeps the failure of the first drive when a later one is shown.
        ConditionCase{"DetailedListingKeepsAnEarlierFailure", kTwoSataHost, false, {"-L", "-d"},
                      {Block(kSataName1, "Listing the detailed drive information failed",
                             "Command aborted by the drive", 12),
                       "\nDevice Name          : " + std::string(kSataName0) + "\n",
                       Block("", "Listing the detailed drive information failed", "Command aborted by the drive",
                             12)},
                      12},
        ConditionCase{"NoDrives", R"({"drives": []})", false, {"-L"},
                      {Block("", "Unable to get all drives info data.\n", "No supported drives found in the system",
                             9)},
                      9},
        ConditionCase{"NamedDrive", kTwoSataHost, false, {"-L", "-n", kSataName0},
                      {"\nDevice Name          : " + std::string(kSataName0) + "\n",
                       "\nSerial No            : S0                  \n",
                       Block(kSataName0, "Drive information is retrieved successfully", "Success", 0)},
                      0},
        ConditionCase{"NamedDriveThatIsNotThere", kTwoSataHost, false, {"-L", "-n", "vmhba9"},
                      {Block("vmhba9", "\nUnable to get drive info data.\n", "Unable to find the specified drive", 2)},
                      2},
        ConditionCase{"Help", kTwoSataHost, false, {"-h", "-c"}, {"USAGE:\nCommands for the quvera client SATA drives:\n"}, 0, false}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.strName); });

// ---- NVMe values of the detailed listing --------------------------------------------

// One NVMe drive of a model with SMBus access (P8P70MAX); the SMBus state
// queries are vendor commands that the drive rejects here.
const char kSmbusNvmeHost[] = R"({
  "drives": [
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNHH3T8TN0-01", "serial": "QV8M60P21100418",
     "firmware": "ERFM11.1", "firmware_slots": ["ERFM11.1"], "active_slot": 1,
     "pci": {"address": "0000:03:00.0", "vendor": "0x1f31", "device": "0x5192", "subsystem_vendor": "0x1f31",
             "subsystem_device": "0x0110", "revision": "0x01", "class": "0x010802"},
     "tnvmcap": 3840755982336,
     "namespaces": [{"id": 1, "blocks": 7501476528, "lbaf": 0}],
     "smart": {"temperature_k": 307, "percentage_used": 150},
     "faults": {"fail": [{"nvme_opcode": "0xC1"}, {"nvme_opcode": "0xC2"}]}}
  ]
})";

TEST(ListNvmeDetailsTest, AFailingSmbusQueryIsReportedAndLifeStaysAtZero) {
  simtest::SimHost host(kSmbusNvmeHost);
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-d", "-n", "vmhba1"});
  const std::string& out = result.strOut;
  // A percentage used of 150 leaves no life, never a negative one.
  EXPECT_NE(out.find("\nEst. Life Remaining  : 0%\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nNVME SMBUS           : N/A\n"), std::string::npos) << out;
  // The run does not end with a failure status without saying so.
  const std::string head = "\nDevice Name  : vmhba1\nListing the detailed drive information failed\nCMD_STATUS   : ";
  const size_t at = out.find(head);
  ASSERT_NE(at, std::string::npos) << out;
  const size_t code = out.find("\nSTATUS_CODE  : ", at);
  ASSERT_NE(code, std::string::npos) << out;
  EXPECT_EQ(std::atoi(out.c_str() + code + 16), result.nExitStatus);
  EXPECT_NE(result.nExitStatus, 0);
}

TEST(ListNvmeDetailsTest, PowerLimitOfTheMakersFeature) {
  // The same drive as a P8M60PRO (device 5180h): its power limit is the
  // maker's Get Features C6h value, shown as it is.
  simtest::SimHost host(kSmbusNvmeHost, [](cJSON* pRoot) {
    cJSON* pDrive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), 0);
    cJSON_SetValuestring(cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(pDrive, "pci"), "device"),
                         "0x5180");
    cJSON_AddNumberToObject(pDrive, "power_limit", 255);
  });
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-d", "-n", "vmhba1"});
  EXPECT_NE(result.strOut.find("\nWriteBufferEnabled   : Yes\nPower Limit Value    : 255\n"), std::string::npos)
      << result.strOut;
  bool bAsked = false;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    bAsked = bAsked || (r.nOpcode == 0x0A && r.strBytes.compare(80, 2, "c6") == 0);  // CDW10 FID, byte 40
  EXPECT_TRUE(bAsked);
}

}  // namespace
