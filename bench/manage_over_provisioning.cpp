// Benchmark of the SAS over-provisioning change through qpxcli
// (-M -O 1200 -r on the demonstration host's SAS drive with sanitize): the
// drive commands it sends, by opcode, and the modelled time of the run
// (host programs and drive commands as the simulated host costs them).
//
//     build/main/bench_manage_over_provisioning
//
// Target: after the drive checks, one SANITIZE, one MODE SENSE(10)/MODE
// SELECT(10) pair and one FORMAT UNIT; exit status 0.
#include <cstdio>
#include <map>
#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

int main() {
  simtest::SimHost host("demo", [](cJSON* root) {
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
      if (std::string(cJSON_GetObjectItem(d, "id")->valuestring) != "sas0") continue;
      cJSON* f = cJSON_GetObjectItem(d, "features");
      if (!f) f = cJSON_AddObjectToObject(d, "features");
      sim::JsonSet(f, "sanitize", cJSON_CreateBool(true));
    }
  });
  host.ClearTrace();
  const uint64_t ullBefore = sim::ReadModelledCounters().ullModelledUs;
  const e2e::RunResult r = e2e::RunQpxcli({"-M", "-O", "1200", "-n", "/vmfs/devices/disks/naa.5e83a97300045b20", "-r"});
  const double dModelledS = (sim::ReadModelledCounters().ullModelledUs - ullBefore) / 1e6;
  std::map<int, int> counts;
  int nOther = 0;
  for (const sim::TRACE_RECORD& t : host.Trace()) {
    if (t.strKind == "scsi" && t.strDrive == "sas0") {
      ++counts[t.nOpcode];
    } else if (t.strKind == "ata" || t.strKind == "scsi" || t.strKind == "nvme") {
      ++nOther;
    }
  }
  printf("exit status %d, modelled %.2f s, commands to other drives (listing) %d\n", r.nExitStatus, dModelledS,
         nOther);
  printf("SAS drive commands by opcode:");
  for (const auto& c : counts) printf(" %02Xh x%d", c.first, c.second);
  printf("\n");
  const bool bMet = r.nExitStatus == 0 && counts[0x48] == 1 && counts[0x5A] == 1 && counts[0x55] == 1 &&
                    counts[0x04] == 1;
  printf("%s\n", bMet ? "targets met" : "targets missed");
  return bMet ? 0 : 1;
}
