// The model-specific NVMe part of a debug-data package: drive-info.txt, the
// vendor logs and dumps, and the generic logs.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// drive-info.txt in strMainDir, the model's vendor logs in strCtrlDir and,
// when strOSDir is given, the PCI device list. 6 for a missing drive, main
// or Controller folder; else the PCI device list's status (0 without an OS
// folder). Every other failure is only logged.
QPX_STATUS GetDebugDataNVME(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir,
                            const char* strOSDir, int nDTS);

// Creates or empties <strDir>/drive-info.txt with the drive's identity,
// status and namespaces; 0, or 8 when the file cannot be written.
QPX_STATUS DumpDriveInfoNVME(const char* strDir, PDRIVE_INFO pDrive);

// Logs 04h-06h of the models that keep them, appended to their files in
// strCtrlDir; the status of the last of the three (0 at once for a model
// that keeps none).
QPX_STATUS GetGenericLogs(PDRIVE_INFO pDrive, const char* strCtrlDir);
