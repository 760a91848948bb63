// A debug-data collection ended by SIGINT or SIGTERM: the package folder the
// run made is removed, no archive is left, what was there before stays, and
// the run ends by the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

// One SATA drive whose log 25h is read twice, each copy written 3 s after
// its read: 6 s of the collection, 2 s at this clock.
const char kHost[] = R"({"clock_scale": 3, "drives": [{"id": "d", "type": "sata", "serial": "SER1",
    "model": "Quvera SSD H820DC 960GB", "firmware": "F1A0", "sectors": 937703088, "device": "t10.ATA_____DD",
    "features": {"smart_enabled": true}, "logs": {"0x25": {"pages": 2, "smart": false}}}]})";

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(DebugDataInterrupt, SignalRemovesWhatTheRunMadeOnly) {
  for (const int nSignal : {SIGINT, SIGTERM}) {
    simtest::SimHost host(kHost);
    const fs::path work = host.Folder() + "/work";
    // The user's own files, and a folder of the serial's name from before:
    // the run makes "SER1-1" beside it.
    fs::create_directories(work / "SER1");
    std::ofstream(work / "SER1" / "notes.txt") << "mine\n";
    std::ofstream(work / "keep.txt") << "mine\n";
    const std::set<std::string> before = Entries(work);

    const std::string path = e2e::QpxcliPath();
    const std::string archive = (work / "dd").string();
    std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>("-P"),
                               const_cast<char*>(archive.c_str()), const_cast<char*>("-n"),
                               const_cast<char*>("/vmfs/devices/disks/t10.ATA_____DD"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    fs::current_path(previous);

    bool bStarted = false;
    for (int i = 0; i < 500 && !bStarted; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      bStarted = fs::exists(work / "SER1-1" / "Controller");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, nSignal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(bStarted);
    ASSERT_TRUE(WIFSIGNALED(status)) << nSignal;
    EXPECT_EQ(WTERMSIG(status), nSignal);
    EXPECT_EQ(Entries(work), before) << nSignal;
    EXPECT_TRUE(fs::exists(work / "SER1" / "notes.txt"));
  }
}

}  // namespace
