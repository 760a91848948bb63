// The SATA part of a debug-data package: identify data, SMART logs and data,
// the vendor part and the general-purpose logs.
#pragma once

#include "record/drive_info.h"

// Writes a SATA drive's files into strCtrlDir and drive-info.txt into
// strMainDir; failures are logged, never stop the collection.
void CollectSATAStandardLogs(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir);
