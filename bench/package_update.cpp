// Benchmark of a multi-stage package update: three stage folders for
// vmhba1 (a P8M60PRO on ERFM11.1 of the demonstration host), each holding
// one image, run through qpxcli -U -f (every stage from the first). Counts from the drive's trace: commands,
// download pieces, bytes downloaded, commits; and the modelled host time.
//
//     build/main/bench_package_update
//
// Targets: bytes = the three image sizes; pieces = ceil(size / piece) per
// image (4 KiB pieces on this model); one commit per image.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim/firmware_image.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

int main() {
  simtest::SimHost host;
  const std::string strPackage = host.Folder() + "/pkg";
  const char* kStages[] = {"ERFM11.2", "ERFM11.3", "ERFM12.0"};
  const size_t kBytes[] = {300000, 1 << 20, 65536};
  const size_t kHeader = 32;
  const uint64_t kPiece = 4096;  // the piece the drive API sends to this model
  mkdir(strPackage.c_str(), 0755);
  std::ofstream(strPackage + "/firmware.properties") << "drive_model=8M60PRO\n";
  uint64_t ullImageBytes = 0;
  uint64_t ullExpectedPieces = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string strStage = strPackage + "/" + kStages[i];
    mkdir(strStage.c_str(), 0755);
    sim::WriteTestImage(strStage + "/1.bin", kStages[i], "ER", kBytes[i], false);
    ullImageBytes += kBytes[i] + kHeader;
    ullExpectedPieces += (kBytes[i] + kHeader + kPiece - 1) / kPiece;
  }
  host.ClearTrace();
  const uint64_t ullCost = sim::ReadModelledCounters().ullModelledUs;
  const auto start = std::chrono::steady_clock::now();
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", strPackage, "-n", "vmhba1", "-y", "-f"});
  const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  uint64_t ullCommands = 0, ullPieces = 0, ullBytes = 0, ullCommits = 0;
  for (const sim::TRACE_RECORD& t : host.Trace()) {
    if (t.strKind != "nvme" || t.strDevice != "vmhba1") continue;
    ++ullCommands;
    if (t.nOpcode == 0x11) {
      ++ullPieces;
      ullBytes += t.ullLength;
    }
    if (t.nOpcode == 0x10) ++ullCommits;
  }
  const double dModelled = (sim::ReadModelledCounters().ullModelledUs - ullCost) / 1e6;
  std::printf("package update, 3 stages on vmhba1: exit %d\n", r.nExitStatus);
  std::printf("  NVMe commands %llu, pieces %llu (target %llu), bytes %llu (target %llu), commits %llu (target 3)\n",
              static_cast<unsigned long long>(ullCommands), static_cast<unsigned long long>(ullPieces),
              static_cast<unsigned long long>(ullExpectedPieces), static_cast<unsigned long long>(ullBytes),
              static_cast<unsigned long long>(ullImageBytes), static_cast<unsigned long long>(ullCommits));
  std::printf("  modelled command time %.3f s, wall %.2f s\n", dModelled, dWall);
  const bool bMet = r.nExitStatus == 0 && ullPieces == ullExpectedPieces && ullBytes == ullImageBytes && ullCommits == 3;
  std::printf("%s\n", bMet ? "targets met" : "targets MISSED");
  return bMet ? 0 : 1;
}
