// Drives behind RAID controllers, reached through the RAID controller
// library and named "mraid<controller>:<device>".
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Appends a row for each of the maker's drives of the type filter (0: all)
// behind the host's RAID controllers, up to 64 rows in the table. Returns 0
// or the status of the last library query.
QPX_STATUS GetAllMRAIDDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType);

// Checks the drive a record names by ucRaidCtrlID and ucRaidDeviceId and
// fills its type, model and location. Returns 0, 2 (no such drive) or 17
// (not one of the maker's drives).
QPX_STATUS ValidateDriveAndGetType(PDRIVE_INFO pDrive);
