// The NVMe SMART / health log (log 02h) as the SMART command's attribute
// table: one row per field with the critical-warning decoding. Also serves
// the SAS model DASK2, whose record has the same layout.
#pragma once

#include <cstdio>

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// Shows the drive's SMART / health record; nNVMEAttrID is the run's JSON row
// counter (may be null). Always 0.
QPX_STATUS DisplayNVMESmartValues(DRIVE_INFO* pDrive, COMMONVARIABLES* pCommonVariables, int* nNVMEAttrID,
                                  bool bIsVerboseSet);

// Prepares a copy of the drive's record (identify thresholds copied in; 273
// added to the temperatures for driver type 6), prints the headings and the
// rows. The drive record itself is not changed. Always 0.
QPX_STATUS ParseNVMESmartValues(DRIVE_INFO* pDrive, FILE* fp, COMMONVARIABLES* pCommonVariables,
                                int* nNVMEAttrID, bool bIsVerboseSet);

// All rows of a prepared record.
void ParseNVMESmartLog(const NVME_SMART_DATA* pNVMESmartData, FILE* fp, DRIVE_MODEL eModel, int* NVMEAttr,
                       bool bIsVerboseSet);

// The critical warning rows (byte 0), and those of the endurance group
// critical warning summary (byte 6). A null record prints the status block
// of 6 instead.
void DisplayCriticalWarning(const NVME_SMART_DATA* pNVMESmartData, FILE* fp, int* NVMEAttr, bool bIsVerboseSet);
void DisplayEnduranceGroupCriticalWarning(const NVME_SMART_DATA* pNVMESmartData, FILE* fp, int* NVMEAttr,
                                          bool bIsVerboseSet);
