// NVMe settings of the manage command that no command line reaches:
// arbitration, temperature threshold, the SMBus interfaces and the debug and
// hardware event log configuration. Each prints its status block for
// gpQuveraDrive.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// Set Features 01h (arbitration) with ulValue.
QPX_STATUS SetArbitrationNVME(unsigned long ulValue);
// Set Features 04h (temperature threshold) with ucTmax in degrees Celsius
// (unchanged on the Windows 8.1 inbox driver).
QPX_STATUS SetTemperatureNVME(unsigned char ucTmax);
// VPD over SMBus of a 2.5in drive of the older set on or off (bVPDSMBUSEnable).
QPX_STATUS ToggleVPDSMBUS(PCOMMONVARIABLES pRecord);
// The NVMe-MI over SMBus of a drive of the older set on or off (bNVMESMBUSEnable).
QPX_STATUS ToggleNVMESMBUS(PCOMMONVARIABLES pRecord);
// Not supported on any drive (18).
QPX_STATUS ConfigureDebugLog(PDRIVE_INFO pDrive, int nSetting);
QPX_STATUS ConfigureHwEventLog(PDRIVE_INFO pDrive, unsigned int* puiSetting);
