// The model-specific NVMe part of a debug-data package: drive-info.txt, the
// vendor logs and dumps, and the generic logs.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// drive-info.txt in strMainDir, the model's vendor logs in strCtrlDir and,
// when strOSDir is given, the PCI device list.
QPX_STATUS GetDebugDataNVME(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir,
                            const char* strOSDir, int nDTS);

// Logs 04h-06h of the models that keep them, into strCtrlDir.
QPX_STATUS GetGenericLogs(PDRIVE_INFO pDrive, const char* strCtrlDir);
