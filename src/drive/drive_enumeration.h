// Drive enumeration: all drives of the host into a drive table, or the
// record of one named drive. Each filled table is also kept in a per-type
// cache for the rest of the run.
#pragma once

#include "base/status.h"
#include "drive/drive_info.h"

// Fills the caller's zeroed table with every drive of the type filter (0:
// all types). With readFromCache, a cache of the filter that was filled
// before is copied instead. 0, 6 (no table, filter 4 or more), 9 (no drive)
// or the status of a failed discovery step; per-drive fill failures stand in
// aDriveStatus.
QPX_STATUS QPXGetAllDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType, bool readFromCache);

// Determines the type of the device named in strDriveId of a zeroed record
// and fills the record. 6 for no record, else the status of the type
// determination or of the fill.
QPX_STATUS QPXGetDriveInfo(PDRIVE_INFO pDrive);
