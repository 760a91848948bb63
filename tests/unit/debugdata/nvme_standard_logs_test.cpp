// The NVMe part of a debug-data package where no command reaches: the SMART
// text renderings of crafted logs, the collection of a drive under the inbox
// driver (type 6), and the checks of the public debug-data entry.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "debugdata/debug_data_api.h"
#include "debugdata/nvme_smart_text.h"
#include "debugdata/nvme_standard_logs.h"
#include "drive/drive_enumeration.h"
#include "record/nvme_layouts.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) { return ReadTextFile(p.string()); }

// A fresh folder that is also the working folder while the test runs.
struct TempCwd {
  // Members are built in the order they are declared, so dir exists before path is taken from it,
  // and prev holds the old working folder before the body changes it.
  TempCwd() : path(dir.Path()), prev(fs::current_path()) { fs::current_path(path); }
  // The body runs before the members are destroyed, so the process has left the temporary folder
  // by the time dir goes away.
  ~TempCwd() { fs::current_path(prev); }
  // Names are relative to top and include folders as well as files, so an expected set with one
  // name also proves that no work folder was left behind. The set makes the result independent of
  // directory order.
  std::set<std::string> Files(const fs::path& top) const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(top)) names.insert(fs::relative(e.path(), top).string());
    return names;
  }
  TempDir dir;
  fs::path path, prev;
};

// The stream is a temporary that closes at the end of the statement, so the bytes are on file
// before a parser opens them. A second call replaces the earlier dump.
void WriteSmartDump(const fs::path& dir, const NVME_SMART_DATA& s) {
  std::ofstream(dir / "smart_data.bin", std::ios::binary).write(reinterpret_cast<const char*>(&s), sizeof(s));
}

NVME_SMART_DATA CraftedSmart() {
  NVME_SMART_DATA s;
  // Zeroed fields matter to the expected text: a temperature left at 0 K comes out as 0 - 273 =
  // -273.
  memset(&s, 0, sizeof(s));
  // 0x09 sets bits 0 and 3. The table gives each set bit a row of its own, while the LRIO file
  // prints the raw value 9.
  s.ucCriticalWarningRaw = 0x09;  // spare space and read-only
  // Temperatures are stored in Kelvin and printed in Celsius: 300 - 273 = 27, and likewise 310
  // gives 37 and 343 gives 70.
  s.usTemperature = 300;
  s.ucEnduranceGroupCriticalWarningSummary = 4;
  s.ullDataUnitsRead.ullLower = 12345;
  // With the lower half at 0 the value is 18446744073709551616, one more than a 64-bit integer can
  // hold, so both halves must take part in the decimal output.
  s.ullDataUnitsWrite.ullUpper = 1;  // 2^64
  s.usTempSensor1 = 310;
  s.usWCTEMP = 343;
  s.uiWarningTemperatureTime = 0xFFFFFFFF;  // unsigned 32-bit counters
  s.uiTotalTimeThermalMngmtTemp2 = 0x80000000;
  return s;
}

TEST(NvmeSmartText, TableRowsFollowTheLog) {
  TempCwd dir;
  WriteSmartDump(dir.path, CraftedSmart());
  ASSERT_EQ(ParseNVMESmartBinToTxt(dir.path.c_str(), P4L75PRO, "smartData.txt"), QPX_STATUS_SUCCESS);
  const std::string text = ReadAll(dir.path / "smartData.txt");
  // rfind with position 0 can match only at the start, so this is a prefix test: the heading and
  // the first three rows must open the file in this order.
  EXPECT_EQ(text.rfind("Attribute,Data (dec),Data (hex),Units\n"
                       "Critical Warning,1,0x01,SpareSpaceTrip\n"
                       "Critical Warning,1,0x01,ReadOnly\n"
                       "Device Temperature,27,0x1b,Celsius\n",
                       0),
            0u);
  // The newlines around each row force a match of the whole row. The unset critical threshold
  // gives -273, whose 32-bit two's complement form is 0xfffffeef. The last string joins two rows
  // to show that sensors 2 to 8, which read 0, leave nothing between them.
  for (const char* row : {"\nEndurance Group Critical Warning Summary,4,0x04,-\n",
                          "\nData Units Read,12345,0x3039,1000-512byte Sectors\n",
                          "\nData Units Written,18446744073709551616,0x10000000000000000,1000-512byte Sectors\n",
                          "\nWarning Temperature Time,4294967295,0xffffffff,Minutes\n",
                          "\nTotal Time Thermal Mngmt Temp2,2147483648,0x80000000,Seconds\n",
                          "\nWarning Temperature Threshold,70,0x46,Celsius\n",
                          "\nCritical Temperature Threshold,-273,0xfffffeef,Celsius\n",
                          "\nTemperature Sensor 1,37,0x25,Celsius\nThermal Management Temp1 TC,0,0x00,Count\n"})
    EXPECT_NE(text.find(row), std::string::npos) << row;
  // No endurance-group row for other models; a sensor that reads 0 has no
  // row; the Kelvin words are unsigned.
  NVME_SMART_DATA s = CraftedSmart();
  s.usTempSensor1 = 0;
  // Read as unsigned this is 65535 - 273 = 65262, or 0xfeee; a signed reading would give -1 - 273
  // = -274.
  s.usTemperature = 0xFFFF;
  WriteSmartDump(dir.path, s);
  // The dump still holds 4 in the endurance group field, so the missing row must come from the
  // model and not from a zero value.
  ASSERT_EQ(ParseNVMESmartBinToTxt(dir.path.c_str(), P8M60PRO, "other.txt"), QPX_STATUS_SUCCESS);
  const std::string other = ReadAll(dir.path / "other.txt");
  EXPECT_EQ(other.find("Endurance Group"), std::string::npos);
  EXPECT_EQ(other.find("Temperature Sensor"), std::string::npos);
  EXPECT_NE(other.find("\nDevice Temperature,65262,0xfeee,Celsius\n"), std::string::npos);
}

TEST(NvmeSmartText, LinesOfTheLrioFile) {
  TempCwd dir;
  WriteSmartDump(dir.path, CraftedSmart());
  ASSERT_EQ(ParseNVMESmartBinToTxtSabv(dir.path.c_str(), P1W50, "smartLog.txt"), QPX_STATUS_SUCCESS);
  ASSERT_EQ(ParseNVMESmartBinToTxtSabv(dir.path.c_str(), P1W50, "smartLog.txt"), QPX_STATUS_SUCCESS);  // LRIO exists
  const std::string text = ReadAll(dir.path / "LRIO/smartLog.txt");
  EXPECT_EQ(text.rfind("CriticalWarning = 9\nCompositeTemperature = 27\nAvailableSpare = 0\n", 0), 0u);
  // Unlike the table, this format keeps sensors that read 0 and prints them as -273. The last
  // string expects the file's opening line, CriticalWarning = 9, to occur again after the thermal
  // management lines.
  for (const char* line : {"\nDataUnitsRead = 12345\n", "\nDataUnitsWritten = 18446744073709551616\n",
                           "\nTemperatureSensor1 = 37\nTemperatureSensor2 = -273\n",
                           "\nTemperatureSensor8 = -273\nThermalManagementTemp1TransitionCnt = 0\n",
                           "\nTotalTimeForThermalManagementTemp2 = 2147483648\nCriticalWarning = 9\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Each step removes the previous cause of failure: no dump, then a dump of five bytes, then a
// complete dump with the output folder blocked.
TEST(NvmeSmartText, UnreadableDumpsAndFolders) {
  TempCwd dir;
  EXPECT_EQ(ParseNVMESmartBinToTxt(dir.path.c_str(), P8M60PRO, "t.txt"), QPX_STATUS_INVALID_PARAMETER);  // none
  std::ofstream(dir.path / "smart_data.bin") << "short";
  EXPECT_EQ(ParseNVMESmartBinToTxt(dir.path.c_str(), P8M60PRO, "t.txt"), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(ParseNVMESmartBinToTxtSabv(dir.path.c_str(), P1W50, "t.txt"), QPX_STATUS_INVALID_PARAMETER);
  WriteSmartDump(dir.path, CraftedSmart());
  // A plain file now holds the name LRIO, so a folder of that name cannot be created even though
  // the dump is readable.
  std::ofstream(dir.path / "LRIO") << "a file, not a folder";
  EXPECT_EQ(ParseNVMESmartBinToTxtSabv(dir.path.c_str(), P1W50, "t.txt"), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_FALSE(fs::exists(dir.path / "t.txt"));
}

// Callers create a SimHost first, so that the query for vmhba1 is answered by the simulation. The
// check is an EXPECT because ASSERT macros cannot be used in a function that returns a value;
// after a failed query the pointer is still returned.
std::unique_ptr<DRIVE_INFO> Vmhba1() {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "%s", "vmhba1");
  EXPECT_EQ(QPXGetDriveInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  return pDrive;
}

TEST(NvmeStandardLogs, InboxDriverGetsTelemetryAndTheEventLogOnly) {
  simtest::SimHost host;
  TempCwd dir;
  std::unique_ptr<DRIVE_INFO> pDrive = Vmhba1();
  // Set after the query, because Vmhba1 clears the whole structure before filling it.
  pDrive->NVMEDriveInfo.eDriverType = WINDOWS81_INBOX_DRIVER;
  fs::create_directories("m/Controller");
  // Drops the commands that Vmhba1 caused, so the loop over the trace below judges the collection
  // alone.
  host.ClearTrace();
  EXPECT_EQ(CollectNVMEStandardLogs(pDrive.get(), "m", "m/Controller", nullptr, 0), QPX_STATUS_SUCCESS);
  EXPECT_EQ(dir.Files("m/Controller"), (std::set<std::string>{"debug_data_cmd_status_info.csv",
                                                               "nvmetelemetrylog.bin", "persistent_event_log.bin"}));
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) EXPECT_NE(r.nOpcode, 0x06) << "no identify";
}

TEST(QPXGetDebugData, ChecksAndLeavesTheCallersPath) {
  simtest::SimHost host;
  TempCwd dir;
  std::unique_ptr<DRIVE_INFO> pDrive = Vmhba1();
  char strPackage[QPX_DEBUG_DATA_PATH_SIZE] = {};
  EXPECT_EQ(QPXGetDebugData(nullptr, "p", DEBUG_DATA_OS, 0), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(QPXGetDebugData(pDrive.get(), nullptr, DEBUG_DATA_OS, 0), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(QPXGetDebugData(pDrive.get(), "p", static_cast<DEBUG_DATA_LEVEL>(4), 0), QPX_STATUS_INVALID_PARAMETER);
  // A copy takes the unsupported model, which leaves pDrive usable for the successful call below.
  DRIVE_INFO unknown = *pDrive;
  unknown.eModel = UNSUPPORTED_MODEL;
  EXPECT_EQ(QPXGetDebugData(&unknown, "p", DEBUG_DATA_OS, 0), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  // None of the refused calls may have created anything, not even an empty folder.
  EXPECT_TRUE(dir.Files(dir.path).empty());
  const std::string path = "pkg";
  EXPECT_EQ(QPXGetDebugData(pDrive.get(), path.c_str(), DEBUG_DATA_OS, 0, strPackage), QPX_STATUS_SUCCESS);
  EXPECT_EQ(path, "pkg");
  EXPECT_STREQ(strPackage, "pkg.tar");
  EXPECT_EQ(dir.Files(dir.path), std::set<std::string>{"pkg.tar"});
}

}  // namespace
