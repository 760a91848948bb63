// Benchmark of the debug-data command: `qpxcli -P dd -n <drive>` on each of
// the maker's drives of a fresh demonstration host, on the modelled clock. For each run:
// exit status, modelled host time (whole run and collection), the drive
// commands of the collection, the peak memory of the qpxcli process, and
// per log of the collection (NVMe Get Log Page by log id, ATA SMART READ LOG
// and READ LOG EXT by log address, the SAS vendor dumps by opcode) the
// commands, the bytes read and the (log, offset) pairs read more than once.
// Targets (exit status 1 when missed): every run ends with 0; no (log,
// offset) read twice except the streamed logs (F6h-FFh, read piece after
// piece at offset 0, drained first on the partner's drives), the persistent
// event log (its context is released, established and read) and GPL log 25h
// (two copies); peak memory (of the whole process) below the package's
// largest file plus 16 MiB.
//
//     build/main/bench_debug_data
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

namespace {

const char* const kDrives[] = {
    "vmhba1",
    "vmhba2",
    "/vmfs/devices/disks/naa.5e83a97300045b20",
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____",
    "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______",
};

// Runs qpxcli in strDir with its output discarded; exit status and peak
// resident memory in KiB.
bool RunMeasured(const std::string& strDir, const std::vector<std::string>& args, int* pnExit, long* plMaxRssKiB) {
  const std::string path = e2e::QpxcliPath();
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(strDir);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  std::filesystem::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  *pnExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  *plMaxRssKiB = usage.ru_maxrss;
  return true;
}

uint32_t Dword(const sim::TRACE_RECORD& r, int n) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<uint32_t>(std::strtoul(r.strBytes.substr((n * 4 + i) * 2, 2).c_str(), nullptr, 16));
  return v;
}

// The largest member of a tar archive (ustar headers: name at 0, size in
// octal at 124, 512-byte blocks).
unsigned long long LargestMember(const std::string& strArchive) {
  std::ifstream in(strArchive, std::ios::binary);
  unsigned long long ullLargest = 0;
  char header[512];
  while (in.read(header, sizeof header) && header[0] != '\0') {
    const unsigned long long ullSize = std::strtoull(std::string(header + 124, 12).c_str(), nullptr, 8);
    if (ullSize > ullLargest) ullLargest = ullSize;
    in.seekg(static_cast<std::streamoff>((ullSize + 511) / 512 * 512), std::ios::cur);
  }
  return ullLargest;
}

// A log of the trace: its name and the offset it reads at; false for a
// command that reads no log.
bool LogOf(const sim::TRACE_RECORD& r, std::string* pstrName, unsigned long long* pullOffset, bool* pbRepeatsAllowed) {
  char strName[32];
  if (r.strKind == "nvme" && r.nOpcode == 0x02) {
    const int nLog = static_cast<int>(Dword(r, 10) & 0xFF);
    snprintf(strName, sizeof strName, "log %02Xh", nLog);
    *pullOffset = static_cast<unsigned long long>(Dword(r, 13)) << 32 | Dword(r, 12);
    *pbRepeatsAllowed = nLog >= 0xF6 || nLog == 0x0D;
  } else if (r.strKind == "ata" && r.strTaskFile.size() == 14) {
    // Task file: features, count, LBA low, mid, high, device, command.
    const std::string strCommand = r.strTaskFile.substr(12, 2), strLow = r.strTaskFile.substr(4, 2);
    if (strCommand == "2f") {
      snprintf(strName, sizeof strName, "GPL log %sh", strLow.c_str());
    } else if (strCommand == "b0" && r.strTaskFile.compare(0, 2, "d5") == 0) {
      snprintf(strName, sizeof strName, "SMART log %sh", strLow.c_str());
    } else {
      return false;
    }
    *pullOffset = std::strtoull(r.strTaskFile.substr(6, 2).c_str(), nullptr, 16);
    *pbRepeatsAllowed = strCommand == "2f" && strLow == "25";
  } else if (r.strKind == "scsi" && (r.nOpcode == 0xE6 || r.nOpcode == 0xF7)) {
    snprintf(strName, sizeof strName, "SCSI %02Xh", r.nOpcode);
    // Bytes 3-6 hold the chunk's offset (E6h: 3-5, F7h: 4-6).
    *pullOffset = std::strtoull(r.strBytes.substr(6, 8).c_str(), nullptr, 16);
    *pbRepeatsAllowed = false;
  } else {
    return false;
  }
  *pstrName = strName;
  return true;
}

struct LOG_FIGURES {
  size_t nCommands = 0;
  unsigned long long ullBytes = 0;
  size_t nRepeats = 0;
  bool bRepeatsAllowed = false;
};

bool Bench(const char* strDrive) {
  simtest::SimHost host;
  const std::string work = host.Folder() + "/work";
  std::filesystem::create_directories(work);
  int nExit = -1;
  long lMaxRss = 0;
  if (!RunMeasured(work, {"-P", "dd", "-n", strDrive}, &nExit, &lMaxRss)) {
    printf("%s: cannot run qpxcli\n", strDrive);
    return false;
  }
  const sim::MODELLED_COUNTERS counters = sim::ReadModelledCounters();
  std::map<std::string, LOG_FIGURES> logs;
  std::map<std::pair<std::string, unsigned long long>, int> reads;
  size_t nDriveCommands = 0;
  unsigned long long ullCollectionUs = 0;
  // The collection starts with the host facts ("uname -a"); the drive table
  // was filled before it.
  bool bCollecting = false;
  for (const sim::TRACE_RECORD& r : host.Trace()) {
    if (r.strKind == "program" && r.argv == std::vector<std::string>{"uname", "-a"}) bCollecting = true;
    if (!bCollecting) continue;
    ullCollectionUs += r.ullCostUs;
    if (r.strKind == "program" || r.strKind == "mgmt") continue;
    ++nDriveCommands;
    std::string strLog;
    unsigned long long ullOffset = 0;
    bool bRepeatsAllowed = false;
    if (!LogOf(r, &strLog, &ullOffset, &bRepeatsAllowed)) continue;
    LOG_FIGURES& f = logs[strLog];
    f.bRepeatsAllowed = bRepeatsAllowed;
    ++f.nCommands;
    f.ullBytes += r.ullLength;
    if (++reads[{strLog, ullOffset}] > 1) ++f.nRepeats;
  }
  printf("%s\n  exit %d, modelled %.3f s (collection %.3f s), collection drive commands %zu, peak memory %ld KiB\n",
         strDrive, nExit, counters.ullModelledUs / 1e6, ullCollectionUs / 1e6, nDriveCommands, lMaxRss);
  bool bOk = nExit == 0;
  for (const auto& l : logs) {
    printf("  %s: %zu commands, %llu bytes, %zu repeated reads%s\n", l.first.c_str(), l.second.nCommands,
           l.second.ullBytes, l.second.nRepeats, l.second.bRepeatsAllowed && l.second.nRepeats ? " (allowed)" : "");
    if (!l.second.bRepeatsAllowed && l.second.nRepeats) bOk = false;
  }
  // The largest log is the largest file of the package.
  const unsigned long long ullLargest = LargestMember(work + "/dd.tar");
  const long lLimitKiB = static_cast<long>((ullLargest >> 10) + (16 << 10));
  printf("  largest file %llu bytes; memory target: below %ld KiB\n", ullLargest, lLimitKiB);
  return bOk && lMaxRss < lLimitKiB;
}

}  // namespace

int main() {
  bool bOk = true;
  for (const char* strDrive : kDrives) bOk &= Bench(strDrive);
  printf(bOk ? "targets met\n" : "TARGETS MISSED\n");
  return bOk ? 0 : 1;
}
