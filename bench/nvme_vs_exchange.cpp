// Benchmark of the NVMe vendor-specific exchange on simulated drives, on the
// simulated clock (run 1000 times faster than real time): a 1 MiB answer in
// 65,524-byte segments, a drive that answers "in process" for ever, and a
// Tirnel-group drive that answers busy 61 times. For each: submissions,
// reads (with their lengths), modelled time (the modelled cost of the drive
// commands plus the pauses the exchange took), the scaled clock (which also
// runs during the host's own real work), status.
//
//     build/main/bench_nvme_vs_exchange
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/platform.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"
#include "vu/nvme_vs_exchange.h"

namespace {

struct Case {
  const char* strName;
  DRIVE_MODEL eModel;
  const char* strDevice;
  const char* strScript;
};

std::string HostJson(const Case& c) {
  return std::string(R"({"drives": [{"id": "vs", "type": "nvme", "adapter": "vmhba4", "model": "VS BENCH",
      "serial": "VSB1", "firmware": "VB01", "pci": {"vendor": "0x1f31", "device": ")") +
         c.strDevice + R"("}, "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}],
      "vendor_specific": {"script": )" + c.strScript + "}}]}";
}

void Run(const Case& c) {
  simtest::SimHost host(HostJson(c));
  DRIVE_INFO drive;
  memset(&drive, 0, sizeof drive);
  drive.eDriveType = NVME;
  drive.eModel = c.eModel;
  snprintf(drive.strDriveId, sizeof drive.strDriveId, "vmhba4");
  drive.nDriveIndex = 4;
  NVME_VS_CMD_REQ request;
  memset(&request, 0, sizeof request);
  request.usCmdClass = 4;
  request.usCmdCode = 0x0E;
  unsigned char* pAnswer = nullptr;
  int nSize = 0;
  const sim::MODELLED_COUNTERS before = sim::ReadModelledCounters();
  const uint64_t ullStartMs = PlatformMonotonicMs();
  const uint64_t ullSleptMs = sim::SleptMs();
  const int nStatus = ProcessVSCommandNVME(&drive, &request, &pAnswer, &nSize, nullptr);
  const uint64_t ullElapsedMs = PlatformMonotonicMs() - ullStartMs;
  const uint64_t ullPausedMs = sim::SleptMs() - ullSleptMs;
  const sim::MODELLED_COUNTERS after = sim::ReadModelledCounters();
  free(pAnswer);
  size_t nSubmissions = 0, nReads = 0;
  std::map<uint64_t, size_t> readLengths;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    if (r.nOpcode == 0xC1) ++nSubmissions;
    if (r.nOpcode == 0xC2) {
      ++nReads;
      ++readLengths[r.ullLength];
    }
  }
  printf("%s\n", c.strName);
  printf("  status %d, delivered %d bytes\n", nStatus, nSize);
  printf("  submissions %zu, reads %zu (", nSubmissions, nReads);
  const char* sep = "";
  for (const auto& l : readLengths) {
    printf("%s%zu of %llu bytes", sep, l.second, static_cast<unsigned long long>(l.first));
    sep = ", ";
  }
  const double dCommandsS = (after.ullModelledUs - before.ullModelledUs) / 1e6;
  printf(")\n  modelled time %.3f s (drive commands %.3f s, pauses %.3f s); scaled clock %.3f s\n",
         dCommandsS + ullPausedMs / 1000.0, dCommandsS, ullPausedMs / 1000.0, ullElapsedMs / 1000.0);
}

}  // namespace

int main() {
  const Case cases[] = {
      {"1 MiB answer in 65,524-byte segments", P1X80, "0x5410",
       R"({"answer_size": 1048576, "segment_size": 65524})"},
      {"drive answering FFFEh for ever", P1X80, "0x5410", R"({"in_process": "forever"})"},
      {"Tirnel drive answering 8002h 61 times", P4L60PRO, "0x51c0", R"({"busy": 61})"},
  };
  for (const Case& c : cases) Run(c);
  return 0;
}
