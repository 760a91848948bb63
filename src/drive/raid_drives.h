// Drives behind RAID controllers, reached through the RAID controller
// library and named "mraid<controller>:<device>": discovery of the maker's
// drives behind every controller, validation of a named member, and its
// place in a logical drive.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"
#include "record/raid_layouts.h"

// Decides whether drive ucDeviceId of controller ucCtrlId, described by
// *pPDInfo, is one of the maker's drives of type eType (0: any), and its
// model. 6 for a null pbIsValid or pPDInfo; a drive that is no disk, of
// another interface or a SAS drive (the host's SCSI path does not reach it)
// is not valid (0). Otherwise the status of the identity read (IDENTIFY
// DEVICE or Identify Controller).
QPX_STATUS IsValidStorelibDrive(unsigned char ucCtrlId, unsigned char ucDeviceId, MR_PD_INFO* pPDInfo,
                                DRIVE_TYPE eType, bool* pbIsValid, DRIVE_MODEL* pModel);

// Appends a row for each of the maker's drives of the type filter (0: all)
// behind the host's RAID controllers, up to 64 rows in the table. A member
// that cannot be read is skipped; the
// scan itself returns 0 (also when the library is absent), 6 for a null table.
QPX_STATUS GetAllMRAIDDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType);

// Checks the drive a record names by ucRaidCtrlID and ucRaidDeviceId and
// fills its type, model, location and array placement. Returns 0, 2 (no such
// controller or device, or its list or record cannot be read), 17 (not one
// of the maker's drives), the library's 19, or the identity read's status.
QPX_STATUS ValidateDriveAndGetType(PDRIVE_INFO pDrive);

// Sets bIsInArray when the drive belongs to a logical drive of its
// controller, with that logical drive's target id in *pucLD (255 when none).
// Returns 0 or 19.
QPX_STATUS IsDriveInArray(PDRIVE_INFO pDrive, unsigned char* pucLD);

// Counts the maker's drives of type nType (0: any) behind all controllers.
QPX_STATUS GetActualDriveCountStorelib(DRIVE_TYPE nType, int* pnDriveCount);
