// Benchmark of self-tests followed to their end on the simulated drives of
// the demonstration host: SATA short, extended and selective, SAS and NVMe
// short and extended tests of 2 and 10 modelled minutes, and a SATA
// selective test that never ends. For each: the progress readings taken
// (for the selective test, the SMART READ DATA polls after its start), the
// shortest interval between two of them and the limit test time ÷ interval
// + 3, the modelled time on the drive clock, the wall time and the status.
//
//     build/main/bench_self_test
#include <cjson/cJSON.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "cmdset/nvme_drive_checks.h"
#include "drive/drive_enumeration.h"
#include "drive/qpx_api.h"
#include "platform/platform.h"
#include "sim_fixture.h"

namespace {

constexpr int kPollLimit = 100000;

struct CASE {
  const char* strName;
  const char* strModel;  // part of the drive's model number
  int nType;             // SMART_SELF_TEST, NVME_DST_TYPE, or -1 for the selective test
  int nMinutes;          // modelled length of the test
  int nOutcome;          // SATA execution status after the test time (F3h: never ends)
};

// Sets the test lengths and the outcome, and gives the second NVMe drive a
// model that runs device self-tests (P4G10ECO, OACS bit 4).
void Configure(cJSON* pRoot, const CASE& c) {
  cJSON* pDrive = nullptr;
  cJSON_ArrayForEach(pDrive, cJSON_GetObjectItemCaseSensitive(pRoot, "drives")) {
    const std::string strType = cJSON_GetObjectItemCaseSensitive(pDrive, "type")->valuestring;
    if (strType == "nvme") {
      cJSON_DeleteItemFromObjectCaseSensitive(pDrive, "oacs");
      cJSON_AddStringToObject(pDrive, "oacs", "0x001e");
      cJSON* pPci = cJSON_GetObjectItemCaseSensitive(pDrive, "pci");
      cJSON_DeleteItemFromObjectCaseSensitive(pPci, "device");
      cJSON_AddStringToObject(pPci, "device", "0x5188");
      continue;
    }
    cJSON* pSmart = cJSON_GetObjectItemCaseSensitive(pDrive, "smart");
    if (!pSmart) pSmart = cJSON_AddObjectToObject(pDrive, "smart");
    const bool bExtended = c.nType == EXTENDED_SELF_TEST || c.nType < 0;
    cJSON_AddNumberToObject(pSmart, bExtended ? "extended_poll_min" : "short_poll_min", c.nMinutes);
    cJSON_AddNumberToObject(pSmart, "self_test_outcome", c.nOutcome);
  }
}

PDRIVE_INFO Find(ALL_DRIVE_INFO& table, const char* strModel) {
  for (int i = 0; i < table.nDriveCount; ++i) {
    if (strstr(table.aDriveInfo[i].strModelNumber, strModel)) return &table.aDriveInfo[i];
  }
  return nullptr;
}

// SMART READ DATA commands after the selective test's start (D4h, subcommand 4).
int SelectivePolls(const simtest::SimHost& host) {
  int nPolls = 0;
  bool bStarted = false;
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
    const std::string& t = r.strTaskFile;
    if (t.size() < 14 || t.compare(12, 2, "b0") != 0) continue;
    if (t.compare(0, 2, "d4") == 0) bStarted = true;
    if (bStarted && t.compare(0, 2, "d0") == 0) ++nPolls;
  }
  return nPolls;
}

void Run(const CASE& c) {
  simtest::SimHost host("demo", [&](cJSON* pRoot) { Configure(pRoot, c); });
  std::unique_ptr<ALL_DRIVE_INFO> pTable(new ALL_DRIVE_INFO());
  QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false);
  PDRIVE_INFO pDrive = Find(*pTable, c.strModel);
  if (!pDrive) {
    printf("%-28s no drive\n", c.strName);
    return;
  }
  const auto wallStart = std::chrono::steady_clock::now();
  const time_t tStart = PlatformTimeNow();
  int nPolls = 0;
  long lMinInterval = -1;
  QPX_STATUS eStatus;
  if (c.nType < 0) {
    SATA_SELECTIVE_SELF_TEST_CONFIG config = {};
    config.EndngLBATestSpan1 = 1000;
    host.ClearTrace();
    eStatus = QPXRunSMARTSelectiveSelfTest(pDrive, &config);
    nPolls = SelectivePolls(host);
    lMinInterval = 60L * std::min(c.nMinutes, 10);
  } else {
    eStatus = pDrive->eDriveType == NVME ? QPXRunNVMEDST(pDrive, c.nType, 0xFFFFFFFFu) : QPXRunSMARTSelfTest(pDrive, c.nType);
    SELF_TEST_PROGRESS progress = {1, 0};
    time_t tLast = 0;
    while (eStatus == QPX_STATUS_SUCCESS && progress.nSelftestInProgress && nPolls < kPollLimit) {
      eStatus = QPXGetSelfTestProgress(pDrive, &progress);
      const time_t tNow = PlatformTimeNow();
      if (nPolls > 0 && (lMinInterval < 0 || tNow - tLast < lMinInterval)) lMinInterval = static_cast<long>(tNow - tLast);
      tLast = tNow;
      ++nPolls;
    }
  }
  const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const long lLimit = lMinInterval > 0 ? c.nMinutes * 60L / lMinInterval + 3 : 0;
  printf("%-28s %4d min %7d polls  %6ld s min interval  %7ld limit  %7ld s modelled  %6.2f s wall  status %d\n",
         c.strName, c.nMinutes, nPolls, lMinInterval, lLimit, static_cast<long>(PlatformTimeNow() - tStart), dWall,
         eStatus);
}

}  // namespace

int main() {
  const CASE cases[] = {
      {"SATA short", "H820DC", SHORT_SELF_TEST, 2, 0},
      {"SATA short", "H820DC", SHORT_SELF_TEST, 10, 0},
      {"SATA extended", "H820DC", EXTENDED_SELF_TEST, 2, 0},
      {"SATA extended", "H820DC", EXTENDED_SELF_TEST, 10, 0},
      {"SATA selective", "H820DC", -1, 2, 0},
      {"SATA selective", "H820DC", -1, 10, 0},
      {"SATA selective, never ends", "H820DC", -1, 2, 0xF3},
      {"SAS short", "W736DC", SHORT_SELF_TEST, 2, 0},
      {"SAS extended", "W736DC", EXTENDED_SELF_TEST, 10, 0},
      {"NVMe short", "QVFDNF41T9", NVME_SHORT_SELF_TEST, 2, 0},
      {"NVMe extended", "QVFDNF41T9", NVME_EXTENDED_SELF_TEST, 10, 0},
  };
  for (const CASE& c : cases) Run(c);
  return 0;
}
