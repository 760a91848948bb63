// Benchmark of the firmware command through the qpxcli binary on the
// demonstration host: what -F -U sends beyond the enumeration for NVMe
// images of 1 and 16 MiB (the image bytes once, one Identify, one slot-log
// read, one commit), and what the revision listing -F sends beyond it (one
// slot-log read per NVMe drive, nothing to SATA and SAS drives).
//
// Each case runs twice on one host: a baseline that enumerates the same
// drives and stops (the update declined at its confirmation; the listing
// refused for the host's mixed drive types with -F -o), then the command.
// The difference of the two traces and of the modelled host time is the
// command's own cost.
//
//     build/main/bench_firmware_command
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/json_util.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

struct COST {
  std::map<std::string, uint64_t> commands;  // "nvme 11h" and the like, per kind and opcode
  uint64_t ullDownloadBytes = 0;
  uint64_t ullSlotLogReads = 0;
  uint64_t ullIdentifyController = 0;
  uint64_t ullSataSasCommands = 0;
  double dModelledS = 0;
  int nExitStatus = 0;
};

// The low byte of CDW10 of an NVMe submission entry (bytes 40-43) in the
// trace's hex text: the log id of a Get Log Page, the CNS of an Identify.
int Cdw10Low(const sim::TRACE_RECORD& r) {
  return r.strBytes.size() >= 82 ? std::stoi(r.strBytes.substr(80, 2), nullptr, 16) : -1;
}

COST Measure(const simtest::SimHost& host, const std::vector<std::string>& args) {
  host.ClearTrace();
  const sim::MODELLED_COUNTERS before = sim::ReadModelledCounters();
  COST cost;
  cost.nExitStatus = e2e::RunQpxcli(args).nExitStatus;
  cost.dModelledS = (sim::ReadModelledCounters().ullModelledUs - before.ullModelledUs) / 1e6;
  for (const sim::TRACE_RECORD& r : host.Trace()) {
    if (r.strKind != "nvme" && r.strKind != "ata" && r.strKind != "scsi") continue;
    char strKey[32];
    snprintf(strKey, sizeof strKey, "%s %02Xh", r.strKind.c_str(), r.nOpcode & 0xFF);
    ++cost.commands[strKey];
    if (r.strKind != "nvme") {
      ++cost.ullSataSasCommands;
    } else if (r.nOpcode == 0x11) {
      cost.ullDownloadBytes += r.ullLength;
    } else if (r.nOpcode == 0x02 && Cdw10Low(r) == 0x03) {
      ++cost.ullSlotLogReads;
    } else if (r.nOpcode == 0x06 && Cdw10Low(r) == 0x01) {
      ++cost.ullIdentifyController;
    }
  }
  return cost;
}

struct RESULT {
  std::string strName;
  uint64_t ullImage;
  COST base, run;
  bool bMet;
};

uint64_t Beyond(const RESULT& r, const std::string& key) {
  const auto run = r.run.commands.find(key);
  const auto base = r.base.commands.find(key);
  return (run == r.run.commands.end() ? 0 : run->second) - (base == r.base.commands.end() ? 0 : base->second);
}

uint64_t AllBeyond(const RESULT& r) {
  uint64_t n = 0;
  for (const auto& entry : r.run.commands) n += Beyond(r, entry.first);
  return n;
}

RESULT RunUpdate(uint64_t ullImage) {
  simtest::SimHost host("demo", [&](cJSON* pRoot) {
    cJSON* pDrive = nullptr;
    cJSON_ArrayForEach(pDrive, cJSON_GetObjectItemCaseSensitive(pRoot, "drives")) {
      if (sim::JsonText(pDrive, "id") != "nvme1") continue;
      cJSON* pMicrocode = cJSON_CreateObject();
      cJSON_AddNumberToObject(pMicrocode, "size", static_cast<double>(ullImage));
      cJSON_AddStringToObject(pMicrocode, "firmware", "EDFK21.4");
      cJSON_AddItemToObject(pDrive, "microcode", pMicrocode);
    }
  });
  const std::string image = host.Folder() + "/fw.bin";
  {
    std::ofstream out(image, std::ios::binary);
    for (uint64_t i = 0; i < ullImage; ++i) out.put(static_cast<char>(i * 31 + (i >> 12)));
  }
  RESULT r;
  char strName[64];
  snprintf(strName, sizeof strName, "-F -U %llu MiB -n vmhba2", static_cast<unsigned long long>(ullImage / kMiB));
  r.strName = strName;
  r.ullImage = ullImage;
  // Standard input is empty: the baseline is declined at its confirmation.
  r.base = Measure(host, {"-F", "-U", image, "-n", "vmhba2"});
  r.run = Measure(host, {"-F", "-U", image, "-n", "vmhba2", "-r"});
  const uint64_t ullPieces = Beyond(r, "nvme 11h");
  r.bMet = r.base.nExitStatus == 156 && r.run.nExitStatus == 0 && r.run.ullDownloadBytes == ullImage &&
           r.run.ullIdentifyController - r.base.ullIdentifyController == 1 &&
           r.run.ullSlotLogReads - r.base.ullSlotLogReads == 1 && Beyond(r, "nvme 10h") == 1 &&
           AllBeyond(r) == ullPieces + 3;
  return r;
}

RESULT RunListing() {
  simtest::SimHost host;
  RESULT r;
  r.strName = "-F (2 NVMe, 3 SATA, 1 SAS)";
  r.ullImage = 0;
  r.base = Measure(host, {"-F", "-o"});
  r.run = Measure(host, {"-F"});
  r.bMet = r.base.nExitStatus == 18 && r.run.nExitStatus == 0 &&
           r.run.ullSlotLogReads - r.base.ullSlotLogReads == 2 &&
           r.run.ullSataSasCommands == r.base.ullSataSasCommands && AllBeyond(r) == 2;
  return r;
}

}  // namespace

int main() {
  std::vector<RESULT> results = {RunUpdate(1 * kMiB), RunUpdate(16 * kMiB), RunListing()};
  printf("%-28s %10s %7s %7s %9s %8s %8s %8s %11s %11s %6s %s\n", "case", "image", "beyond", "11h", "11h bytes",
         "identify", "slot log", "commit", "base mod s", "cmd mod s", "exit", "targets");
  bool bAllMet = true;
  for (const RESULT& r : results) {
    bAllMet = bAllMet && r.bMet;
    printf("%-28s %10llu %7llu %7llu %9llu %8llu %8llu %8llu %11.3f %11.3f %6d %s\n", r.strName.c_str(),
           static_cast<unsigned long long>(r.ullImage), static_cast<unsigned long long>(AllBeyond(r)),
           static_cast<unsigned long long>(Beyond(r, "nvme 11h")),
           static_cast<unsigned long long>(r.run.ullDownloadBytes),
           static_cast<unsigned long long>(r.run.ullIdentifyController - r.base.ullIdentifyController),
           static_cast<unsigned long long>(r.run.ullSlotLogReads - r.base.ullSlotLogReads),
           static_cast<unsigned long long>(Beyond(r, "nvme 10h")), r.base.dModelledS,
           r.run.dModelledS - r.base.dModelledS, r.run.nExitStatus, r.bMet ? "met" : "MISSED");
  }
  printf("\nbeyond: drive commands the command sent beyond its enumeration (the baseline run's); cmd mod s: its\n"
         "modelled host time beyond the baseline's. Targets: an update sends the image bytes once in its pieces,\n"
         "one Identify Controller, one slot-log read and one commit; the listing one slot-log read per NVMe\n"
         "drive and nothing to the SATA and SAS drives.\n");
  return bAllMet ? 0 : 1;
}
