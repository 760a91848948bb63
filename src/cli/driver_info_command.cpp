/*
 * Prints the host name, driver version, driver name and operating system stored in the selected
 * drive's record, followed by a status block. It reads no drive itself, so gpQuveraDrive must have
 * been set and filled by BuildDriveTable beforehand.
 */
#include "cli/driver_info_command.h"

#include <cstdio>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "record/drive_info.h"

QPX_STATUS DisplayDriverOption() {
  const PDRIVE_INFO pDrive = gpQuveraDrive;
  // With no drive selected the status is returned without any output.
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  char strText[1024];
  if (pDrive->eDriveStatus == DRIVE_STATUS_IS_BUSY) {
    snprintf(strText, sizeof strText, "\nDrive %s is busy with another operation, unable to retrieve data\n",
             pDrive->strDriveId);
    DisplayResultCommon(strText, gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_DRIVE_IS_BUSY, pDrive->strDriveId, "Getting driver information failed",
                            gbIsSuppressSet, gfp);
    return QPX_STATUS_DRIVE_IS_BUSY;
  }
  // The precision in "%.*s" must be an int, hence the casts from sizeof. It stops the read at the
  // field's end even if no ending zero is there.
  const DRIVER_INFO& driver = pDrive->sDriver;
  // The record's texts are bounded by their fields, whatever they hold.
  snprintf(strText, sizeof strText, "%-15s : %.32s\n%-15s : %.*s\n%-15s : %.*s\n%-15s : %.*s\n", "Host Name",
           driver.strHostName, "Driver Version", static_cast<int>(sizeof driver.strDriverVersion),
           driver.strDriverVersion, "Driver Name", static_cast<int>(sizeof driver.strDriverName), driver.strDriverName,
           "OS Name", static_cast<int>(sizeof driver.strOperatingSystem), driver.strOperatingSystem);
  DisplayResultCommon(strText, gbIsSuppressSet, gfp);
  PrintErrorMessageCommon(QPX_STATUS_SUCCESS, pDrive->strDriveId, "Driver information is retrieved successfully",
                          gbIsSuppressSet, gfp);
  return QPX_STATUS_SUCCESS;
}
