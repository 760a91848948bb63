// One destructive operation at a time on an NVMe drive: while one run holds
// a drive for a firmware update, an erase or a namespace change, a second
// run that starts one is refused with 33 before it sends anything, and a
// listing of the drive still works.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/json_util.h"
#include "sim_fixture.h"

namespace {

constexpr int kBusy = 33;
// Commands that change the drive: Firmware Commit 10h, Firmware Image
// Download 11h, Namespace Management 0Dh, Namespace Attachment 15h, Format
// NVM 80h, Sanitize 84h.
constexpr int kChangingOpcodes[] = {0x10, 0x11, 0x0D, 0x15, 0x80, 0x84};

cJSON* Drive(cJSON* root, const char* strId) {
  cJSON* d = nullptr;
  cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
    if (sim::JsonText(d, "id") == strId) return d;
  }
  return nullptr;
}

// nvme0 (vmhba1) offline, offering every sanitize action, with an image to
// take; nvme1 (vmhba2) with free space for a new namespace.
void Prepare(cJSON* root) {
  cJSON* nvme0 = Drive(root, "nvme0");
  sim::JsonSet(nvme0, "online", cJSON_CreateBool(false));
  sim::JsonSet(nvme0, "sanicap", cJSON_CreateNumber(7));
  sim::JsonSet(nvme0, "microcode", cJSON_Parse(R"({"size": 65536, "firmware": "ERFM12.0"})"));
  cJSON* nvme1 = Drive(root, "nvme1");
  sim::JsonSet(cJSON_GetArrayItem(cJSON_GetObjectItem(nvme1, "namespaces"), 0), "blocks",
               cJSON_CreateNumber(1000000000));
}

std::string WriteImage(const simtest::SimHost& host) {
  const std::string path = host.Folder() + "/fw.bin";
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < 65536; ++i) out.put(static_cast<char>(i * 7 + 3));
  return path;
}

int CountChanging(const simtest::SimHost& host) {
  int n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    for (int nOpcode : kChangingOpcodes) n += r.nOpcode == nOpcode ? 1 : 0;
  return n;
}

// Holds a lock file of the host from the test process, as another run
// holding it would.
class HeldLock {
 public:
  HeldLock(const simtest::SimHost& host, const char* strHostPath) {
    m_fd = open(host.MappedPath(strHostPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    m_bHeld = m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Held() const { return m_bHeld; }

 private:
  int m_fd = -1;
  bool m_bHeld = false;
};

TEST(NvmeOperationLock, EveryChangeIsRefusedWhileAnotherRunHoldsTheDrive) {
  simtest::SimHost host("demo", Prepare);
  const std::string image = WriteImage(host);
  const struct Case {
    const char* strName;
    std::vector<std::string> args;
  } cases[] = {
      {"firmware update", {"-F", "-U", image, "-n", "vmhba1", "-r"}},
      {"sanitize", {"-X", "-B", "-n", "vmhba1", "-r"}},
      {"format", {"-N", "-f", "1", "-g", "4096", "-m", "0", "-n", "vmhba1", "-r"}},
      {"namespace delete", {"-N", "-d", "1", "-n", "vmhba1", "-r"}},
      {"namespace create", {"-N", "-c", "-b", "2000000", "-n", "vmhba2", "-r"}},
  };
  HeldLock vmhba1(host, "/tmp/.vmhba1.operation");
  HeldLock vmhba2(host, "/tmp/.vmhba2.operation");
  ASSERT_TRUE(vmhba1.Held() && vmhba2.Held());
  for (const Case& c : cases) {
    host.ClearTrace();
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    EXPECT_EQ(r.nExitStatus, kBusy) << c.strName << "\n" << r.strOut;
    EXPECT_EQ(CountChanging(host), 0) << c.strName;
  }
  const e2e::RunResult listing = e2e::RunQpxcli({"-L", "-n", "vmhba1"});
  EXPECT_EQ(listing.nExitStatus, 0) << listing.strOut;
}

// Two updates of vmhba1 at once. The first holds the drive from its download
// to the end of the P8M60's 70 s settling wait after the commit (0.7 s at
// this clock); the second, started after that commit, ends 33 without
// downloading anything, and the first completes.
TEST(NvmeOperationLock, SecondUpdateOfTheDriveEndsBusyAndTheFirstCompletes) {
  simtest::SimHost host("demo", [](cJSON* root) {
    Prepare(root);
    sim::JsonSet(root, "clock_scale", cJSON_CreateNumber(100));
  });
  const std::string image = WriteImage(host);
  host.ClearTrace();
  e2e::RunResult first;
  std::thread run([&] { first = e2e::RunQpxcli({"-F", "-U", image, "-n", "vmhba1", "-r"}); });
  bool bCommitted = false;
  for (int i = 0; i < 500 && !bCommitted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const sim::TRACE_RECORD& r : host.Trace("nvme")) bCommitted = bCommitted || r.nOpcode == 0x10;
  }
  ASSERT_TRUE(bCommitted);
  const e2e::RunResult second = e2e::RunQpxcli({"-F", "-U", image, "-n", "vmhba1", "-r"});
  const e2e::RunResult listing = e2e::RunQpxcli({"-L", "-n", "vmhba1"});
  run.join();
  EXPECT_EQ(second.nExitStatus, kBusy);
  EXPECT_EQ(listing.nExitStatus, 0) << listing.strOut;
  EXPECT_EQ(first.nExitStatus, 0);
  uint64_t ullDownloaded = 0;
  int nCommits = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    if (r.nOpcode == 0x11) ullDownloaded += r.ullLength;
    nCommits += r.nOpcode == 0x10 ? 1 : 0;
  }
  EXPECT_EQ(ullDownloaded, 65536u);
  EXPECT_EQ(nCommits, 1);
}

}  // namespace
