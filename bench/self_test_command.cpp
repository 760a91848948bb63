// Benchmark of the self-test command: `qpxcli -S -t <type> -n <drive>` on
// the demonstration host's SATA (H820DC) and SAS drives, tests of 10 and
// 1,100 modelled minutes (the drive's polling time, which the simulated drive
// also takes to run the test), followed to their result on the modelled
// clock. For each: the progress reads after the start (SATA SMART READ DATA,
// SAS REQUEST SENSE), the modelled time from the start to the last command,
// the exit status. Targets (exit status 1 when missed): exit 0; SATA reads at
// most test time / polling time + 3 and the result within test time + one
// polling time; SAS reads at most test time / 5 s + 2.
//
//     build/main/bench_self_test_command
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

const char kSata[] = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
const char kSas[] = "/vmfs/devices/disks/naa.5e83a97300045b20";

struct CASE {
  const char* strName;
  const char* strDrive;
  const char* strDriveId;  // the drive's id in host.json
  const char* strType;     // -t value
  int nMinutes;
};

long TraceTime(const sim::TRACE_RECORD& r) {
  const size_t at = r.strLine.find("\"t\":");
  return at == std::string::npos ? 0 : std::strtol(r.strLine.c_str() + at + 4, nullptr, 10);
}

bool IsStart(const sim::TRACE_RECORD& r) {
  if (r.strKind == "ata") return r.strTaskFile.size() == 14 && r.strTaskFile.compare(12, 2, "b0") == 0 &&
                                 r.strTaskFile.compare(0, 2, "d4") == 0;
  return r.strKind == "scsi" && r.nOpcode == 0x1D;  // SEND DIAGNOSTIC
}

bool IsProgressRead(const sim::TRACE_RECORD& r) {
  if (r.strKind == "ata") return r.strTaskFile.size() == 14 && r.strTaskFile.compare(12, 2, "b0") == 0 &&
                                 r.strTaskFile.compare(0, 2, "d0") == 0;
  return r.strKind == "scsi" && r.nOpcode == 0x03;  // REQUEST SENSE
}

bool Bench(const CASE& c) {
  const bool bExtended = std::string(c.strType) == "1";
  simtest::SimHost host("demo", [&](cJSON* pRoot) {
    // The clock runs on while a command is handled, so a faster clock would
    // hide polls: 1,000 for the short tests, 10,000 for the day-long ones.
    cJSON_ReplaceItemInObject(pRoot, "clock_scale", cJSON_CreateNumber(c.nMinutes >= 1000 ? 10000 : 1000));
    cJSON* pDrive = nullptr;
    cJSON_ArrayForEach(pDrive, cJSON_GetObjectItem(pRoot, "drives")) {
      if (std::string(cJSON_GetObjectItem(pDrive, "id")->valuestring) != c.strDriveId) continue;
      cJSON* pSmart = cJSON_GetObjectItem(pDrive, "smart");
      if (!pSmart) pSmart = cJSON_AddObjectToObject(pDrive, "smart");
      cJSON_AddNumberToObject(pSmart, bExtended ? "extended_poll_min" : "short_poll_min", c.nMinutes);
    }
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-t", c.strType, "-r", "-n", c.strDrive}, "y\n");
  long lStart = -1, lEnd = 0;
  int nReads = 0;
  for (const sim::TRACE_RECORD& t : host.Trace()) {
    if (t.strKind != "ata" && t.strKind != "scsi") continue;
    if (lStart < 0 && IsStart(t)) lStart = TraceTime(t);
    if (lStart < 0) continue;
    nReads += IsProgressRead(t);
    lEnd = TraceTime(t);
  }
  const long lTest = c.nMinutes * 60L;
  const long lTaken = lStart < 0 ? -1 : lEnd - lStart;
  const bool bSata = std::string(c.strDriveId).rfind("sata", 0) == 0;
  const long lReadLimit = bSata ? lTest / lTest + 3 : lTest / 5 + 2;
  bool bOk = r.nExitStatus == 0 && nReads <= lReadLimit;
  if (bSata) bOk = bOk && lTaken >= 0 && lTaken <= lTest + lTest;
  printf("%-16s %5d min  exit %3d  %6d progress reads (limit %6ld)  %7ld s modelled to the result%s\n", c.strName,
         c.nMinutes, r.nExitStatus, nReads, lReadLimit, lTaken, bOk ? "" : "  MISSED");
  return bOk;
}

}  // namespace

int main() {
  const CASE cases[] = {
      {"SATA short", kSata, "sata1", "0", 10},     {"SATA extended", kSata, "sata1", "1", 10},
      {"SATA extended", kSata, "sata1", "1", 1100}, {"SAS short", kSas, "sas0", "0", 10},
      {"SAS extended", kSas, "sas0", "1", 1100},
  };
  bool bOk = true;
  for (const CASE& c : cases) bOk &= Bench(c);
  printf(bOk ? "targets met\n" : "TARGETS MISSED\n");
  return bOk ? 0 : 1;
}
