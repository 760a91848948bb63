// qpxcli -S against simulated hosts: the status a run ends with and the text
// of its last block over drive faults, the views of each interface, the
// vendor extended SMART logs read per model, and the self-test refusals and
// bound checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// Runs qpxcli -S as a child process and judges it by exit status, printed text and the commands in
// the host's trace. Faults and drive data are set by editing the host's JSON in the function given
// to SimHost, so they are in place before the child starts. Two parameterized suites turn table
// rows into tests: one for the final status block, one for the vendor log read. Where a trace is
// cleared, that comes before the run whose commands are checked.
const char kSasName[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
const char kRk590Name[] =
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";
const char kH820Name[] =
    "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
const char kFailed[] = "Getting the SMART attributes failed";

// Finds a drive by its id and returns a pointer into the tree, which keeps ownership. An unknown
// id gives null, and Set does not check for it, so the ids used must exist in the template.
cJSON* Drive(cJSON* pRoot, const std::string& id) {
  for (cJSON* d = cJSON_GetObjectItemCaseSensitive(pRoot, "drives")->child; d; d = d->next)
    if (id == cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) return d;
  return nullptr;
}

// Sets a member (JSON text) of a drive; a dotted name reaches into an object.
void Set(cJSON* pRoot, const std::string& id, const std::string& member, const char* strJson) {
  cJSON* target = Drive(pRoot, id);
  std::string name = member;
  const size_t dot = member.find('.');
  // Only the first dot splits the name: "pci.device" edits "device" inside the drive's "pci"
  // object.
  if (dot != std::string::npos) {
    target = cJSON_GetObjectItemCaseSensitive(target, member.substr(0, dot).c_str());
    name = member.substr(dot + 1);
  }
  // The old member goes first because cJSON would otherwise append a second one with the same key,
  // and lookups would still find the old value. Deleting an absent member does nothing, so Set
  // both adds and replaces.
  cJSON_DeleteItemFromObjectCaseSensitive(target, name.c_str());
  // The tree takes ownership of the parsed value. The text must be valid JSON, so a string needs
  // its own quotes.
  cJSON_AddItemToObject(target, name.c_str(), cJSON_Parse(strJson));
}

// 4Dh is LOG SENSE; sense key 5 with ASC 24h is an illegal request, invalid field in CDB.
const char kSasLogSenseRefused[] = R"({"fail": [{"scsi_opcode": "0x4D", "sense_key": 5, "asc": "0x24"}]})";
// NVMe opcode 2 is Get Log Page and log 02h the health log; status type 1, code 9 is Invalid Log
// Page.
const char kHealthLogRefused[] = R"({"fail": [{"nvme_opcode": 2, "sub": 2, "sc": 9, "sct": 1}]})";
// Refuses log CAh alone, so the health log can still be read and the failure comes from the vendor
// log.
const char kVendorLogRefused[] = R"({"fail": [{"nvme_opcode": 2, "sub": "0xCA", "sc": 9, "sct": 1}]})";

// Builds the start of a status block, up to the point where the status word follows. "vmhba1" puts
// a Device Name line in front of the text; an empty device leaves that line out.
std::string StatusBlock(const std::string& device, const std::string& text) {
  const std::string head = device.empty() ? "" : "\nDevice Name  : " + device;
  return head + "\n" + text + "\nCMD_STATUS   : ";
}

// One run of -S and the block it must end with. A null edit leaves the template as it is, args
// follow -S, and nStatus is expected both as exit status and as the printed STATUS_CODE. strName
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct Scenario {
  const char* strName;
  std::function<void(cJSON*)> edit;
  std::vector<std::string> args;
  int nStatus;
  const char* strLastText;
  const char* strDevice;   // of the final block; empty: none
};

// Holds no state; it gives TEST_P its parameter.
class SmartScenarioTest : public testing::TestWithParam<Scenario> {};

TEST_P(SmartScenarioTest, EndsWithTheStatusAndTheLastBlock) {
  const Scenario& s = GetParam();
  simtest::SimHost host("demo", s.edit);
  std::vector<std::string> args = {"-S"};
  args.insert(args.end(), s.args.begin(), s.args.end());
  const e2e::RunResult r = e2e::RunQpxcli(args);
  EXPECT_EQ(r.nExitStatus, s.nStatus) << r.strOut;
  const std::string block = StatusBlock(s.strDevice, s.strLastText);
  // Searches from the end, since the same text may also stand in an earlier block.
  const size_t at = r.strOut.rfind(block);
  // The position is the starting point of the two searches below, so the test stops here without
  // it.
  ASSERT_NE(at, std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("\nSTATUS_CODE  : " + std::to_string(s.nStatus) + " \n", at), std::string::npos);
  // The block is the last one: nothing but the banner follows it.
  EXPECT_EQ(r.strOut.find("CMD_STATUS", at + block.size()), std::string::npos);
}

// A single failure keeps its own code: 7 for the refused LOG SENSE, 33 for the held lock, 51 for
// the vendor log. Two drives failing in one run end with 154 instead, as with sata0 busy (33) and
// sas0 refused (7) in the last row. Good drives read before or after a failure do not turn the
// result back to 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, SmartScenarioTest,
    testing::Values(
        Scenario{"AllGood", nullptr, {}, 0, "SMART attributes are retrieved successfully", ""},
        // The SAS drive is the first of the table; vmhba1 later reads its
        // vendor log successfully and must not hide the failure.
        Scenario{"FailingFirstDriveThenVendorLog",
                 [](cJSON* root) { Set(root, "sas0", "faults", kSasLogSenseRefused); }, {}, 7, kFailed, ""},
        Scenario{"TwoFailures",
                 [](cJSON* root) {
                   Set(root, "sas0", "faults", kSasLogSenseRefused);
                   Set(root, "nvme1", "faults", kHealthLogRefused);
                 },
                 {}, 154, kFailed, ""},
        Scenario{"BusyAndGood", [](cJSON* root) { Set(root, "sata0", "faults", R"({"lock_held": true})"); }, {}, 33,
                 kFailed, ""},
        Scenario{"VendorLogFailingLast", [](cJSON* root) { Set(root, "nvme0", "faults", kVendorLogRefused); }, {}, 51,
                 kFailed, ""},
        Scenario{"NamedDrive", nullptr, {"-n", "vmhba1"}, 0, "SMART attributes are retrieved successfully", "vmhba1"},
        Scenario{"Verbose", nullptr, {"-V"}, 0, "Verbose SMART data is retrived successfully", ""},
        Scenario{"VerboseBusyAndFailing",
                 [](cJSON* root) {
                   Set(root, "sata0", "faults", R"({"lock_held": true})");
                   Set(root, "sas0", "faults", kSasLogSenseRefused);
                 },
                 {"-V"}, 154, "Verbose SMART data command failed", ""}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.strName); });

TEST(SmartCommandTest, ShowsEachInterfaceOnTheDemonstrationHost) {
  simtest::SimHost host;
  const e2e::RunResult r = e2e::RunQpxcli({"-S"});
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  for (const char* name : {kSasName, kRk590Name, kH820Name, "vmhba1", "vmhba2"})
    EXPECT_NE(r.strOut.find(std::string("Device Name  : ") + name + "\n"), std::string::npos) << name;
  EXPECT_NE(r.strOut.find("Current Temperature            31\t\tCurrent Temperature (C)\n"), std::string::npos);
  EXPECT_NE(r.strOut.find(" 9   Power On Hours Count          1832\t\tHours\n"), std::string::npos);
  EXPECT_NE(r.strOut.find("\n 9\t50\t100\t100\t6120\n"), std::string::npos);  // another maker's drive
  EXPECT_NE(r.strOut.find(" Device Temperature             34                Celsius\n"), std::string::npos);
  EXPECT_NE(r.strOut.find(" Total NAND Writes "), std::string::npos);
  // A temperature of 0 K converted to Celsius would show as -273; no such value may be printed.
  EXPECT_EQ(r.strOut.find("-273"), std::string::npos);
  EXPECT_NE(r.strOut.find("\nSMART attributes are retrieved successfully\nCMD_STATUS   : Success \nSTATUS_CODE  : 0 \n"),
            std::string::npos);
}

TEST(SmartCommandTest, VerboseShowsThresholdsAndNoTableLogOfTheP8M60) {
  simtest::SimHost host;
  e2e::RunResult r = e2e::RunQpxcli({"-S", "-V", "-n", kH820Name});
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  for (const char* row : {" 170  ", " 231  ", " 241  "}) {
    const size_t at = r.strOut.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    // Cuts the row from its attribute number to the end of the line, so that its last column can
    // be compared.
    const std::string line = r.strOut.substr(at, r.strOut.find('\n', at) - at);
    // The threshold is left-aligned in three characters: "10 " for 170 and 231, "0  " for 241.
    EXPECT_EQ(line.substr(line.size() - 3), std::string(row) == " 241  " ? "0  " : "10 ") << line;
  }
  // Drops the commands of the SATA run, so the loop below sees those of vmhba1.
  host.ClearTrace();
  r = e2e::RunQpxcli({"-S", "-V", "-n", "vmhba1"});
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  // ffffffff is the NVMe broadcast namespace id, which asks for the log of the whole controller.
  EXPECT_NE(r.strOut.find("\nSmart Log for NVME device:vmhba1 namespace-id:ffffffff\n"), std::string::npos);
  EXPECT_EQ(r.strOut.find("NAND"), std::string::npos);
  // The submission entry is hex text, two digits a byte, so position 80 is byte 40. That is the
  // low byte of command dword 10, which holds the log id in Get Log Page.
  for (const sim::TRACE_RECORD& t : host.Trace("nvme"))
    EXPECT_NE(simtest::TraceText(t, "sqe").substr(80, 2), "ca");
}

TEST(SmartCommandTest, DriveDetailsComeFirstWithTheInformationOption) {
  simtest::SimHost host;
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-i", "-n", kRk590Name});
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  const size_t model = r.strOut.find("Model No");
  ASSERT_NE(model, std::string::npos);
  // First occurrences are compared, so the drive's details must start before the attribute table
  // does.
  EXPECT_LT(model, r.strOut.find("Attribute Name"));
  EXPECT_LT(r.strOut.find("Temp(C)"), r.strOut.find("Attribute Name"));
}

// The log read after the NVMe health rows: its id and length by model.
struct VendorLogCase {
  const char* strModelNumber;
  const char* strPciDevice;
  bool bVerbose;
  const char* strLogId;   // two hex digits; empty: no vendor log
  // In bytes, compared with the length in the trace; not used when strLogId is empty.
  uint64_t ullLength;
};

class VendorLogReadTest : public testing::TestWithParam<VendorLogCase> {};

TEST_P(VendorLogReadTest, ReadsTheModelsLog) {
  const VendorLogCase& c = GetParam();
  // Drive nvme1 is addressed as vmhba2. Model and PCI device are changed together, so the drive
  // matches the table row in both.
  simtest::SimHost host("demo", [&](cJSON* root) {
    Set(root, "nvme1", "model", (std::string("\"") + c.strModelNumber + "\"").c_str());
    Set(root, "nvme1", "pci.device", (std::string("\"") + c.strPciDevice + "\"").c_str());
  });
  std::vector<std::string> args = {"-S", "-n", "vmhba2"};
  if (c.bVerbose) args.push_back("-V");
  const e2e::RunResult r = e2e::RunQpxcli(args);
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  std::vector<std::string> vendorReads;
  for (const sim::TRACE_RECORD& t : host.Trace("nvme")) {
    const std::string id = simtest::TraceText(t, "sqe").substr(80, 2);
    // Collects Get Log Page reads of the three vendor ids as "id/length", for example "ca/512".
    // The health log (02h) is passed over, and the opcode test keeps out other commands that
    // happen to carry the same byte.
    if (t.nOpcode == 2 && (id == "c4" || id == "ca" || id == "d0"))
      vendorReads.push_back(id + "/" + std::to_string(t.ullLength));
  }
  // The whole list is compared, so a second vendor read fails the test even if it repeats the
  // right log.
  if (c.strLogId[0])
    EXPECT_EQ(vendorReads, std::vector<std::string>{std::string(c.strLogId) + "/" + std::to_string(c.ullLength)});
  else
    EXPECT_TRUE(vendorReads.empty());
}

// The first two rows are the same drive: plain output reads C4h, while -V reads no vendor log. The
// P1X80 row shows that -V does not drop the read for every model. P1X90 reads D0h too, but only
// 256 bytes of it.
INSTANTIATE_TEST_SUITE_P(
    Models, VendorLogReadTest,
    testing::Values(VendorLogCase{"QVFDNF41T9TN3-01", "0x5188", false, "c4", 512},   // P4G10ECO
                    VendorLogCase{"QVFDNF41T9TN3-01", "0x5188", true, "", 0},
                    VendorLogCase{"QVFDNF41T9TN1-01", "0x5181", false, "ca", 512},   // P8M60MAX
                    VendorLogCase{"QVFDNF41T9TNB-01", "0x5410", true, "d0", 512},    // P1X80
                    VendorLogCase{"QVFDNF41T9TNM-01", "0x6001", false, "d0", 512},   // P1U70IT
                    VendorLogCase{"QVFDNF41T9TNQ-01", "0x5411", false, "d0", 512},   // P1W50
                    VendorLogCase{"QVFDNF41T9TNI-01", "0x5404", false, "d0", 256},   // P1X90
                    VendorLogCase{"QVFDNF41T9TNL-01", "0x51b1", false, "", 0}));

TEST(SmartCommandTest, HealthCountersAndVendorPatternsShowInFull) {
  simtest::SimHost host("demo", [](cJSON* root) {
    // Above 2147483647, so a signed 32-bit conversion would print a negative number.
    Set(root, "nvme0", "smart.warning_temp_time", "3000000000");
    // A sensor at 0 gets no row, yet the next keeps its number: 318 K is shown as sensor 2 with
    // 318 - 273 = 45.
    Set(root, "nvme0", "smart.temp_sensors", "[0, 318]");
    // A log given as an empty object reads back as a pattern; in the bytes checked below, byte n
    // is CAh + n. Six of them, lowest first, make D4D3D2D1D0CFh = 234006240153807, which needs
    // more than 32 bits.
    Set(root, "nvme0", "nvme_logs", R"({"0xCA": {}})");
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-n", "vmhba1"});
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find(" Warning Temperature Time       3000000000        Minutes\n"), std::string::npos);
  EXPECT_NE(r.strOut.find(" Temperature Sensor 2           45                Celsius\n"), std::string::npos);
  EXPECT_EQ(r.strOut.find("Temperature Sensor 1"), std::string::npos);
  // Bytes 5-10 of the pattern log: CFh..D4h.
  EXPECT_NE(r.strOut.find(" Total NAND Writes              234006240153807   Gigabytes\n"), std::string::npos);
}

TEST(SmartCommandTest, MirovelleCountersOfAPatternLogPlainAndVerbose) {
  // Model and PCI device are those of the D0h row for P1X80 in the table above. Here byte n of the
  // pattern is D0h + n.
  simtest::SimHost host("demo", [](cJSON* root) {
    Set(root, "nvme1", "model", "\"QVFDNF41T9TNB-01\"");
    Set(root, "nvme1", "pci.device", "\"0x5410\"");
    Set(root, "nvme1", "nvme_logs", R"({"0xD0": {}})");
  });
  e2e::RunResult r = e2e::RunQpxcli({"-S", "-n", "vmhba2"});
  // Lowest byte first, the count is DFDEDDDCh = 3755924956; taken as signed it would print as
  // -539042340.
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  // Bytes 12-15: DCh..DFh, an unsigned 32-bit count with its top bit set.
  EXPECT_NE(r.strOut.find(" Grown Bad Block Count          3755924956        Count\n"), std::string::npos);
  // The verbose view has a layout of its own, so the same count is checked again there.
  r = e2e::RunQpxcli({"-S", "-V", "-n", "vmhba2"});
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find("Grown Bad Block Count          \t\t: 3755924956 Count\n"), std::string::npos);
}

TEST(SmartCommandTest, SelfTestRequestsThatAreRefusedOrOutOfBounds) {
  simtest::SimHost host;
  e2e::RunResult r = e2e::RunQpxcli({"-S", "-t", "2", "-n", kSasName});
  EXPECT_EQ(r.nExitStatus, 18);
  // Position 0 means that the refusal is the first thing printed, with no question before it.
  EXPECT_EQ(r.strOut.find("Invalid SAS Device Self-Test Type value 2.Valid values are 0 or 1.\n"
                          "This command is not supported for the drive\n"),
            0u)
      << r.strOut;
  host.ClearTrace();
  // Bounds are read as hex: 1000000000000h is 2 to the power 48, far past the end of the drive.
  r = e2e::RunQpxcli({"-S", "-w", "0,1000000000000", "-n", kRk590Name});
  EXPECT_EQ(r.nExitStatus, 6) << r.strOut;
  // The drive has 937703088 sectors, 37e436b0h, so its last LBA is one less, 37e436afh.
  EXPECT_NE(r.strOut.find("MAX LBA 37e436af\n"), std::string::npos);
  EXPECT_NE(r.strOut.find("LBA value should be less than number of user addressable logical sectors of a "
                          "drive:37e436b0\n"),
            std::string::npos);
  EXPECT_NE(r.strOut.find("\nFailed to run SMART Selective Self-Test\nCMD_STATUS   : "), std::string::npos);
  // No SMART EXECUTE OFF-LINE IMMEDIATE (D4h) and no SMART WRITE LOG (D6h).
  for (const sim::TRACE_RECORD& t : host.Trace("ata")) {
    // The task file text starts with the features register, which holds the subcommand of a SMART
    // command.
    EXPECT_NE(t.strTaskFile.substr(0, 2), "d4") << t.strLine;
    EXPECT_NE(t.strTaskFile.substr(0, 2), "d6") << t.strLine;
  }
}

TEST(SmartCommandTest, ADeclinedSelfTestSendsNothing) {
  simtest::SimHost host;
  host.ClearTrace();
  // Standard input is empty: no answer is a "no".
  e2e::RunResult r = e2e::RunQpxcli({"-S", "-t", "0", "-n", kRk590Name});
  EXPECT_EQ(r.nExitStatus, 156) << r.strOut;
  EXPECT_NE(r.strOut.find("Are you sure you want to continue(Y|N):"), std::string::npos);
  EXPECT_NE(r.strOut.find("\nFailed to run SMART Short Self-Test\nCMD_STATUS   : Command aborted by the user \n"),
            std::string::npos)
      << r.strOut;
  // The question is asked for a SAS drive as well, and silence is again taken as a refusal.
  r = e2e::RunQpxcli({"-S", "-t", "1", "-n", kSasName});
  EXPECT_EQ(r.nExitStatus, 156) << r.strOut;
  EXPECT_NE(r.strOut.find("\nFailed to run Extended Self-Test\n"), std::string::npos) << r.strOut;
  r = e2e::RunQpxcli({"-S", "-w", "0,max", "-n", kRk590Name});
  EXPECT_EQ(r.nExitStatus, 156) << r.strOut;
  EXPECT_NE(r.strOut.find("\nFailed to run SMART Selective Self-Test\nCMD_STATUS   : Command aborted"), std::string::npos)
      << r.strOut;
  // The trace is not cleared between the three runs, so these loops cover them together.
  for (const sim::TRACE_RECORD& t : host.Trace("ata")) {
    EXPECT_NE(t.strTaskFile.substr(0, 2), "d4") << t.strLine;
    EXPECT_NE(t.strTaskFile.substr(0, 2), "d6") << t.strLine;
  }
  for (const sim::TRACE_RECORD& t : host.Trace("scsi")) EXPECT_NE(t.nOpcode, 0x1D) << t.strLine;  // SEND DIAGNOSTIC
}

// The last LBA is the sector count less one, so with 0 sectors "max" has no block to name, and 0 -
// 1 would wrap round in an unsigned type. The run has to end with the bounds error, status 6, and
// show the count of 0.
TEST(SmartCommandTest, ASelectiveTestOfADriveWithoutSectorsIsRefused) {
  simtest::SimHost host("demo", [](cJSON* root) { Set(root, "sata0", "sectors", "0"); });
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-w", "0,max", "-n", kRk590Name});
  EXPECT_EQ(r.nExitStatus, 6) << r.strOut;
  EXPECT_NE(r.strOut.find("of a drive:0\n"), std::string::npos) << r.strOut;
}

}  // namespace
