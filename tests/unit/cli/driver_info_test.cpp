// The driver-information printer on drive records: the facts with the host
// name cut to 32 characters, and a drive that is busy.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/printer.h"
#include "cli/driver_info_command.h"
#include "cli/run_globals.h"
#include "record/drive_info.h"

namespace {

// Checks the text and status that the driver-information printer gives for a drive record built in
// memory. The printer takes its drive from the global gpQuveraDrive, so a helper sets that
// pointer, captures stdout around the call and clears it again. One test expects the facts of a
// healthy drive, the other the refusal for a busy one.
std::unique_ptr<DRIVE_INFO> Drive(const char* strHostName, DRIVE_STATUS eStatus) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, "vmhba2");
  pDrive->eDriveStatus = eStatus;
  strcpy(pDrive->sDriver.strHostName, strHostName);
  strcpy(pDrive->sDriver.strOperatingSystem, "VMkernel 6.7.0");
  strcpy(pDrive->sDriver.strDriverVersion, "1.2.2.28");
  strcpy(pDrive->sDriver.strDriverName, "nvme");
  return pDrive;
}

std::string Display(PDRIVE_INFO pDrive, int* pnStatus) {
  gpQuveraDrive = pDrive;
  // With the console on and no copy file, the text goes to the captured stdout.
  gbIsSuppressSet = false;
  gfp = nullptr;
  testing::internal::CaptureStdout();
  *pnStatus = DisplayDriverOption();
  // The record belongs to the caller, who frees it at the end of the test, so the global must not
  // keep it.
  gpQuveraDrive = nullptr;
  return testing::internal::GetCapturedStdout();
}

TEST(DriverInfo, PrintsTheFactsWithAtMost32CharactersOfTheHostName) {
  const std::string strLong = "esxi-rack07-node42.storage.example.internal";  // 43 characters
  auto pDrive = Drive(strLong.c_str(), DRIVE_STATUS_IN_GOOD_HEALTH);
  // Starts at -1, so that a 0 can only come from the printer.
  int nStatus = -1;
  // The cut falls inside a label: "esxi-rack07-node42.storage.examp".
  EXPECT_EQ(Display(pDrive.get(), &nStatus),
            "Host Name       : " + strLong.substr(0, 32) +
                "\nDriver Version  : 1.2.2.28\nDriver Name     : nvme\nOS Name         : VMkernel 6.7.0\n"
                "\nDevice Name  : vmhba2\nDriver information is retrieved successfully"
                "\nCMD_STATUS   : Success \nSTATUS_CODE  : 0 \n");
  EXPECT_EQ(nStatus, 0);
}

TEST(DriverInfo, BusyDriveShowsNoFacts) {
  // The record holds the same driver facts as a healthy one, so their absence follows from the
  // status alone.
  auto pDrive = Drive("esxi-demo-01", DRIVE_STATUS_IS_BUSY);
  int nStatus = -1;
  EXPECT_EQ(Display(pDrive.get(), &nStatus),
            "\nDrive vmhba2 is busy with another operation, unable to retrieve data\n"
            "\nDevice Name  : vmhba2\nGetting driver information failed"
            "\nCMD_STATUS   : Drive is busy with another operation! \nSTATUS_CODE  : 33 \n");
  EXPECT_EQ(nStatus, 33);
}

}  // namespace
