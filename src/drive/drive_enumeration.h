// Drive enumeration: all drives of the host into a drive table, or the
// record of one named drive; the validity gate of the drive operations.
//
// Discovery runs in a fixed order (drives behind RAID controllers, SATA and
// SAS drives from the host's device list, NVMe adapters) and stops at 64
// rows; the rows are sorted by device name and filled by their type. Each
// filled table is also kept, for the rest of the process, in the cache of
// its type filter (0 all, 1 SATA, 2 SAS, 3 NVMe); nothing invalidates the
// caches.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Fills the caller's zeroed table with every drive of the type filter (0:
// all types). With readFromCache, a cache of the filter that was filled
// before is copied instead and nothing is sent to any drive. 0, 6 (no table,
// filter 4 or more), 9 (no drive) or the status of a failed discovery step;
// per-drive fill failures stand in aDriveStatus.
QPX_STATUS QPXGetAllDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType, bool readFromCache);

// Determines the type of the device named in strDriveId of a zeroed record
// and fills the record. 6 for no record, else the status of the type
// determination or of the fill.
QPX_STATUS QPXGetDriveInfo(PDRIVE_INFO pDrive);

// The discovery sequence: appends the rows of the type filter in discovery
// order, unsorted and unfilled. Returns 0 or the status of the step that
// failed (the rows found before it stay).
QPX_STATUS GetAllOSDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType);

// Finds the interface of a named device: "mraid<c>:<d>" names (any case) go
// to the RAID library (17 for a malformed one), all others are probed as
// SAS, SATA and NVMe in that order. Sets eDriveType; the name is lower-cased
// in place except for "t10.ATA" device paths. Returns 0, 2 (no such device),
// 6 (no valid name of any kind), 17 or 33 (busy).
QPX_STATUS DetermineDriveType(PDRIVE_INFO pDrive);

// The gate of every public drive operation: 0 when the record names a drive
// that may be used (with bOnlySupported, SATA drives of another maker are
// refused with 17); 18 for a drive type it does not know.
QPX_STATUS IsDriveValid(PDRIVE_INFO pDrive, bool bOnlySupported);

// Checks that every name of the comma-separated list strDUTList is the
// device name of a row of the table; the first that is not is printed as
// "Error: <name> is not a valid DUTs list!" and gives 6. An empty list, or no
// list or table, gives 6 as well; 1 when no working copy can be made.
QPX_STATUS IsDUTListValid(const char* strDUTList, PALL_DRIVE_INFO pDriveInfo);

// For a SATA drive not behind a RAID controller: reads the host's block
// device link of the drive's Linux disk name ("/sys/block/sd<letters>" from
// nDriveIndex, or its "device" link) and sets bUSBSATADevice when the link's
// target runs through a USB bus. 0, 6 (no record, negative index) or 19
// (neither link can be read). Other drives: 0, nothing changed.
QPX_STATUS CheckIsDriveUSB(PDRIVE_INFO pDrive);

// The number of the host's drives of the type filter (0 all, 1 SATA, 2 SAS,
// 3 NVMe) by the host's listings: SATA, SAS and NVMe counts added up. 0, 6
// (no count, filter 4 or more) or the status of the first count that fails.
QPX_STATUS GetActualDriveCount(int nType, int* pnDriveCount);
