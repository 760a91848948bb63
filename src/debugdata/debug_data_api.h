// The public drive API's debug-data entry.
#pragma once

#include "base/status.h"
#include "record/drive_api_types.h"
#include "record/drive_info.h"

// Size of the path buffers of a collection (strPackagePath included).
constexpr int QPX_DEBUG_DATA_PATH_SIZE = 1024;

// Checks the drive and level and collects the drive's debug data into the
// archive strFilePath (GetDebugData) on a copy of the path, so the caller's
// text is never changed. 6 for a null drive or path or an unknown level, 18
// for an unsupported model or drive type, the drive check's status, else the
// collection's. When strPackagePath (a buffer of QPX_DEBUG_DATA_PATH_SIZE
// bytes) is given, it receives the name the collection left: the archive's,
// or the folder's when the archive failed.
QPX_STATUS QPXGetDebugData(PDRIVE_INFO pDrive, const char* strFilePath, DEBUG_DATA_LEVEL eLevel, int nDTS,
                           char* strPackagePath = nullptr);
