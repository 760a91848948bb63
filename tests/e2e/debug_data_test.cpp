// The debug-data command (-P) end to end: package members by level, the
// refused zip name, telemetry of a drive without it, and serial numbers that
// must not steer the package folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/package_folder.h"
#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

using e2e::Under;
using e2e::WorkFolder;

// Runs the tool with -P on a simulated host, in a work folder of its own, and checks exit status,
// console text and what is left in that folder. A successful run leaves only the tar file, whose
// members all lie in one folder named after the drive's serial number; a refused one leaves
// nothing. The exception is an archive that cannot be made, where the collected folder stays
// behind. Each case of a table gets a new SimHost and WorkFolder, so files of one case cannot
// satisfy or disturb the next.
const std::string kSas = "/vmfs/devices/disks/naa.5e83a97300045b20";

// The Controller folder of the demonstration host's vmhba1.
const std::vector<std::string> kNvmeController = {
    "Controller/",
    "Controller/debug_data_cmd_status_info.csv",
    "Controller/nvme_controller_identify_data.bin",
    "Controller/identify_namespace_1_data.bin",
    "Controller/smart_data.bin",
    "Controller/firmware_slot_info_log.bin",
    "Controller/smartData.txt",
    "Controller/error_information_log.bin",
    "Controller/nvme_feature_setting_temp_threshold.bin",
    "Controller/nvme_feature_setting_volatile_write_cache.bin",
    "Controller/nvme_feature_setting_num_queues.bin",
    "Controller/nvme_feature_setting_lba_range_namespace_1.bin",
    "Controller/nvmetelemetrylog.bin",
    "Controller/persistent_event_log.bin",
    "Controller/nvmelog_CA.bin",
};

// Takes a by value, so the shared controller list is copied from and never changed.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The "os" level gives the host part and "ctrl" the drive part; the timestamp file is in both.
// Without -l the package holds both parts and also OS/pci_device_list.txt, which the "os" level
// alone does not have.
TEST(DebugData, PackageMembersFollowTheLevel) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> members;
  } cases[] = {
      {{"-P", "dd", "-n", "vmhba1", "-l", "os"},
       {"timestamp_info.txt", "OS/", "OS/os_config.txt", "OS/qpxapiLogFile.txt"}},
      {{"-P", "dd", "-n", "vmhba1", "-l", "ctrl"}, Join({"timestamp_info.txt", "drive-info.txt"}, kNvmeController)},
      {{"-P", "dd", "-n", "vmhba1"},
       Join({"timestamp_info.txt", "drive-info.txt", "OS/", "OS/os_config.txt", "OS/qpxapiLogFile.txt",
             "OS/pci_device_list.txt"},
            kNvmeController)},
  };
  for (const Case& c : cases) {
    simtest::SimHost host;
    WorkFolder work(host);
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
    EXPECT_NE(r.strOut.find("Collecting debug data"), std::string::npos);
    EXPECT_NE(r.strOut.find("\nTar file is created on the specified location"), std::string::npos);
    EXPECT_NE(r.strOut.find("\nDebug data has been retrieved successfully\n"), std::string::npos);
    EXPECT_EQ(work.Entries(), std::set<std::string>{"dd.tar"});  // the folder is gone
    // The names are compared as a full set, so an extra member fails the test just as a missing
    // one does.
    EXPECT_EQ(work.Members("dd.tar"), Under("QV8M60P21100418", c.members));
  }
}

TEST(DebugData, HostPartHoldsTheTimestampAndHostFacts) {
  simtest::SimHost host;
  WorkFolder work(host);
  // This name already ends in .tar and is used as it is, whereas "dd" in the other tests becomes
  // dd.tar.
  ASSERT_EQ(e2e::RunQpxcli({"-P", "out.tar", "-n", "vmhba1", "-l", "os"}).nExitStatus, 0);
  ASSERT_EQ(system("tar -xf out.tar"), 0);
  FILE* fp = fopen("QV8M60P21100418/timestamp_info.txt", "r");
  // Must be an ASSERT: fgets on a null stream would crash the whole test program.
  ASSERT_NE(fp, nullptr);
  std::vector<std::string> keys;
  char line[256];
  while (fgets(line, sizeof(line), fp)) keys.push_back(std::string(line).substr(0, std::string(line).find(':')));
  fclose(fp);
  // The values differ between runs and builds, so only the part before the first colon is
  // compared, with the number and order of the lines.
  EXPECT_EQ(keys, (std::vector<std::string>{"OS", "Driver Version", "API Version", "Decoder Version",
                                            "Timestamp (UTC)", "Package Version"}));
  fp = fopen("QV8M60P21100418/OS/os_config.txt", "r");
  ASSERT_NE(fp, nullptr);
  std::string text;
  while (fgets(line, sizeof(line), fp)) text += line;
  fclose(fp);
  // at moves behind each heading found, so the four sections must come in this order and not
  // merely be present.
  size_t at = 0;
  for (const char* title : {"SYSTEM INFORMATION", "VMWARE KERNEL MODULE INFORMATION",
                            "ESX SYSTEM MEMORY INFORMATION", "CPU INFORMATION"}) {
    const std::string head = std::string("\n\n\n\n") + title + "\n" + std::string(47, '-') + "\n";
    const size_t found = text.find(head, at);
    ASSERT_NE(found, std::string::npos) << title;
    at = found + head.size();
  }
  EXPECT_NE(text.find("ESXi"), std::string::npos);  // uname -a of the simulated host
  EXPECT_NE(text.find("   Physical Memory: 68645134336 Bytes\n"), std::string::npos);
  EXPECT_NE(text.find("CPU:3\n"), std::string::npos);
}

// Each refusal has its own exit status: 6 for the zip name and for a target folder that does not
// exist, 76 for telemetry asked of a drive that has none. In all of them the work folder must stay
// empty.
TEST(DebugData, RefusalsCreateNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
    int nExit;
  } cases[] = {
      {{"-P", "dd.zip", "-n", "vmhba1"},
       "Zip extension is not supported, Please try with Tar extension or without any extension", 6},
      {{"-P", "dd", "-n", kSas, "-l", "telemetry"}, "\nGetting the debug data is failed\n", 76},
      {{"-P", "missing/dd", "-n", "vmhba1"}, "\nGetting the debug data is failed\n", 6},
  };
  for (const Case& c : cases) {
    simtest::SimHost host;
    WorkFolder work(host);
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    EXPECT_EQ(r.nExitStatus, c.nExit) << c.args[1];
    EXPECT_NE(r.strOut.find(c.text), std::string::npos) << r.strOut;
    EXPECT_TRUE(work.Entries().empty()) << c.args[1];
  }
}

TEST(DebugData, ArchiveThatCannotBeMadeLeavesTheFolderAndSaysWhere) {
  simtest::SimHost host;
  WorkFolder work(host);
  // A tar that fails first on the PATH: the archive cannot be made.
  const std::string strBin = host.Folder() + "/bin";
  std::filesystem::create_directory(strBin);
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before it is made executable and run.
  std::ofstream(strBin + "/tar") << "#!/bin/sh\necho 'tar: cannot write' >&2\nexit 2\n";
  std::filesystem::permissions(strBin + "/tar", std::filesystem::perms::owner_all);
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string strPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (strBin + ":" + strPath).c_str(), 1);
  const e2e::RunResult r = e2e::RunQpxcli({"-P", "dd", "-n", "vmhba1", "-l", "os"});
  // Put back before the first check, so that nothing after the run, including later tests in this
  // process, finds the failing tar.
  setenv("PATH", strPath.c_str(), 1);
  EXPECT_EQ(r.nExitStatus, 30) << r.strOut;
  // The message must name the full path, since the folder is the only copy of the data once the
  // archive has failed.
  const std::string where =
      "\nCreating zip package failed, debug data is available at " + work.Path().string() + "/QV8M60P21100418";
  EXPECT_NE(r.strOut.find(where), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("\nGetting the debug data is failed\n"), std::string::npos) << r.strOut;
  // No partial archive and no folder it was made in.
  EXPECT_EQ(work.Entries(), (std::set<std::string>{"QV8M60P21100418"}));
  // What tar said goes into the log, not between the lines on the console.
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.strOut.find("tar:"), std::string::npos) << r.strOut;
  EXPECT_NE(ReadTextFile(host.MappedPath("/scratch/log/qpxcli.log")).find("WARNING: RunHostProgram: tar: cannot write"),
            std::string::npos);
  // The folder that was left must really hold the collected data, not just exist.
  EXPECT_TRUE(std::filesystem::exists(work.Path() / "QV8M60P21100418/OS/os_config.txt"));
}

TEST(DebugData, HostileSerialsNameOneFolderInside) {
  struct Case {
    std::string serial, folder;
  } cases[] = {// the drive record already holds "QV8M1" for this serial
               {"../QV8M/1", "QV8M1"}, {"-Ish", "Ish"}, {"   ", "NOSERIALDRIVE"}, {"a,b", "a_b"}};
  for (const Case& c : cases) {
    simtest::SimHost host("demo", [&](cJSON* pRoot) {
      cJSON* drives = cJSON_GetObjectItemCaseSensitive(pRoot, "drives");
      for (cJSON* d = drives->child; d; d = d->next)
        if (std::string(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) == "nvme0")
          cJSON_ReplaceItemInObjectCaseSensitive(d, "serial", cJSON_CreateString(c.serial.c_str()));
    });
    WorkFolder work(host);
    const e2e::RunResult r = e2e::RunQpxcli({"-P", "dd", "-n", "vmhba1", "-l", "os"});
    ASSERT_EQ(r.nExitStatus, 0) << c.serial << r.strOut;
    EXPECT_EQ(work.Entries(), std::set<std::string>{"dd.tar"});
    const std::set<std::string> members = work.Members("dd.tar");
    // Needed beside the all_of below, which would also be true for an empty member list.
    EXPECT_EQ(members.count(c.folder + "/"), 1u) << c.serial;
    EXPECT_TRUE(std::all_of(members.begin(), members.end(),
                            [&](const std::string& m) { return m.rfind(c.folder + "/", 0) == 0; }));
  }
}

}  // namespace
