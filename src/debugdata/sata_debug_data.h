// The SATA vendor part of a debug-data package: drive-info.txt and the
// maker's vendor-unique dumps of some models.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// drive-info.txt in strMainDirName, then the firmware version and fuse id
// dumps of the models that have them, in strCtrlDirName; the status of the
// last step that ran, 6 for a null folder.
QPX_STATUS GetDebugDataClientDrive(PDRIVE_INFO pDrive, const char* strMainDirName, const char* strCtrlDirName);

// Creates or empties <strFileName>/drive-info.txt with the drive's identity,
// status, SMART, link and TCG lines; 0 or 8.
QPX_STATUS DumpDriveInfoClientDrive(const char* strFileName, PDRIVE_INFO pDrive);

// The firmware version block (1,024 bytes on the JV621, whose read takes
// two sectors; else 1,536) appended to firmware_version.bin in strOutputDir.
QPX_STATUS GetFWVersionDataClientDrive(PDRIVE_INFO pDrive, const char* strOutputDir);
