// qpxcli -S -l, -g and -p on the demonstration host: the log directory in
// both forms and the JSON dump as one document on the console.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

const char kRK590[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";
const char kH820DC[] = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(SmartLogsCommand, DirectoriesAndTheJsonDump) {
  simtest::SimHost host;
  e2e::RunResult r = e2e::RunQpxcli({"-S", "-l", "0", "-n", kRK590});
  EXPECT_EQ(0, r.nExitStatus);
  EXPECT_NE(std::string::npos, r.strOut.find("Version     : 1\n"));
  EXPECT_NE(std::string::npos, r.strOut.find("\n255         "));
  EXPECT_NE(std::string::npos, r.strOut.find("Log Directory is retrieved successfully"));
  r = e2e::RunQpxcli({"-S", "-g", "0", "-n", kRK590});
  EXPECT_EQ(0, r.nExitStatus);
  EXPECT_NE(std::string::npos, r.strOut.find("Generic Log is retrieved successfully"));

  r = e2e::RunQpxcli({"-S", "-p", "-J", "-n", kH820DC});
  EXPECT_EQ(0, r.nExitStatus) << r.strOut;
  const size_t open = r.strOut.find('{');
  ASSERT_NE(std::string::npos, open);
  const size_t close = r.strOut.find("\n}\n", open);
  ASSERT_NE(std::string::npos, close);
  cJSON* pDoc = cJSON_Parse(r.strOut.substr(open, close + 2 - open).c_str());
  ASSERT_NE(nullptr, pDoc);
  EXPECT_EQ(6, cJSON_GetArraySize(pDoc));
  cJSON_Delete(pDoc);
  EXPECT_EQ(0, Count(r.strOut, "STATUS_CODE"));
}

}  // namespace
