// Benchmark of qpxcli -N on simulated hosts (modelled clock): namespace
// create, the zone report with and without a descriptor count, a zone
// action and the changed zone list. For each: the exit status, the commands
// the operation is about, all drive commands and the modelled cost.
//
//     build/main/bench_namespace_command
//
// Targets: create sends one Namespace Management command; a report without
// -d sends two Zone Management Receive commands, with -d one; a zone action
// one Zone Management Send, the changed zone list one log read. Exit status 1 when a target is missed.
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/json_util.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

namespace {

struct ROW {
  const char* strName;
  std::vector<std::string> args;
  int nOpcode;      // the operation's command
  size_t nExpected;  // how many of it the run may send
};

void MakeHost(cJSON* root) {
  cJSON_AddTrueToObject(root, "trace");
  sim::JsonSet(root, "nvme_passthru", cJSON_CreateBool(true));
  cJSON* d = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 5);  // nvme1, vmhba2
  cJSON* zns = cJSON_CreateObject();
  cJSON_AddNumberToObject(zns, "zone_size", 0x100000);
  sim::JsonSet(d, "zns", zns);
  cJSON* ns = cJSON_GetArrayItem(cJSON_GetObjectItem(d, "namespaces"), 0);
  sim::JsonSet(ns, "blocks", cJSON_CreateNumber(1000000000));
  sim::JsonSet(ns, "zoned", cJSON_CreateBool(true));
  sim::JsonSet(ns, "changed_zones", cJSON_CreateNumber(600));
}

bool RunRow(const ROW& row) {
  simtest::SimHost host("demo", MakeHost);
  host.ClearTrace();
  const uint64_t ullBefore = sim::ReadModelledCounters().ullModelledUs;
  const e2e::RunResult r = e2e::RunQpxcli(row.args);
  const uint64_t ullCostUs = sim::ReadModelledCounters().ullModelledUs - ullBefore;
  size_t nOperation = 0, nCommands = 0;
  for (const sim::TRACE_RECORD& t : host.Trace("nvme")) {
    ++nCommands;
    // Get Log Page counts only for the changed zone list (log BFh).
    const bool bLog = t.nOpcode != 0x02 || t.strBytes.compare(80, 2, "bf") == 0;
    nOperation += t.nOpcode == row.nOpcode && bLog ? 1 : 0;
  }
  const bool bMet = r.nExitStatus == 0 && nOperation == row.nExpected;
  printf("%-26s %6d %9zu %9zu %12.3f %s\n", row.strName, r.nExitStatus, nOperation, nCommands, ullCostUs / 1e6,
         bMet ? "ok" : "MISSED");
  return bMet;
}

}  // namespace

int main() {
  const ROW rows[] = {
      {"create 2,000,000 blocks", {"-N", "-c", "-b", "2000000", "-n", "vmhba2", "-r"}, 0x0D, 1},
      {"report zones, all", {"-N", "-Z", "-R", "-a", "1", "-n", "vmhba2"}, 0x7A, 2},
      {"report zones, -d 4", {"-N", "-Z", "-R", "-a", "1", "-d", "4", "-n", "vmhba2"}, 0x7A, 1},
      {"zone reset", {"-N", "-Z", "-M", "-a", "1", "-l", "0", "-q", "4", "-n", "vmhba2"}, 0x79, 1},
      {"changed zone list", {"-N", "-Z", "-C", "-a", "1", "-n", "vmhba2"}, 0x02, 1},
  };
  printf("%-26s %6s %9s %9s %12s\n", "operation", "status", "op cmds", "all cmds", "modelled s");
  bool bAll = true;
  for (const ROW& row : rows) bAll = RunRow(row) && bAll;
  return bAll ? 0 : 1;
}
