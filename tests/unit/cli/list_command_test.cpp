// The list command's walk over a hand-made drive table: which drives are
// reported, passed over or counted, and the final status and block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cli/list_command.h"
#include "cli/run_globals.h"
#include "record/drive_info.h"

namespace {

struct FreeTable {
  void operator()(ALL_DRIVE_INFO* p) const { free(p); }
};

// A row: its fill status and whether the drive answered busy.
struct Row {
  int nStatus;
  bool bBusy;
};

// The status block as the status printer writes it.
std::string Block(const std::string& strDevice, const std::string& strText, const std::string& strStatus,
                  int nCode) {
  std::string strBlock;
  if (!strDevice.empty()) strBlock += "\nDevice Name  : " + strDevice;
  return strBlock + "\n" + strText + "\nCMD_STATUS   : " + strStatus + " \nSTATUS_CODE  : " +
         std::to_string(nCode) + " \n";
}

struct ListCase {
  const char* strName;
  LISTSUBOPTIONSFLAG eMode;
  std::vector<Row> rows;
  int nStatus;
  std::vector<std::string> aExpected;  // pieces of the output, in this order
  std::vector<std::string> aAbsent;    // texts that must not appear
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) { return os << c.strName; }

class ListCommandTest : public ::testing::TestWithParam<ListCase> {
 protected:
  void TearDown() override { gpAllQuveraDrives = nullptr; }
};

TEST_P(ListCommandTest, ReportsCountsAndSettlesTheStatus) {
  const ListCase& c = GetParam();
  std::unique_ptr<ALL_DRIVE_INFO, FreeTable> table(
      static_cast<ALL_DRIVE_INFO*>(calloc(1, sizeof(ALL_DRIVE_INFO))));
  ASSERT_TRUE(table);
  table->nDriveCount = static_cast<int>(c.rows.size());
  for (size_t i = 0; i < c.rows.size(); ++i) {
    DRIVE_INFO& drive = table->aDriveInfo[i];
    drive.eDriveType = SATA;  // a SATA drive of another maker: no command is sent for it
    snprintf(drive.strDriveId, sizeof(drive.strDriveId), "disk%zu", i);
    drive.eDriveStatus = c.rows[i].bBusy ? DRIVE_STATUS_IS_BUSY : DRIVE_STATUS_IN_GOOD_HEALTH;
    table->aDriveStatus[i] = static_cast<QPX_STATUS>(c.rows[i].nStatus);
  }
  gpAllQuveraDrives = table.get();
  gcDriveName[0] = '\0';
  char strJson[1] = "";

  testing::internal::CaptureStdout();
  const int nStatus = DisplayListOption(c.eMode, static_cast<int>(c.rows.size()), strJson, 0);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nStatus, c.nStatus);
  size_t nAt = 0;
  for (const std::string& strPiece : c.aExpected) {
    const size_t nFound = strOut.find(strPiece, nAt);
    ASSERT_NE(nFound, std::string::npos) << "missing in order: " << strPiece << "\n--- output:\n" << strOut;
    nAt = nFound + strPiece.size();
  }
  for (const std::string& strText : c.aAbsent) {
    EXPECT_EQ(strOut.find(strText), std::string::npos) << strText << "\n--- output:\n" << strOut;
  }
}

const char kFailure[] = "Listing the drive information failed";
const char kSuccess[] = "Drive information is retrieved successfully";
const char kBusyText[] = "Drive is busy with another operation!";

INSTANTIATE_TEST_SUITE_P(
    Tables, ListCommandTest,
    ::testing::Values(
        ListCase{"AllShown", SSD_NO_LIST_SUBFLAG, {{0, false}, {0, false}}, 0,
                 {"Device Name          : disk0\n", "Device Name          : disk1\n",
                  Block("", kSuccess, "Success", 0)},
                 {}},
        // A drive shown after a failed one does not turn the failure into success.
        ListCase{"FailureThenShownDrive", SSD_NO_LIST_SUBFLAG, {{7, false}, {0, false}}, 7,
                 {Block("disk0", kFailure, "I/O Error", 7), "Device Name          : disk1\n",
                  Block("", kFailure, "I/O Error", 7)},
                 {"Device Name          : disk0\n"}},
        ListCase{"OneBusyDrive", SSD_NO_LIST_SUBFLAG, {{0, false}, {0, true}}, 33,
                 {"\nDrive disk1 is busy with another operation, unable to retrieve data\n",
                  Block("disk1", kFailure, kBusyText, 33), Block("", kFailure, kBusyText, 33)},
                 {}},
        ListCase{"TwoBusyDrives", SSD_NO_LIST_SUBFLAG, {{0, true}, {0, true}}, 153,
                 {"\nDrive disk0 is busy", "\nDrive disk1 is busy",
                  Block("", kFailure, "Unable to get all drives info data.", 153)},
                 {}},
        ListCase{"BusyAndFailed", SSD_NO_LIST_SUBFLAG, {{7, false}, {0, true}, {0, false}}, 153,
                 {Block("disk0", kFailure, "I/O Error", 7), "\nDrive disk1 is busy",
                  Block("", kFailure, "Unable to get all drives info data.", 153)},
                 {}},
        // One drive: its own block stands, without a second one.
        ListCase{"SingleFailedDrive", SSD_NO_LIST_SUBFLAG, {{7, false}}, 7,
                 {Block("disk0", kFailure, "I/O Error", 7)},
                 {"\nCMD_STATUS   : I/O Error \nSTATUS_CODE  : 7 \n\nCMD_STATUS"}},
        ListCase{"NoDrives", SSD_NO_LIST_SUBFLAG, {}, 0, {Block("", kSuccess, "Success", 0)}, {}},
        // A drive that is not valid is still shown.
        ListCase{"NotValidDriveShown", SSD_NO_LIST_SUBFLAG, {{17, false}, {0, false}}, 0,
                 {"Device Name          : disk0\n", Block("", kSuccess, "Success", 0)},
                 {}},
        // PCIe details concern NVMe drives: a failed SATA drive is neither reported nor counted.
        ListCase{"PcieDetailsPassOverSata", SSD_PCIE_FLAG, {{7, false}, {0, true}}, 0,
                 {Block("", "PCIe information is retrieved successfully", "Success", 0)},
                 {"disk0", "disk1"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.strName); });

// NVMe drives without their driver are left to the frame's report; in
// console JSON no drive array was opened, so none is closed (a lone "]"
// would break the document).
TEST(ListCommand, DriverFailuresLeaveNoDriveArrayOnTheConsole) {
  std::unique_ptr<ALL_DRIVE_INFO, FreeTable> table(
      static_cast<ALL_DRIVE_INFO*>(calloc(1, sizeof(ALL_DRIVE_INFO))));
  ASSERT_TRUE(table);
  const QPX_STATUS aStatus[] = {QPX_STATUS_DRIVER_NOT_FOUND, QPX_STATUS_DRIVER_DISABLED,
                                QPX_STATUS_DRIVER_DISABLED};
  table->nDriveCount = 3;
  for (int i = 0; i < 3; ++i) {
    table->aDriveInfo[i].eDriveType = NVME;
    snprintf(table->aDriveInfo[i].strDriveId, sizeof(table->aDriveInfo[i].strDriveId), "vmhba%d", i + 1);
    table->aDriveStatus[i] = aStatus[i];
  }
  gpAllQuveraDrives = table.get();
  gcDriveName[0] = '\0';
  char strJson[1] = "";
  for (int nCount : {3, 1}) {
    testing::internal::CaptureStdout();
    const int nStatus = DisplayListOption(SSD_JSON_CONSOLE_FLAG, nCount, strJson, 0);
    const std::string strOut = testing::internal::GetCapturedStdout();
    // Three: two or more drives not shown; one: its own status, and no array to close.
    EXPECT_EQ(nStatus, nCount == 3 ? 153 : QPX_STATUS_DRIVER_NOT_FOUND);
    EXPECT_EQ(strOut, "") << nCount;
  }
  gpAllQuveraDrives = nullptr;
}

TEST(ListCommand, OneDriveRunNamesTheDriveInTheFinalBlock) {
  std::unique_ptr<DRIVE_INFO, void (*)(void*)> pDrive(static_cast<DRIVE_INFO*>(calloc(1, sizeof(DRIVE_INFO))),
                                                     free);
  ASSERT_TRUE(pDrive);
  pDrive->eDriveType = SATA;
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "%s", "disk9");
  gpQuveraDrive = pDrive.get();
  snprintf(gcDriveName, sizeof(gcDriveName), "%s", "disk9");
  char strJson[1] = "";
  testing::internal::CaptureStdout();
  const int nStatus = DisplayListOption(SSD_DRIVE_FLAG, 5, strJson, 0);  // the count is replaced by 1
  const std::string strOut = testing::internal::GetCapturedStdout();
  gpQuveraDrive = nullptr;
  gcDriveName[0] = '\0';
  EXPECT_EQ(nStatus, 0);
  EXPECT_EQ(strOut.find("\nDevice Name          : disk9"), 0u) << strOut;
  const std::string strBlock =
      Block("disk9", "Listing the detailed drive information is retrieved successfully", "Success", 0);
  ASSERT_GE(strOut.size(), strBlock.size());
  EXPECT_EQ(strOut.substr(strOut.size() - strBlock.size()), strBlock) << strOut;
}

}  // namespace
