// qpxcli -S -l, -g and -p on the demonstration host: the log directory in
// both forms, the JSON dump as one document on the console, and logs 24h/25h
// as the internal status report.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

// A 50-page structured report image as hex text: after the 512-byte header
// the ARM block (start, count 68) and two controller register sections of
// 8 and 4 bytes; the image ends long before the ITCM block.
std::string StructuredReportHex() {
  std::vector<unsigned char> image(50 * 512, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) image[at + i] = (v >> (8 * i)) & 0xFF;
  };
  put32(512, 0x10000000);
  put32(516, 68);
  put32(588, 0x40001000);
  put32(592, 8);
  for (int i = 0; i < 8; i++) image[596 + i] = static_cast<unsigned char>(0x11 * (i + 1));
  put32(604, 0x40002000);
  put32(608, 4);
  std::string hex;
  char byte[4];
  for (size_t i = 0; i < image.size(); i++) {
    snprintf(byte, sizeof(byte), "%02X%c", image[i], i % 16 == 15 ? '\n' : ' ');
    hex += byte;
  }
  return hex;
}

const char kJV470[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_JV470_____JV47TEST0001";
const char kReportError[] = "\nERROR: Requested length exceeds file length. Aborting further processing\n";

// -g 36/37 hand the log to the report: the structured layout of an
// enterprise model from a blob, the raw layout of a client model from the
// drive's page pattern (2 pages: area 1 lies past the data).
TEST(SmartLogsCommand, TelemetryReports) {
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    cJSON* pDrive = nullptr;
    cJSON_ArrayForEach(pDrive, cJSON_GetObjectItem(pRoot, "drives")) {
      if (std::string(cJSON_GetObjectItem(pDrive, "id")->valuestring) != "sata0") continue;
      cJSON* pJV470 = cJSON_Duplicate(pDrive, true);
      cJSON_AddItemToObject(pDrive, "logs", cJSON_Parse(R"({"0x24": {"pages": 2}, "0x25": {"pages": 2}})"));
      cJSON_ReplaceItemInObject(pJV470, "id", cJSON_CreateString("sata9"));
      cJSON_ReplaceItemInObject(pJV470, "model", cJSON_CreateString("Bellwin JV470"));
      cJSON_ReplaceItemInObject(pJV470, "serial", cJSON_CreateString("JV47TEST0001"));
      cJSON_AddStringToObject(pJV470, "device", "t10.ATA_____Bellwin_JV470_____JV47TEST0001");
      cJSON_AddItemToObject(pJV470, "logs", cJSON_Parse(R"({"0x24": {"pages": 50, "hex": "t24.hex"}})"));
      cJSON_AddItemToArray(cJSON_GetObjectItem(pRoot, "drives"), pJV470);
      break;
    }
  });
  std::ofstream(host.Folder() + "/t24.hex") << StructuredReportHex();
  struct ReportCase {
    const char* strDrive;
    const char* strLog;
    std::vector<std::string> lines;
  };
  const ReportCase cases[] = {
      {kJV470, "36",
       {"\nARM Register Start Address:0x10000000\nARM Register Count:0x00000044\n",
        "\nController Register Values 1:\n11 22 33 44 55 66 77 88 ", "\nController Register Start Address 2:0x40002000\n"}},
      {kRK590, "36", {"Log Address 0x0\n", "\nArea1 last page0x2d2c\n"}},
      {kRK590, "37", {"Log Address 0x0\n", "\nArea1 last page0x2e2d\n"}},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(std::string(c.strDrive) + " -g " + c.strLog);
    const e2e::RunResult r = e2e::RunQpxcli({"-S", "-g", c.strLog, "-n", c.strDrive});
    EXPECT_EQ(0, r.nExitStatus) << r.strOut;
    for (const std::string& line : c.lines) EXPECT_NE(std::string::npos, r.strOut.find(line)) << line << r.strOut;
    EXPECT_NE(std::string::npos,
              r.strOut.find(std::string(kReportError) + (kReportError + 1) + "\nDevice Name  : " + c.strDrive +
                            "\nGeneric Log is retrieved successfully\nCMD_STATUS   : Success "))
        << r.strOut;
  }
}

// A log read asks its size and then its pages, and the JSON dump reads six
// logs: the log directories go to the drive once, and IDENTIFY DEVICE twice
// (the fill's, and the command's own check of the drive).
TEST(SmartLogsCommand, ReadsTheDirectoriesAndIdentityOnce) {
  const std::vector<std::vector<std::string>> runs = {
      {"-S", "-l", "0", "-n", kH820DC}, {"-S", "-l", "3", "-n", kH820DC}, {"-S", "-p", "-J", "-n", kH820DC}};
  for (const std::vector<std::string>& args : runs) {
    simtest::SimHost host;
    const e2e::RunResult r = e2e::RunQpxcli(args);
    ASSERT_EQ(0, r.nExitStatus) << args[2] << r.strOut;
    std::map<std::string, int> sent;
    for (const sim::TRACE_RECORD& t : host.Trace("ata")) {
      // The vendor-unique lock (FDh/AAh) is no read.
      if (t.strTaskFile.compare(0, 2, "aa") == 0 && t.strTaskFile.compare(12, 2, "fd") == 0) continue;
      ++sent[t.strBytes];
    }
    ASSERT_FALSE(sent.empty());
    for (const auto& command : sent) {
      const bool bIdentify = command.first.compare(28, 2, "ec") == 0;
      EXPECT_EQ(bIdentify ? 2 : 1, command.second) << args[2] << " " << command.first;
    }
  }
}

}  // namespace
