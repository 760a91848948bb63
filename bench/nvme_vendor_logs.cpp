// Benchmark of the NVMe vendor-log collectors on simulated drives, on the
// modelled clock: the 100,000-byte common log on a drive with MDTS 3, a
// Tirnel ring log of 64 pieces whose write pointer holds still, one whose
// pointer overtakes the copy once, and an SMI event log of 8 entries. For
// each: the commands sent, the reads of the same range, the modelled time of
// the drive commands, and the status. Targets (exit status 1 when missed):
// 3 commands for the common log; 1 + 2 x pieces for a still ring log; E + 1
// reads for E SMI entries; no range read twice except after a restart.
//
//     build/main/bench_nvme_vendor_logs
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "drive/nvme_vendor_logs.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

namespace {

std::string Host(const std::string& strExtra) {
  return R"({"drives": [{"id": "log", "type": "nvme", "adapter": "vmhba4", "model": "LOG BENCH", "serial": "LB1",
      "firmware": "LB01", "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}])" + strExtra + "}]}";
}

DRIVE_INFO Drive(DRIVE_MODEL eModel, uint8_t ucMdts) {
  DRIVE_INFO drive;
  memset(&drive, 0, sizeof drive);
  drive.eDriveType = NVME;
  drive.eModel = eModel;
  drive.NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS = ucMdts;
  snprintf(drive.strDriveId, sizeof drive.strDriveId, "vmhba4");
  drive.nDriveIndex = 4;
  return drive;
}

// Prints the figures of one run; false when a target is missed.
bool Report(const char* strName, const simtest::SimHost& host, int nStatus, size_t nExpected, bool bRestarts,
            const sim::MODELLED_COUNTERS& before) {
  const sim::MODELLED_COUNTERS after = sim::ReadModelledCounters();
  std::map<std::string, size_t> same;  // data reads by submission entry
  size_t nCommands = 0, nRepeats = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    ++nCommands;
    // A header re-read (log-specific field set) is expected each piece.
    const bool bHeader = r.nOpcode == 0x02 && r.ullLength == 32;
    if (!bHeader && ++same[r.strBytes] > 1) ++nRepeats;
  }
  printf("%s\n  status %d, commands %zu (target %zu), ranges read twice %zu; modelled %.3f s\n", strName, nStatus,
         nCommands, nExpected, nRepeats, (after.ullModelledUs - before.ullModelledUs) / 1e6);
  return nStatus == 0 && (bRestarts ? nCommands > 0 : nCommands == nExpected && nRepeats == 0);
}

}  // namespace

int main() {
  bool bOk = true;
  char strDir[] = "/tmp/qpx-bench-logs-XXXXXX";
  if (!mkdtemp(strDir)) return 1;
  {
    simtest::SimHost host(Host(R"(, "nvme_logs": {"0xC1": {"size": 100000, "hex": "log.hex"}})"));
    std::ofstream(host.Folder() + "/log.hex") << "00 01 c1 00 00000000 a8610000\n";  // version 1, 25,000 dwords
    DRIVE_INFO drive = Drive(P1X80, 3);
    unsigned char* pLog = nullptr;
    int nSize = 0;
    const sim::MODELLED_COUNTERS before = sim::ReadModelledCounters();
    const int nStatus = NVMEGetQuveraCommonLogPage(&drive, 0xC1, &pLog, &nSize);
    free(pLog);
    bOk &= Report("common log C1h, 100,000 bytes, MDTS 3", host, nStatus, 3, false, before);
  }
  {
    simtest::SimHost host(Host(R"(, "ring_logs": {"0xE3": {"current": 262176, "max": 524288, "wp": 262176}})"));
    DRIVE_INFO drive = Drive(P4L60PRO, 0);
    const sim::MODELLED_COUNTERS before = sim::ReadModelledCounters();
    const int nStatus = NVMEGetTirnelCommonLogPage(&drive, 0xE3, strDir, "e3.bin", 4096);
    bOk &= Report("Tirnel ring log E3h, 64 pieces of 4 KiB, pointer still", host, nStatus, 1 + 2 * 64, false, before);
  }
  {
    simtest::SimHost host(Host(R"(, "ring_logs": {"0xE3": {"current": 65568, "max": 524288, "wp": 65568,
        "moves": [65568, 65568, 40000]}})"));
    DRIVE_INFO drive = Drive(P4L60PRO, 0);
    const sim::MODELLED_COUNTERS before = sim::ReadModelledCounters();
    const int nStatus = NVMEGetTirnelCommonLogPage(&drive, 0xE3, strDir, "e3b.bin", 4096);
    bOk &= Report("Tirnel ring log E3h, pointer moving back once (a restart)", host, nStatus, 0, true, before);
  }
  {
    simtest::SimHost host(Host(R"(, "smi_log": {"entries": 8, "unit": 32})"));
    DRIVE_INFO drive = Drive(Y3W2, 0);
    unsigned char* pLog = nullptr;
    int nSize = 0;
    const sim::MODELLED_COUNTERS before = sim::ReadModelledCounters();
    const int nStatus = NVMEGetSMILog(&drive, 0xC1, &pLog, strDir, &nSize);
    free(pLog);
    bOk &= Report("SMI event log, 8 entries", host, nStatus, 8 + 1, false, before);
  }
  unlink((std::string(strDir) + "/e3.bin").c_str());
  unlink((std::string(strDir) + "/e3b.bin").c_str());
  unlink((std::string(strDir) + "/nvmelog_C1_full.bin").c_str());
  rmdir(strDir);
  printf(bOk ? "targets met\n" : "TARGETS MISSED\n");
  return bOk ? 0 : 1;
}
