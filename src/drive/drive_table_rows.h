// Rows of the drive table as discovery appends them.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// The rows in use, bounded by the table's 64 slots.
int DriveRowCount(const ALL_DRIVE_INFO* pDriveInfo);

// True when the table holds its 64 rows.
bool IsDriveTableFull(const ALL_DRIVE_INFO* pDriveInfo);

// Appends a copy of drive with its fill status and returns the new row, or
// null when the table is full; either way the drive counts in nDrivesFound.
PDRIVE_INFO AddDriveRow(PALL_DRIVE_INFO pDriveInfo, const DRIVE_INFO& drive, QPX_STATUS eStatus);
