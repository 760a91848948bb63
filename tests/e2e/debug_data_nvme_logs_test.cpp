// The NVMe drive part of a debug-data package end to end on the demonstration
// host's vmhba1: the Controller files against what the simulated drive
// answers, the commands of the persistent event log, and how namespaces,
// error counts, failing logs and sizes the drive reports shape the folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/package_folder.h"
#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

// Most tests edit the JSON description of the demonstration host, build the simulated host from
// it, run qpxcli in a work folder and compare the unpacked files, the log and the traced commands
// with that state. SetMember and EditVmhba1 make the edits, MakePackage runs and unpacks, and
// Package carries the outcome to the checks. The host must be built before the work folder, which
// takes it as an argument. Multi-byte values are decoded from the raw files with Le, and commands
// from their traced bytes with Cdw10.
const char* kFolder = "QV8M60P21100418";

// A file that cannot be opened gives an empty string, the same as an empty file, so absence has to
// be tested with Has.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads nBytes (at most 8) little-endian by starting at the highest byte: 31h 1Fh gives 1Fh, then
// 1F31h. The cast stops bytes from 80h up being sign-extended, and at() throws when the file is
// too short.
uint64_t Le(const std::string& s, size_t at, int nBytes) {
  uint64_t v = 0;
  for (int i = nBytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s.at(at + i));
  return v;
}

// Changes the nvme0 entry (vmhba1) of the demonstration host.
std::function<void(cJSON*)> EditVmhba1(const std::function<void(cJSON*)>& change) {
  // The change is captured by value because the edit runs later, when the host is built, and
  // SetMember's lambda is gone by then.
  return [change](cJSON* pRoot) {
    for (cJSON* d = cJSON_GetObjectItemCaseSensitive(pRoot, "drives")->child; d; d = d->next)
      if (std::string(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) == "nvme0") change(d);
  };
}

// Gives the drive's member strKey the parsed value strJson, or only removes the member when
// strJson is empty.
std::function<void(cJSON*)> SetMember(const char* strKey, const char* strJson) {
  const std::string key = strKey, json = strJson;
  return EditVmhba1([key, json](cJSON* d) {
    // The old member goes first because cJSON appends without looking for the same key, which
    // would leave two members of one name.
    cJSON_DeleteItemFromObjectCaseSensitive(d, key.c_str());
    if (!json.empty()) cJSON_AddItemToObject(d, key.c_str(), cJSON_Parse(json.c_str()));
  });
}

// One package of vmhba1 made and unpacked in the work folder.
struct Package {
  e2e::RunResult run;
  fs::path ctrl;
  std::string log;
  bool Has(const std::string& name) const { return fs::exists(ctrl / name); }
  std::string File(const std::string& name) const { return ReadAll(ctrl / name); }
};

// The extra arguments follow the fixed ones, so a test can add a level without repeating the drive
// and archive names.
Package MakePackage(const simtest::SimHost& host, const e2e::WorkFolder& work,
                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"-P", "dd", "-n", "vmhba1"};
  args.insert(args.end(), extra.begin(), extra.end());
  Package p;
  p.run = e2e::RunQpxcli(args);
  // The archive is unpacked into the current directory while the files are read below work.Path(),
  // so the two must be the same folder. EXPECT is used because a fatal gtest assertion needs a
  // function returning void.
  EXPECT_EQ(system(("tar -xf '" + (work.Path() / "dd.tar").string() + "'").c_str()), 0);
  p.ctrl = work.Path() / kFolder / "Controller";
  p.log = ReadAll(host.MappedPath("/scratch/log/qpxcli.log"));
  return p;
}

// Takes command dword 10 from the traced hex text: it starts at command byte 40, and each byte is
// two digits, so at character 80. The text 0d020000 gives 0000020Dh, log 0Dh with 2 in the field
// above it.
uint32_t Cdw10(const sim::TRACE_RECORD& r) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<uint32_t>(std::strtoul(r.strBytes.substr((40 + i) * 2, 2).c_str(), nullptr, 16));
  return v;
}

TEST(NvmeDebugDataLogs, ControllerFilesHoldWhatTheDriveAnswers) {
  simtest::SimHost host("demo", EditVmhba1([](cJSON* d) {
    cJSON_AddNumberToObject(cJSON_GetObjectItemCaseSensitive(d, "smart"), "data_units_read", 12345);
  }));
  e2e::WorkFolder work(host);
  // Clears the trace so that the command counts further down cover this run alone.
  host.ClearTrace();
  const Package p = MakePackage(host, work);
  ASSERT_EQ(p.run.nExitStatus, 0) << p.run.strOut;

  const std::string identify = p.File("nvme_controller_identify_data.bin");
  ASSERT_EQ(identify.size(), 4096u);
  EXPECT_EQ(Le(identify, 0, 2), 0x1f31u);  // PCI vendor id
  EXPECT_EQ(p.File("identify_namespace_1_data.bin").size(), 4096u);

  // The SMART log with the identify's WCTEMP and CCTEMP in bytes 232-235.
  const std::string smart = p.File("smart_data.bin");
  ASSERT_EQ(smart.size(), 512u);
  // Temperatures in the log are in kelvin: 307 - 273 is the 34 Celsius of smartData.txt, and the
  // thresholds 343 and 353 are its 70 and 80.
  EXPECT_EQ(Le(smart, 1, 2), 307u);
  EXPECT_EQ(Le(smart, 32, 8), 12345u);
  EXPECT_EQ(Le(smart, 232, 2), 343u);
  EXPECT_EQ(Le(smart, 234, 2), 353u);
  // Each firmware slot holds 8 characters, and slot 1 starts at byte 8.
  EXPECT_EQ(p.File("firmware_slot_info_log.bin").substr(8, 8), "ERFM11.1");
  const std::string text = p.File("smartData.txt");
  // rfind with position 0 can match only at the start, so this is a prefix test that also fixes
  // the order of the first rows.
  EXPECT_EQ(text.rfind("Attribute,Data (dec),Data (hex),Units\n"
                       "Critical Warning,0,0x00,No critical warning indicated\n"
                       "Device Temperature,34,0x22,Celsius\n",
                       0),
            0u);
  for (const char* row : {"\nData Units Read,12345,0x3039,1000-512byte Sectors\n",
                          "\nPower on Hours Count,8760,0x2238,Hours\n", "\nWarning Temperature Threshold,70,0x46,Celsius\n",
                          "\nCritical Temperature Threshold,80,0x50,Celsius\n"})
    EXPECT_NE(text.find(row), std::string::npos) << row;

  EXPECT_EQ(p.File("error_information_log.bin"), std::string(64, '\0'));  // error count 0: the first entry
  // Both halves are zero-based counts: 1Fh stands for 32 submission and 32 completion queues.
  EXPECT_EQ(Le(p.File("nvme_feature_setting_num_queues.bin"), 0, 4), 0x001F001Fu);

  // Host-initiated telemetry, then controller-initiated, each a header and
  // two data blocks.
  const std::string telemetry = p.File("nvmetelemetrylog.bin");
  // Two logs of three 512-byte blocks make 3072 bytes, so the second log starts at 1536. The data
  // blocks of each begin with their number, 1 and then 2, which shows a block that was skipped or
  // read twice.
  ASSERT_EQ(telemetry.size(), 3072u);
  EXPECT_EQ(telemetry[0], 0x07);
  EXPECT_EQ(Le(telemetry, 512, 2), 1u);
  EXPECT_EQ(Le(telemetry, 1024, 2), 2u);
  EXPECT_EQ(telemetry[1536], 0x08);
  EXPECT_EQ(Le(telemetry, 2048, 2), 1u);
  EXPECT_EQ(Le(telemetry, 2560, 2), 2u);

  const std::string pel = p.File("persistent_event_log.bin");
  ASSERT_EQ(pel.size(), 4096u);
  EXPECT_EQ(pel[0], 0x0D);
  EXPECT_EQ(Le(pel, 8, 8), 4096u);
  // 0Dh + 4095 is 4108, which the cast reduces to 0Ch. Checking the last byte shows that the log
  // was read to its end.
  EXPECT_EQ(static_cast<uint8_t>(pel[4095]), static_cast<uint8_t>(0x0D + 4095));
  EXPECT_EQ(p.File("nvmelog_CA.bin").size(), 512u);

  // The whole file is compared, so a row for any failed command would break this check.
  EXPECT_EQ(p.File("debug_data_cmd_status_info.csv"),
            "serial_number, cmd_info, op_code, log_id, cmd_code, cmd_class, binary_file, parsed_outfile, "
            "status_msg, qpx_status\n");
  // A feature whose completion dword 0 is 0 leaves no file, a line in the
  // empty-log list and its warning.
  EXPECT_FALSE(p.Has("nvme_feature_setting_arbitration.bin"));
  EXPECT_NE(ReadAll(work.Path() / kFolder / "drive-info.txt")
                .find("Log file nvme_feature_setting_arbitration.bin is empty may contain all 0x00 or 0xFF's\n"),
            std::string::npos);
  EXPECT_NE(p.log.find("WARNING: GetAndDumpFeatureSettingNVME: Dump NVMEGetFeatures failed for FeatureID : 1 for "
                       "drive : vmhba1"),
            std::string::npos);

  // Log 0Dh: release, establish, read, release; the error log: one entry.
  std::vector<uint32_t> pelFields;
  int nErrorLogReads = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    // Dword 10 holds a log identifier only in Get Log Page, opcode 02h, so other commands are
    // passed over.
    if (r.nOpcode != 0x02) continue;
    if ((Cdw10(r) & 0xFF) == 0x0D) pelFields.push_back((Cdw10(r) >> 8) & 0x0F);
    if ((Cdw10(r) & 0xFF) == 0x01) {
      ++nErrorLogReads;
      EXPECT_EQ(r.ullLength, 64u);
    }
  }
  EXPECT_EQ(pelFields, (std::vector<uint32_t>{2, 1, 0, 2}));
  EXPECT_EQ(nErrorLogReads, 1);
  const std::string state = ReadAll(fs::path(host.Folder()) / "host.json");
  // The tab after the colon is how cJSON's formatted print writes a member; the search text has to
  // keep it.
  EXPECT_EQ(state.find("\"context\":\ttrue"), std::string::npos);  // released again
}

TEST(NvmeDebugDataLogs, DriveStateShapesTheControllerFolder) {
  // An empty strCsvRows demands that there are no rows, while an empty strLog demands nothing,
  // since an empty text is found in any log.
  struct Case {
    const char* strName;
    std::function<void(cJSON*)> edit;
    std::map<std::string, size_t> present;  // file and size
    std::vector<std::string> absent;
    std::string strCsvRows;                 // rows after the header
    std::string strLog;                     // a line of the log
  };
  // Stops before the last column so that both persistent event log cases can add their own status.
  const std::string kPelRow = "QV8M60P21100418,NVME_PERSISTENT_EVENT_LOG,0x02,0x0D,0x0000,0x0000,"
                              "persistent_event_log.bin,,Failed,";
  // Five error entries of 64 bytes make 320, while 1000 are cut to 64 entries, 4096 bytes.
  // Telemetry without data leaves two 512-byte headers. The sub values are log identifiers in
  // decimal, 202 being CAh. A failed CAh log gives only a warning, the other failures a row as
  // well. Without the firmware slot log smartData.txt is missing too, though smart_data.bin stays.
  // The length 4294967296 is 2 to the power 32, one more than 32 bits can hold.
  const Case cases[] = {
      {"only namespace 2", SetMember("namespaces", R"([{"id": 2, "blocks": 1000000, "lbaf": 0}])"),
       {{"identify_namespace_2_data.bin", 4096}, {"nvme_feature_setting_lba_range_namespace_2.bin", 4096}},
       {"identify_namespace_1_data.bin", "nvme_feature_setting_lba_range_namespace_1.bin"}, "", ""},
      {"no namespaces", SetMember("namespaces", "[]"),
       {},
       {"identify_namespace_1_data.bin", "nvme_feature_setting_lba_range_namespace_1.bin"}, "", ""},
      {"error count 5",
       SetMember("nvme_error_log", R"([{"error_count": 5}, {"error_count": 4}, {"error_count": 3},
                                       {"error_count": 2}, {"error_count": 1}])"),
       {{"error_information_log.bin", 320}}, {}, "", ""},
      {"error count 1000", SetMember("nvme_error_log", R"([{"error_count": 1000}])"),
       {{"error_information_log.bin", 4096}}, {}, "", ""},
      {"telemetry without data", SetMember("telemetry", R"({"da1_blocks": 0})"),
       {{"nvmetelemetrylog.bin", 1024}}, {}, "", ""},
      {"log CAh fails", SetMember("faults", R"({"fail": [{"nvme_opcode": 2, "sub": 202}]})"),
       {{"smart_data.bin", 512}}, {"nvmelog_CA.bin"}, "",
       "WARNING: GetDebugData: Getting NVMe log page 0xCA failed for Drive : vmhba1"},
      {"error log fails", SetMember("faults", R"({"fail": [{"nvme_opcode": 2, "sub": 1}]})"),
       {}, {"error_information_log.bin"},
       "QV8M60P21100418,NVME_ERROR_LOG,0x02,0x01,0x0000,0x0000,error_information_log.bin,,Failed,47\n",
       "WARNING: GetDebugData: Getting error information log failed for Drive : vmhba1"},
      {"firmware slot log fails", SetMember("faults", R"({"fail": [{"nvme_opcode": 2, "sub": 3}]})"),
       {{"smart_data.bin", 512}}, {"firmware_slot_info_log.bin", "smartData.txt"},
       "QV8M60P21100418,NVME_FW_SLOT_INFO_LOG,0x02,0x03,0x0000,0x0000,firmware_slot_info_log.bin,,Failed,47\n",
       "WARNING: GetDebugData: Getting SMART Attributes failed for Drive : vmhba1"},
      {"persistent event log of 4 GiB", SetMember("pel", R"({"length": 4294967296})"),
       {}, {"persistent_event_log.bin"}, kPelRow + "16\n",
       "ERROR: GetPersistentEventLogNVME: Persistent event log length 4294967296 of vmhba1 is above the limit"},
      {"no persistent event log", SetMember("pel", ""),
       {}, {"persistent_event_log.bin"}, kPelRow + "51\n",
       "WARNING: GetDebugData: Getting NVMe Persistent Event Log information failed for Drive : vmhba1"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host("demo", c.edit);
    e2e::WorkFolder work(host);
    const Package p = MakePackage(host, work);
    // A log that fails does not fail the run: the exit status stays 0 in every case.
    EXPECT_EQ(p.run.nExitStatus, 0) << c.strName << p.run.strOut;
    // The expected sizes are above zero, so a missing file, read as empty, fails here too.
    for (const auto& f : c.present) EXPECT_EQ(p.File(f.first).size(), f.second) << c.strName << " " << f.first;
    for (const std::string& f : c.absent) EXPECT_FALSE(p.Has(f)) << c.strName << " " << f;
    const std::string csv = p.File("debug_data_cmd_status_info.csv");
    // Rows are compared exactly from the second line on, so an extra row fails as well as a
    // missing one.
    EXPECT_EQ(csv.substr(csv.find('\n') + 1), c.strCsvRows) << c.strName;
    EXPECT_NE(p.log.find(c.strLog), std::string::npos) << c.strName;
  }
}

TEST(NvmeDebugDataLogs, TelemetryLevelHoldsOnlyTheTelemetryLogs) {
  simtest::SimHost host;
  e2e::WorkFolder work(host);
  const Package p = MakePackage(host, work, {"-l", "telemetry"});
  EXPECT_EQ(p.run.nExitStatus, 0) << p.run.strOut;
  // The full member list is compared, so a drive-info.txt or a status table at this level would
  // fail.
  EXPECT_EQ(work.Members("dd.tar"), e2e::Under(kFolder, {"Controller/", "Controller/nvmetelemetrylog.bin"}));
  EXPECT_EQ(p.File("nvmetelemetrylog.bin").size(), 3072u);
}

}  // namespace
