// Benchmark of the erase and update operations on simulated drives: a
// 90-second sanitize block erase and crypto scramble, a security erase, an
// over-provisioning change, a SATA and an NVMe firmware update. For each:
// the status polls and the shortest gap between two (drive clock), the
// commands sent, the modelled time (sleeps plus modelled command costs) and
// the status.
//
//     build/main/bench_erase_update
//
// Targets: one status poll per second of the sanitize after its start
// (90 +-1), none closer than 1 s; the over-provisioning change sends only its refreshes (identify,
// SMART, logs, sanitize status), the erase and the maximum-address command;
// the updates wait what their drives need (H820DC 11 s, P8M60 70 s). The
// sanitize rows take about 9 s of real time each.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "drive/qpx_api.h"
#include "sim/sim_clock.h"
#include "unit/drive/erase_fixture.h"

namespace {

struct RESULT {
  std::string strName;
  int nStatus;
  size_t nPolls;
  double dMinGapS;
  double dSpanS;            // drive clock from the start to the last poll
  size_t nCommands;
  double dModelledS;
  std::string strCommands;  // distinct commands and their counts
  std::string strMissed;
};

// Runs the operation against the host, with the trace read back afterwards.
template <typename Operation>
RESULT Run(const std::string& strName, const simtest::SimHost& host, Operation operation) {
  RESULT r = {strName, 0, 0, 1e9, 0, 0, 0, "", ""};
  host.ClearTrace();
  const uint64_t ullSlept = sim::SleptMs();
  const uint64_t ullCost = sim::ReadModelledCounters().ullModelledUs;
  r.nStatus = operation();
  r.dModelledS = (sim::SleptMs() - ullSlept) / 1e3 + (sim::ReadModelledCounters().ullModelledUs - ullCost) / 1e6;
  std::map<std::string, int> counts;
  double dLastPoll = -1;
  double dStarted = -1;  // polls count from the command that starts the sanitize
  for (const sim::TRACE_RECORD& t : host.Trace()) {
    if (t.strKind != "ata" && t.strKind != "nvme" && t.strKind != "scsi") continue;
    ++r.nCommands;
    std::string op = t.strKind == "ata" ? t.strTaskFile.substr(t.strTaskFile.size() - 2) + "/" + t.strTaskFile.substr(0, 2)
                                        : t.strKind + ":" + std::to_string(t.nOpcode);
    ++counts[op];
    if (op == "b4/11" || op == "b4/12") dStarted = dLastPoll = erase_fixture::TraceTime(t);
    if (op == "b4/00" && dStarted >= 0) {
      const double dNow = erase_fixture::TraceTime(t);
      if (dNow - dLastPoll < r.dMinGapS) r.dMinGapS = dNow - dLastPoll;
      dLastPoll = dNow;
      r.dSpanS = dNow - dStarted;
      ++r.nPolls;
    }
  }
  for (const auto& c : counts) r.strCommands += c.first + "x" + std::to_string(c.second) + " ";
  return r;
}

std::string SataHostWith(const char* strFeatures, const char* strExtra = "") {
  return erase_fixture::SataHost(std::string(R"(, "sanitize_duration_s": 90, "features": {)") + strFeatures + "}" +
                                 strExtra);
}

// The drive's clock runs slowly enough here (10 simulated seconds a real
// one) that the simulator's own time per poll stays a small part of a
// simulated second: the sanitize takes 9 s of real time.
void SlowClock(cJSON* root) { cJSON_ReplaceItemInObject(root, "clock_scale", cJSON_CreateNumber(10)); }

RESULT Sanitize(const char* strName, QPX_STATUS (*pOperation)(PDRIVE_INFO)) {
  simtest::SimHost host(SataHostWith(R"("sanitize": true)"), SlowClock);
  auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
  RESULT r = Run(strName, host, [&]() { return pOperation(pDrive.get()); });
  // One poll a second of the drive's clock, less the simulator's own time
  // per poll (a few simulated ms here, none on a drive).
  if (r.nPolls > r.dSpanS + 1 || r.nPolls + 1 < 0.95 * r.dSpanS) r.strMissed += "polls not one per second; ";
  if (r.dSpanS < 89) r.strMissed += "ended before the drive did; ";
  if (r.dMinGapS < 1) r.strMissed += "polls closer than 1 s; ";
  return r;
}

std::string WriteImage(const simtest::SimHost& host, size_t nBytes) {
  const std::string path = host.Folder() + "/fw.bin";
  std::ofstream(path, std::ios::binary) << std::string(nBytes, '\x5A');
  return path;
}

}  // namespace

int main() {
  std::vector<RESULT> results;
  results.push_back(Sanitize("sanitize block erase", QPXSanitizeBlockErase));
  results.push_back(Sanitize("crypto scramble", QPXCryptoScramble));
  {
    simtest::SimHost host(SataHostWith(R"("security_frozen": false)"));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    char strPassword[] = "Bench1";
    results.push_back(Run("secure erase", host, [&]() { return QPXSecureErase(pDrive.get(), strPassword); }));
  }
  {
    simtest::SimHost host(SataHostWith(R"("security_frozen": false, "amax": true)"));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    RESULT r = Run("over-provisioning", host, [&]() { return QPXSetAccessibleMaxAddress(pDrive.get(), 999999); });
    // The refreshes read identify, SMART and the vendor-unique state (unlock,
    // read, lock); then the erase and the new maximum.
    const char* kAllowed[] = {"ec/", "b0/", "2f/", "b4/00", "fa/", "fd/", "f1/", "f3/", "f4/", "78/01"};
    for (const std::string& word : {r.strCommands}) {
      size_t nStart = 0;
      while (nStart < word.size()) {
        const size_t nEnd = word.find(' ', nStart);
        const std::string op = word.substr(nStart, nEnd - nStart);
        bool bAllowed = false;
        for (const char* a : kAllowed) bAllowed = bAllowed || op.compare(0, strlen(a), a) == 0;
        if (!bAllowed) r.strMissed += "unexpected " + op + "; ";
        nStart = nEnd + 1;
      }
    }
    results.push_back(r);
  }
  {
    simtest::SimHost host(SataHostWith("", R"(, "microcode": {"size": 1024, "firmware": "H8DC0500"})"));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    const std::string path = WriteImage(host, 768);
    RESULT r = Run("SATA update (768 B)", host,
                   [&]() { return QPXFirmwareUpdate(pDrive.get(), path.c_str(), 0, 0, -1, false, false); });
    if (r.dModelledS < 11 || r.dModelledS > 12) r.strMissed += "waits are not 5 + 1 + 5 s; ";
    results.push_back(r);
  }
  {
    simtest::SimHost host("demo", [](cJSON* root) {
      cJSON* d = nullptr;
      cJSON_ArrayForEach(d, cJSON_GetObjectItemCaseSensitive(root, "drives")) {
        if (std::string(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) != "nvme0") continue;
        cJSON* m = cJSON_CreateObject();
        cJSON_AddNumberToObject(m, "size", 16384);
        cJSON_AddStringToObject(m, "firmware", "ERFM12.0");
        cJSON_AddItemToObject(d, "microcode", m);
      }
    });
    auto pDrive = erase_fixture::Filled("vmhba1");
    const std::string path = WriteImage(host, 16384);
    RESULT r = Run("NVMe update (16 KiB)", host,
                   [&]() { return QPXFirmwareUpdate(pDrive.get(), path.c_str(), 2, 0, -1, false, false); });
    if (r.dModelledS < 70 || r.dModelledS > 71) r.strMissed += "P8M60 wait is not 70 s; ";
    results.push_back(r);
  }

  printf("%-22s %6s %6s %8s %8s %6s %11s  %s\n", "case", "status", "polls", "span", "min gap", "cmds", "modelled s",
         "commands");
  bool bAllMet = true;
  for (const RESULT& r : results) {
    if (r.nStatus != 0 && r.nStatus != 59) const_cast<RESULT&>(r).strMissed += "failed; ";
    bAllMet = bAllMet && r.strMissed.empty();
    char strGap[16] = "-", strSpan[16] = "-";
    if (r.nPolls > 0) {
      snprintf(strGap, sizeof strGap, "%.0f s", r.dMinGapS);
      snprintf(strSpan, sizeof strSpan, "%.0f s", r.dSpanS);
    }
    printf("%-22s %6d %6zu %8s %8s %6zu %11.3f  %s\n", r.strName.c_str(), r.nStatus, r.nPolls, strSpan, strGap,
           r.nCommands, r.dModelledS, r.strCommands.c_str());
    if (!r.strMissed.empty()) printf("    MISSED: %s\n", r.strMissed.c_str());
  }
  return bAllMet ? 0 : 1;
}
