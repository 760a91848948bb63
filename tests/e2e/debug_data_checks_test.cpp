// The checks of the debug-data command end to end: the temperature events of
// a simulated P1X80 drive's workload log (-c), the drive check of existing
// packages (-o without -n: one package, a folder of them), and -o after a
// collection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "debug_package_fixture.h"
#include "e2e/package_folder.h"
#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

// A P1X80 drive (maker's identifiers 1F31h:5410h) on vmhba5; wctemp and
// cctemp 343 K and 353 K (70 C, 80 C) unless edited.
void AddP1X80(cJSON* root, const std::vector<int>& temps, int nEntries = -1) {
  cJSON* drive = cJSON_Parse(R"({"id": "p1x80", "type": "nvme", "model": "QVFDNB41T9TNL-01",
      "serial": "PX80001", "firmware": "EDA10101", "adapter": "vmhba5",
      "pci": {"address": "0000:05:00.0", "vendor": "0x1f31", "device": "0x5410", "class": "0x010802"},
      "namespaces": [{"id": 1, "blocks": 1000000}], "workload_log": {}})");
  cJSON* log = cJSON_GetObjectItem(drive, "workload_log");
  cJSON* list = cJSON_AddArrayToObject(log, "max_temps");
  for (int t : temps) cJSON_AddItemToArray(list, cJSON_CreateNumber(t));
  // A negative nEntries leaves the member out. A given count may exceed the listed temperatures:
  // one case declares 5000 entries with a single temperature, to make the log longer than a pull.
  if (nEntries >= 0) cJSON_AddNumberToObject(log, "entries", nEntries);
  // From here the root tree owns the drive and frees it, so it must not be deleted separately.
  cJSON_AddItemToArray(cJSON_GetObjectItem(root, "drives"), drive);
}

// Returns a pointer into the tree, still owned by root, or null when no drive has the id. Each
// drive passed on the way must have an "id" string, as it is read unchecked.
cJSON* Drive(cJSON* root, const char* strId) {
  cJSON* d = nullptr;
  cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
    if (std::string(cJSON_GetObjectItem(d, "id")->valuestring) == strId) return d;
  }
  return nullptr;
}

// Bytes of log C5h the run read, from the Get Log Page commands traced.
uint64_t WorkloadBytesRead(const simtest::SimHost& host) {
  uint64_t ullBytes = 0;
  // strBytes holds the command as hexadecimal text, two digits a byte, so position 80 is byte 40,
  // the low byte of command dword 10, where Get Log Page carries the log identifier. The length is
  // tested first because compare throws when its start lies past the end.
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    if (r.strDrive == "p1x80" && r.nOpcode == 0x02 && r.strBytes.size() >= 82 &&
        r.strBytes.compare(80, 2, "c5") == 0)
      ullBytes += r.ullLength;
  return ullBytes;
}

TEST(TemperatureCheck, CountsWorkloadRecordsAtTheThresholds) {
  // The expected sizes follow from 8 bytes plus 256 for each record: 4097 records make 1,048,840
  // bytes, 264 more than 1 MiB. The record at index 4095 would end at 1,048,584, 8 bytes too far,
  // so its 99 C is seen only with the larger pull.
  std::vector<int> hot(4097, 30);  // 4,095 records fit a 1 MiB pull
  hot[4095] = 99;
  // In "critical", 85 and 90 reach 80 C, hence 2 times, and no warning count is reported. In
  // "warning only", 75, 72 and 79 reach 70 C, hence 3. With 5000 entries the log has 8 + 5000 *
  // 256 = 1,280,008 bytes, of which 231,432 remain unread.
  const struct {
    const char* strCase;
    std::vector<int> temps;
    int nEntries;
    // Passed as the value of -P, which with -c sets the amount to read instead of naming an
    // archive. Among these values just 0x200000 changes that amount; the others end in a read of
    // 1,048,576 bytes.
    const char* strPull;
    bool bNoCriticalThreshold;
    std::string strExpected;
  } cases[] = {
      {"critical", {40, 75, 72, 85, 90, 30}, -1, "0", false,
       "Critical Temp.Threshold (80 C) reached 2 times, maximum temperature was: 90 Celsius\n"},
      {"warning only", {40, 75, 72, 79}, -1, "0", false,
       "Warning Temp.Threshold (70 C) reached 3 times, maximum temperature was: 79 Celsius\n"},
      {"no event, more data than read", {40}, 5000, "1000000", false,
       "No event of temperature reaching Critical/Warning thresholds"
       "There is 231432 bytes of more data than what is read (1048576), please re-run with:\n"
       "\tqpxcli -P 1280008 -c -n /dev/nvmeX\n"},
      {"a record beyond the pull is not read", hot, -1, "20000000", false,
       "No event of temperature reaching Critical/Warning thresholds"
       "There is 264 bytes of more data than what is read (1048576), please re-run with:\n"
       "\tqpxcli -P 1048840 -c -n /dev/nvmeX\n"},
      {"a larger pull reads it", hot, -1, "0x200000", false,
       "Critical Temp.Threshold (80 C) reached 1 times, maximum temperature was: 99 Celsius\n"},
      {"critical threshold 0: every record", {10, 20}, -1, "0", true,
       "Critical Temp.Threshold (0 C) reached 2 times, maximum temperature was: 20 Celsius\n"},
  };
  for (const auto& c : cases) {
    simtest::SimHost host("demo", [&c](cJSON* root) {
      AddP1X80(root, c.temps, c.nEntries);
      // AddP1X80 must run first, or there is no drive to edit. A cctemp of 0 is reported as 0 C,
      // not converted from kelvin to -273, so the records of 10 C and 20 C both count as critical.
      if (c.bNoCriticalThreshold) cJSON_AddNumberToObject(Drive(root, "p1x80"), "cctemp", 0);
    });
    const e2e::RunResult r = e2e::RunQpxcli({"-P", c.strPull, "-c", "-n", "vmhba5"});
    EXPECT_EQ(r.nExitStatus, 0) << c.strCase << r.strOut;
    const std::string strChecking = std::string("\nChecking for Critical(") + (c.bNoCriticalThreshold ? "0" : "80") +
                                    " C) and Warning(70 C) temperature threshold events\n";
    // Heading, result and status block are searched as one string, so nothing may appear between
    // them.
    EXPECT_NE(r.strOut.find(strChecking + c.strExpected + "\nCMD_STATUS   : Success \nSTATUS_CODE  : 0 \n"),
              std::string::npos)
        << c.strCase << "\n" << r.strOut;
    EXPECT_EQ(WorkloadBytesRead(host), std::string(c.strPull) == "0x200000" ? 2097152u : 1048576u) << c.strCase;
  }
}

TEST(TemperatureCheck, OtherDrivesAndFailedReads) {
  simtest::SimHost host("demo", [](cJSON* root) {
    AddP1X80(root, {90});
    // Fails just the read of log C5h on this drive, with generic status 06h, Internal Error. Its
    // record of 90 C would otherwise have given a critical event.
    cJSON_AddItemToObject(Drive(root, "p1x80"), "faults",
                          cJSON_Parse(R"({"fail": [{"nvme_opcode": 2, "sub": "0xC5", "sct": 0, "sc": 6}]})"));
  });
  e2e::RunResult r = e2e::RunQpxcli({"-P", "0", "-c", "-n", "vmhba1"});
  EXPECT_EQ(r.nExitStatus, 18) << r.strOut;
  EXPECT_NE(r.strOut.find("This command is not supported for the drive\n"), std::string::npos) << r.strOut;
  EXPECT_EQ(r.strOut.find("CMD_STATUS"), std::string::npos) << r.strOut;
  r = e2e::RunQpxcli({"-P", "0", "-c", "-n", "vmhba5"});
  EXPECT_NE(r.nExitStatus, 0) << r.strOut;
  // The heading is printed before the log is read, so the failure message follows it directly.
  EXPECT_NE(r.strOut.find("temperature threshold events\nFailed to read temperature event log of the drive\n"
                          "CMD_STATUS"),
            std::string::npos)
      << r.strOut;
}

// A tar package <serial>/Controller/gplog_A0.bin made in the work folder.
void MakePackage(const fs::path& dir, const std::string& strArchive, const std::string& strSerial,
                 const std::string& log) {
  const fs::path tree = dir / ("tree-" + strSerial);
  fs::create_directories(tree / strSerial / "Controller");
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // tar reads it.
  std::ofstream(tree / strSerial / "Controller" / "gplog_A0.bin", std::ios::binary) << log;
  // -C makes tar start in the tree, so member names begin with the serial and not with the path of
  // the work folder.
  const std::string cmd = "tar -cf '" + (dir / strArchive).string() + "' -C '" + tree.string() + "' " + strSerial;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The tree must go, because the folder check also looks at what lies beside the archives.
  fs::remove_all(tree);
}

TEST(PackageDriveCheck, ChecksOnePackageOrEveryFileOfAFolder) {
  simtest::SimHost host;
  e2e::WorkFolder work(host);
  fs::create_directories(work.Path() / "pk");
  // SNA has 0x103 in records 3 and 4 where SNB has 0x1, and only SNA is reported with an issue.
  MakePackage(work.Path() / "pk", "a.tar", "SNA",
              ddtest::LogBytes({{1, 0x1, 0}, {2, 0x1, 0}, {3, 0x103, 8}, {4, 0x103, 0}}));
  MakePackage(work.Path() / "pk", "b.tar", "SNB",
              ddtest::LogBytes({{1, 0x1, 0}, {2, 0x1, 0}, {3, 0x1, 0}, {4, 0x1, 0}}));
  std::ofstream(work.Path() / "pk" / "notes.txt") << "no package";

  e2e::RunResult r = e2e::RunQpxcli({"-P", "pk/a.tar", "-o"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find("\nDrive SNA: Issue(s) found!\n\nEvent Type          Event Description\n"
                          "----------          -----------------\nFW                  Write Protect\n"),
            std::string::npos)
      << r.strOut;
  EXPECT_EQ(r.strOut.find("CMD_STATUS"), std::string::npos) << r.strOut;

  r = e2e::RunQpxcli({"-P", "pk", "-o"});
  // notes.txt is reported as unreadable, yet the folder check still ends with success; a single
  // name that cannot be read ends non-zero.
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find("\nDrive SNA: Issue(s) found!"), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("\nDrive SNB: No issues found.\n"), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("\n\nFailed to get data from debug package pk/notes.txt\n\n"), std::string::npos);
  EXPECT_NE(r.strOut.find("Successfully performed drive check.\nCMD_STATUS   : Success"), std::string::npos);
  EXPECT_EQ(work.Entries(), std::set<std::string>{"pk"});

  // A name that is neither a package nor a folder is a failure, not a check.
  r = e2e::RunQpxcli({"-P", "pk/missing.tar", "-o"});
  EXPECT_NE(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find("Failed to get data from debug package pk/missing.tar"), std::string::npos) << r.strOut;
  EXPECT_EQ(work.Entries(), std::set<std::string>{"pk"});
}

TEST(PackageDriveCheck, ACollectionWithOTellsWhenTheDriveHasNoCheck) {
  simtest::SimHost host;
  e2e::WorkFolder work(host);
  const e2e::RunResult r = e2e::RunQpxcli({"-P", "dd", "-o", "-n", "vmhba1"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find("\nTar file is created on the specified location\n"
                          "Skipping OSV check as drive is not supported by the feature.\n"
                          "Debug data has been retrieved successfully"),
            std::string::npos)
      << r.strOut;
  EXPECT_EQ(work.Entries(), std::set<std::string>{"dd.tar"});
}

}  // namespace
