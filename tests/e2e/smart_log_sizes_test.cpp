// The SMART-log JSON dump of a SATA drive whose directory lists the largest
// page counts and whose indexes are at their maxima: the logs past the
// dump's bound are refused with a line saying so and the dump fails, the
// others are dumped, and the run stays small; a log at the bound is dumped.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cjson/cJSON.h>

#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

const char kH820DC[] = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";

// The demonstration host with the H820DC's error and self-test logs of
// nPages pages each and every index at 65535.
void HugeLogs(cJSON* pRoot, int nPages) {
  for (cJSON* d = cJSON_GetObjectItemCaseSensitive(pRoot, "drives")->child; d; d = d->next) {
    if (std::string(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) != "sata1") continue;
    cJSON_DeleteItemFromObject(d, "error_log");
    cJSON_AddItemToObject(d, "error_log", cJSON_Parse(R"([{"command": 37, "lba": 1000}])"));
    cJSON* pLogs = cJSON_CreateObject();
    for (const char* strKey : {"ext_error_pages", "ext_self_test_pages"}) cJSON_AddNumberToObject(pLogs, strKey, nPages);
    for (const char* strKey : {"error_index", "ext_error_index", "self_test_index", "ext_self_test_index"})
      cJSON_AddNumberToObject(pLogs, strKey, 65535);
    cJSON_AddItemToObject(d, "smart_logs", pLogs);
  }
}

// The members of the JSON document on the console.
int Members(const std::string& strOut) {
  const size_t open = strOut.find("{\n");
  const size_t close = strOut.find("\n}\n", open);
  if (open == std::string::npos || close == std::string::npos) return -1;
  cJSON* pDoc = cJSON_Parse(strOut.substr(open, close + 2 - open).c_str());
  const int n = pDoc ? cJSON_GetArraySize(pDoc) : -1;
  cJSON_Delete(pDoc);
  return n;
}

TEST(SmartLogSizes, LogsPastTheDumpsBoundAreRefused) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { HugeLogs(pRoot, 65535); });
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-p", "-J", "-n", kH820DC});
  EXPECT_EQ(4, r.nExitStatus) << r.strOut.substr(0, 2000);
  // Capped at the logs' sizes (16,383 and 3,449 pages), then refused unread.
  EXPECT_NE(std::string::npos,
            r.strOut.find("Log 03h holds 16383 pages; the JSON dump takes logs of at most 1024 pages\n"));
  EXPECT_NE(std::string::npos,
            r.strOut.find("Log 07h holds 3449 pages; the JSON dump takes logs of at most 1024 pages\n"));
  EXPECT_EQ(4, Members(r.strOut));  // directory, summary, comprehensive, self-test
  EXPECT_NE(std::string::npos, r.strOut.find("Dumping of SMART logs in JSON format failed"));
  EXPECT_LT(r.strOut.size(), 1u << 20);
  struct rusage usage;
  ASSERT_EQ(0, getrusage(RUSAGE_CHILDREN, &usage));
  EXPECT_LT(usage.ru_maxrss, 256L * 1024);  // kilobytes
}

TEST(SmartLogSizes, LogsAtTheBoundAreDumped) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { HugeLogs(pRoot, 1024); });
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-p", "-J", "-n", kH820DC});
  EXPECT_EQ(0, r.nExitStatus) << r.strOut.substr(0, 2000);
  EXPECT_EQ(6, Members(r.strOut));
  EXPECT_EQ(std::string::npos, r.strOut.find("JSON dump takes"));
}

}  // namespace
