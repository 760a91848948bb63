// The NVMe part of a debug-data package: markers, the command status file,
// identify data, SMART, error log, features, telemetry, the persistent event
// log and the vendor parts.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Writes an NVMe drive's files into strCtrlDir (and drive-info.txt into
// strMainDir; strOSDir is null when the level has no OS folder). Non-zero
// only when the collection must stop without its archive.
QPX_STATUS CollectNVMEStandardLogs(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir,
                                   const char* strOSDir, int nDTS);

// Appends telemetry log ucLogID (07h host-, 08h controller-initiated), header
// and data, to the file strBuffer; 0 or the failure's status.
QPX_STATUS GetTelemetryLog(PDRIVE_INFO pDrive, const char* strBuffer, unsigned char ucLogID);

// Identify namespace data of each valid namespace, by its identifier, into
// <strOutputDir>/identify_namespace_<id>_data.bin; a failed command adds its
// status row. The status of the last namespace handled (0 when none).
QPX_STATUS GetIdentifyNamespaceData(PDRIVE_INFO pDrive, const char* strOutputDir);
