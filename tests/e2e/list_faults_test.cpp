// qpxcli -L under host and drive faults, and at scale: which drives are
// listed, the message of what could not be listed, and an exit status that
// is never success while something is missing. Also the trace of a listing:
// no drive is asked the same read twice, and the NVMe adapter list is read
// once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// The serial numbers of the demonstration host's drives (sim/hosts/demo).
const std::vector<std::string> kDemoSerials = {"50026B7784A1C3F2", "H8DC1947A0213",   "OV5X21K0098731",
                                               "QV7D1C0045B2",     "QV8M60P21100418", "QV4L60M20300977"};
const char kSasName[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
const char kSata0Name[] =
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";
const char kSata1Name[] =
    "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
const char kListFailure[] = "Listing the drive information failed";

cJSON* DemoDrive(cJSON* pRoot, const std::string& id) {
  cJSON* pDrives = cJSON_GetObjectItemCaseSensitive(pRoot, "drives");
  for (cJSON* d = pDrives ? pDrives->child : nullptr; d; d = d->next) {
    const cJSON* pId = cJSON_GetObjectItemCaseSensitive(d, "id");
    if (cJSON_IsString(pId) && id == pId->valuestring) return d;
  }
  return nullptr;
}

// Sets member (JSON text) of a drive, or of the host when id is empty.
std::function<void(cJSON*)> Set(const std::string& id, const char* strMember, const char* strJson) {
  return [=](cJSON* pRoot) {
    cJSON* pTarget = id.empty() ? pRoot : DemoDrive(pRoot, id);
    cJSON_DeleteItemFromObjectCaseSensitive(pTarget, strMember);
    cJSON_AddItemToObject(pTarget, strMember, cJSON_Parse(strJson));
  };
}

std::string Block(const std::string& device, const std::string& text, const std::string& status, int code) {
  std::string block = device.empty() ? "" : "\nDevice Name  : " + device;
  return block + "\n" + text + "\nCMD_STATUS   : " + status + " \nSTATUS_CODE  : " + std::to_string(code) + " \n";
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

size_t CommandsTo(const simtest::SimHost& host, const std::string& drive) {
  size_t n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace())
    if (r.strDrive == drive && (r.strKind == "ata" || r.strKind == "scsi" || r.strKind == "nvme")) ++n;
  return n;
}

struct FaultCase {
  const char* strName;
  std::function<void(cJSON*)> edit;
  std::vector<std::string> aMissing;   // serial numbers not listed
  std::vector<std::string> aExpected;  // pieces of the output
  int nExitStatus;
  std::map<std::string, size_t> commands;  // drive id -> commands it received
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.strName; }

class ListFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ListFaultTest, ListsTheOtherDrivesAndFails) {
  const FaultCase& c = GetParam();
  simtest::SimHost host("demo", c.edit);
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  const std::string& out = result.strOut;
  for (const std::string& serial : kDemoSerials) {
    const bool bMissing = std::find(c.aMissing.begin(), c.aMissing.end(), serial) != c.aMissing.end();
    EXPECT_EQ(out.find("Serial No            : " + serial) == std::string::npos, bMissing) << serial << "\n" << out;
  }
  for (const std::string& piece : c.aExpected) EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
  if (c.nExitStatus != 0) {
    EXPECT_EQ(out.find("retrieved successfully"), std::string::npos) << out;
  }
  EXPECT_EQ(result.nExitStatus, c.nExitStatus) << out;
  for (const auto& expected : c.commands) EXPECT_EQ(CommandsTo(host, expected.first), expected.second) << expected.first;
}

const char kSmartDataWithoutData[] = R"({"fail": [{"ata_opcode": "0xB0", "sub": "0xD0", "error": 0, "status": "0x50"}]})";

INSTANTIATE_TEST_SUITE_P(
    Faults, ListFaultTest,
    ::testing::Values(
        // The storage device list fails: the NVMe drives are still listed.
        FaultCase{"DeviceListFails", Set("", "faults", R"({"esxcli_fail": ["storage core device list"]})"),
                  {"50026B7784A1C3F2", "H8DC1947A0213", "OV5X21K0098731", "QV7D1C0045B2"},
                  {"\nThe host's storage device list (esxcli storage core device list) failed: SATA and SAS drives "
                   "are not listed\n" + Block("", kListFailure, "Device Error", 5)},
                  5, {}},
        FaultCase{"PciListFails", Set("", "faults", R"({"lspci_fail": true})"), {"QV8M60P21100418", "QV4L60M20300977"},
                  {"\nThe host's PCI device list (lspci -n) failed: NVMe drives are not listed\n" +
                   Block("", kListFailure, "Device Error", 5)},
                  5, {}},
        // The NVMe management interface cannot be opened: each NVMe adapter the host shows is reported.
        FaultCase{"NvmeManagementUnavailable", Set("", "faults", R"({"nvme_mgmt_unavailable": true})"),
                  {"QV8M60P21100418", "QV4L60M20300977"},
                  {"\nUnable to find the driver for NVMe device\nCMD_STATUS   : ",
                   Block("", kListFailure, "Unable to get all drives info data.", 153)},
                  153, {}},
        // A hung SAS drive costs one time-out, not one per probe.
        FaultCase{"SasDriveTimesOut", Set("sas0", "faults", R"({"timeout": true})"), {"QV7D1C0045B2"},
                  {Block(kSasName, kListFailure, "I/O Error", 7)}, 7, {{"sas0", 1}}},
        // A SAS drive that answers NOT READY is listed as busy.
        FaultCase{"SasDriveBusy", Set("sas0", "faults", R"({"busy": true})"), {"QV7D1C0045B2"},
                  {"\nDrive " + std::string(kSasName) + " is busy with another operation, unable to retrieve data\n" +
                   Block(kSasName, kListFailure, "Drive is busy with another operation!", 33)},
                  33, {}},
        FaultCase{"SataDriveTimesOut", Set("sata1", "faults", R"({"timeout": true})"), {"H8DC1947A0213"},
                  {Block(kSata1Name, kListFailure, "I/O Error", 7)}, 7, {{"sata1", 1}}},
        // A SATA drive that fails its transport is listed as failed, not dropped.
        FaultCase{"SataTransportFails", Set("sata1", "faults", R"({"transport_fail": true})"), {"H8DC1947A0213"},
                  {Block(kSata1Name, kListFailure, "I/O Error", 7)}, 7, {}},
        // SMART READ DATA that moved no data is a failure, not a healthy drive with zeroed attributes.
        FaultCase{"SmartDataMovedNothing", Set("sata0", "faults", kSmartDataWithoutData), {"50026B7784A1C3F2"},
                  {Block(kSata0Name, kListFailure, "I/O Error", 7)}, 7, {}},
        // Without the integrity word (no A5h signature) there is no checksum to judge.
        FaultCase{"IdentifyWithoutIntegrityWord", Set("sata1", "faults", R"({"no_integrity_word": true})"), {},
                  {"\nSerial No            : H8DC1947A0213       \nFW-Rev               : H8DC0412            \n"
                   "Total Size           : 960.00GB\n"},
                  0, {}},
        // A namespace that selects a format beyond NLBAF has no known capacity; FFFFh Kelvin is no -274.
        FaultCase{"NvmeHostileData",
                  [](cJSON* pRoot) {
                    cJSON* pDrive = DemoDrive(pRoot, "nvme0");
                    cJSON* pNamespace = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pDrive, "namespaces"), 0);
                    cJSON_ReplaceItemInObjectCaseSensitive(pNamespace, "lbaf", cJSON_CreateNumber(9));
                    Set("nvme0", "smart", R"({"temperature_k": 65535})")(pRoot);
                  },
                  {},
                  {"\nSerial No            : QV8M60P21100418     \nFW-Rev               : ERFM11.1            \n"
                   "Total Size           : 0.00GB\nDrive Status         : Drive is in good health\n"
                   "Temp(C)              : 65262\n"},
                  0, {}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.strName); });

// ---- More drives than the table holds ----------------------------------------------

std::string ManyDrivesHost(int nSata, int nSas, int nNvme) {
  std::string drives;
  char entry[768];
  for (int i = 0; i < nSata; ++i) {
    snprintf(entry, sizeof entry,
             R"({"id": "sata%d", "type": "sata", "model": "Bellwin_WK480RK590SSD1", "serial": "S%04d",)"
             R"( "firmware": "SBFKQ7A1", "sectors": 937703088},)",
             i, i);
    drives += entry;
  }
  for (int i = 0; i < nSas; ++i) {
    snprintf(entry, sizeof entry,
             R"({"id": "sas%d", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600", "serial": "Q%04d",)"
             R"( "firmware": "C3A0", "sectors": 3125627568, "wwn": "5e83a9730%07x"},)",
             i, i, i);
    drives += entry;
  }
  for (int i = 0; i < nNvme; ++i) {
    snprintf(entry, sizeof entry,
             R"({"id": "nvme%d", "type": "nvme", "adapter": "vmhba%d", "model": "QVFDNHH3T8TN0-01", "serial": "N%04d",)"
             R"( "firmware": "ERFM11.1", "pci": {"address": "0000:%02x:00.0", "vendor": "0x1f31", "device": "0x5180",)"
             R"( "class": "0x010802"}, "namespaces": [{"id": 1, "blocks": 7501476528}]},)",
             i, i + 1, i, 0x10 + i);
    drives += entry;
  }
  drives.pop_back();
  return R"({"pci_devices": [{"address": "0000:02:00.0", "vendor": "0x1000", "device": "0x0097",)"
         R"( "class": "0x0107", "adapter": "vmhba90", "name": "SAS3008"}], "drives": [)" + drives + "]}";
}

TEST(ListScaleTest, MoreDrivesThanTheTableHoldsIsSaidAndFails) {
  simtest::SimHost host(ManyDrivesHost(40, 15, 15));
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  const std::string& out = result.strOut;
  // The table keeps its 64 rows in discovery order: SATA, then SAS, then NVMe.
  EXPECT_EQ(Count(out, "\nDevice Name          : "), 64u) << out;
  EXPECT_NE(out.find("Serial No            : N0008 "), std::string::npos);
  EXPECT_EQ(out.find("Serial No            : N0009 "), std::string::npos);
  EXPECT_NE(out.find("\n70 drives were found, only 64 are listed\n" + Block("", kListFailure, "Insufficient Buffer", 4)),
            std::string::npos)
      << out;
  EXPECT_EQ(Count(out, "STATUS_CODE"), 1u) << out;
  EXPECT_EQ(result.nExitStatus, 4);
}

// Every command over the whole table says what it left out and ends 4: in
// its own final block, or in a block of its own after a command that
// succeeded; once either way.
TEST(ListScaleTest, CommandsOverTheWholeTableSayWhatTheyLeftOut) {
  simtest::SimHost host(ManyDrivesHost(70, 0, 0));
  const std::string strLine = "\n70 drives were found, only 64 are listed\n";
  e2e::RunResult r = e2e::RunQpxcli({"-S"});
  EXPECT_NE(r.strOut.find(strLine + Block("", "Getting the SMART attributes failed", "Insufficient Buffer", 4)),
            std::string::npos)
      << r.strOut;
  EXPECT_EQ(Count(r.strOut, "STATUS_CODE"), 1u) << r.strOut;
  EXPECT_EQ(r.nExitStatus, 4);

  // The package check uses no drive: its success is followed by the block.
  const std::string strEmpty = host.Folder() + "/no-packages";
  ASSERT_EQ(mkdir(strEmpty.c_str(), 0700), 0);
  r = e2e::RunQpxcli({"-P", strEmpty, "-o"});
  EXPECT_NE(r.strOut.find("Successfully performed drive check.\nCMD_STATUS   : Success \nSTATUS_CODE  : 0 \n" +
                          Block("", "70 drives were found, only 64 are listed", "Insufficient Buffer", 4)),
            std::string::npos)
      << r.strOut;
  EXPECT_EQ(Count(r.strOut, "drives were found"), 1u) << r.strOut;
  EXPECT_EQ(r.nExitStatus, 4);
}

// ---- Each read once ---------------------------------------------------------------

// The command's identity: CDB bytes, or the submission entry.
std::string CommandKey(const sim::TRACE_RECORD& r) { return r.strKind + " " + r.strDrive + " " + r.strBytes; }

struct TRACED_RUN {
  const char* strName;
  std::vector<std::string> args;
};

class ListTraceTest : public ::testing::TestWithParam<TRACED_RUN> {};

TEST_P(ListTraceTest, SendsEachReadOnceAndReadsTheAdapterListOnce) {
  simtest::SimHost host("demo");
  const e2e::RunResult result = e2e::RunQpxcli(GetParam().args);
  ASSERT_EQ(result.nExitStatus, 0) << result.strOut;
  std::map<std::string, int> sent;
  size_t nManagement = 0;
  for (const sim::TRACE_RECORD& r : host.Trace()) {
    if (r.strKind == "mgmt") ++nManagement;
    // The vendor-unique lock (FDh/AAh) is no read: the fill sends it before
    // the SMART reads and again after the protected-status read.
    if (r.strKind == "ata" && r.strTaskFile.compare(0, 2, "aa") == 0 && r.strTaskFile.compare(12, 2, "fd") == 0) continue;
    if (r.strKind == "ata" || r.strKind == "scsi" || r.strKind == "nvme") ++sent[CommandKey(r)];
  }
  ASSERT_FALSE(sent.empty());
  for (const auto& command : sent) EXPECT_EQ(command.second, 1) << command.first;
  EXPECT_EQ(nManagement, 1u);  // the adapter list; admin commands go to the adapters' own instances
}

// A command on one NVMe drive first fills every NVMe drive to refuse a
// namespace name, then the named drive: its reads are not sent again.
INSTANTIATE_TEST_SUITE_P(Listings, ListTraceTest,
                         ::testing::Values(TRACED_RUN{"Short", {"-L"}}, TRACED_RUN{"Detailed", {"-L", "-d"}},
                                           TRACED_RUN{"NvmeSmart", {"-S", "-n", "vmhba1"}},
                                           TRACED_RUN{"NvmeNamespaces", {"-N", "-l", "-n", "vmhba1"}}),
                         [](const ::testing::TestParamInfo<TRACED_RUN>& info) {
                           return std::string(info.param.strName);
                         });

}  // namespace
