// The SATA part of a debug-data package: identify data, SMART logs and data,
// the vendor part and the general-purpose logs.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Writes a SATA drive's files into strCtrlDir and drive-info.txt into
// strMainDir; failures are logged, never stop the collection. A drive whose
// SMART was disabled has it enabled for the SMART reads and disabled again.
void CollectSATAStandardLogs(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir);

// Appends every general-purpose log the directory lists (but 02h, 03h, 24h,
// E0h and, on some models, 25h) to gplog_<XX>.bin in strOutputDir; 25h goes
// twice, 3 s apart, to gplog_25_first.bin and gplog_25_second.bin. 18 for a
// drive that is not SATA or in IDE mode, the validity status, 19 for a
// directory that stays empty, 8 for an allocation failure, a write's
// failure; else the status of the last log handled.
QPX_STATUS GetGPLogs(PDRIVE_INFO pDrive, const char* strOutputDir);
