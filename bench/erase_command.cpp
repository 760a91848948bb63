// Benchmark of qpxcli -X and -J on simulated hosts (modelled clock): NVMe
// sanitize block erases of 60 s and 1 h, one that never ends ("stuck",
// estimate 60 s), and a SAS sanitize and format unit. For each: the exit
// status, the erase commands, the sanitize status log reads, all drive
// commands, the drive-clock span of the run and the modelled command cost.
//
//     build/main/bench_erase_command
//
// Targets: one sanitize each; at most duration / 5 + 2 log reads; the stuck
// sanitize stops at its bound (2 x 60 s + 600 s) with 32; SAS: one erase
// command after the checks. Exit status 1 when a target is missed.
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"
#include "tcg_host.h"
#include "unit/drive/erase_fixture.h"

namespace {

const char kSas[] = "/vmfs/devices/disks/naa.5e83a97300045b20";

struct ROW {
  const char* strName;
  std::vector<std::string> args;
  double dDurationS;    // the sanitize's length on the drive
  const char* strOutcome;
  int nExpectedStatus;
  size_t nMaxLogReads;
  double dMinSpanS;     // the run must last at least this long (the bound)
};

bool RunRow(const ROW& row) {
  simtest::SimHost host("demo", [&](cJSON* root) {
    cJSON_AddTrueToObject(root, "trace");
    cJSON_ReplaceItemInObjectCaseSensitive(root, "clock_scale", cJSON_CreateNumber(1000));
    cJSON* nvme = tcgtest::DriveById(root, "nvme0");
    tcgtest::SetMember(nvme, "sanicap", cJSON_CreateNumber(7));
    tcgtest::SetMember(nvme, "sanitize_duration_s", cJSON_CreateNumber(row.dDurationS));
    tcgtest::SetMember(nvme, "sanitize_outcome", cJSON_CreateString(row.strOutcome));
    cJSON* features = cJSON_CreateObject();
    cJSON_AddTrueToObject(features, "sanitize");
    tcgtest::SetMember(tcgtest::DriveById(root, "sas0"), "features", features);
  });
  const uint64_t ullCostBefore = sim::ReadModelledCounters().ullModelledUs;
  const e2e::RunResult r = e2e::RunQpxcli(row.args);
  const uint64_t ullCostUs = sim::ReadModelledCounters().ullModelledUs - ullCostBefore;
  size_t nErase = 0, nLogReads = 0, nCommands = 0;
  double dFirst = -1, dLast = -1;
  for (const sim::TRACE_RECORD& t : host.Trace()) {
    if (t.strKind != "nvme" && t.strKind != "scsi" && t.strKind != "ata") continue;
    ++nCommands;
    const double dTime = erase_fixture::TraceTime(t);
    if (dFirst < 0) dFirst = dTime;
    dLast = dTime;
    if ((t.strKind == "nvme" && t.nOpcode == 0x84) || (t.strKind == "scsi" && (t.nOpcode == 0x48 || t.nOpcode == 0x04)))
      ++nErase;
    // Get Log Page 02h with the log id in CDW10 bits 7-0 (submission byte 40).
    if (t.strKind == "nvme" && t.nOpcode == 0x02 && t.strBytes.substr(80, 2) == "81") ++nLogReads;
  }
  const double dSpanS = dFirst >= 0 ? dLast - dFirst : 0;
  const bool bOk = r.nExitStatus == row.nExpectedStatus && nErase == 1 && nLogReads <= row.nMaxLogReads &&
                   dSpanS >= row.dMinSpanS;
  printf("%-28s status %3d  erase cmds %zu  log 81h reads %4zu (max %4zu)  drive cmds %4zu  span %8.1f s  "
         "cost %7.3f s  %s\n",
         row.strName, r.nExitStatus, nErase, nLogReads, row.nMaxLogReads, nCommands, dSpanS, ullCostUs / 1e6,
         bOk ? "ok" : "MISSED");
  return bOk;
}

}  // namespace

int main() {
  const std::vector<std::string> nvme = {"-X", "-B", "-n", "vmhba1", "-r"};
  const ROW rows[] = {
      {"NVMe sanitize 60 s", nvme, 60, "ok", 0, 60 / 5 + 2, 0},
      {"NVMe sanitize 1 h", nvme, 3600, "ok", 0, 3600 / 5 + 2, 0},
      {"NVMe sanitize stuck (60 s)", nvme, 60, "stuck", 32, 720 / 5 + 2, 720},
      {"SAS sanitize", {"-X", "-B", "-n", kSas, "-r"}, 60, "ok", 0, 0, 0},
      {"SAS format unit", {"-J", "-n", kSas, "-r"}, 60, "ok", 0, 0, 0},
  };
  bool bAllOk = true;
  for (const ROW& row : rows) bAllOk = RunRow(row) && bAllOk;
  return bAllOk ? 0 : 1;
}
