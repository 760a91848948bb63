// The SAS part of a debug-data package.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Writes a SAS drive's identity files, log pages, vendor dumps into
// strCtrlDir and drive-info.txt into strMainDir.
QPX_STATUS GetDebugDataSASDrive(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir);
