// The vendor SMART record of Varesk drives (thermal throttle level, ECRC and
// LCRC event counts) and the temperature row printer of the NVMe tables.
#pragma once

#include <cstdio>

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"
#include "record/nvme_vendor_smart_layouts.h"

// Headings (text form only) and the rows of the record. Always 0.
QPX_STATUS DisplayNVMEVUSmartValues(DRIVE_INFO* pDrive, COMMONVARIABLES* pCommonVariables,
                                    NVME_VU_SMART_VARESK* sVUSmartData);
// The rows, always through the run's printer (JSON: members of
// gpSmartJsonObject).
void ParseNVMEVUSmartLog(const NVME_VU_SMART_VARESK* sVUSmartData);

// The thermal throttle row of levels 0-3; any other level prints nothing.
void DisplayThermalThrottle(unsigned char ucThrottling);

// One temperature row with its value (verbose layout, to fp or the run's
// printer; JSON row with an id from the counter).
void PrintTemperature(unsigned int uiattrVal, FILE* fp, int* NVMEAttr, const char* strCopyString);
