// This host has no RAID controller library, so no drive sits behind a RAID
// controller: the scan finds no member and every "mraid" name is refused as
// a name that designates no drive.
#include "drive/raid_drives.h"

#include "base/log.h"

namespace {

constexpr const char kModule[] = "Storelib";

}  // namespace

QPX_STATUS GetAllMRAIDDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType) {
  (void)pDriveInfo;
  (void)eDriveType;
  LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to load storelib API, return status of %d.",
             QPX_STATUS_SYSTEM_ERROR);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS ValidateDriveAndGetType(PDRIVE_INFO pDrive) {
  LogMessage(kModule, LOGLEVEL_ERROR, "MRAID Device %s is not valid!\n",
             pDrive != nullptr ? pDrive->strDriveId : "");
  return QPX_STATUS_DRIVE_NOT_VALID;
}
