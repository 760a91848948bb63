// The name and version of the host driver that serves a SATA or SAS drive,
// from the host's path list, adapter list and module information.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Fills strDriverName and strDriverVersion of pDriverInfo for the SATA or
// SAS drive pDrive (either stays empty when the host does not name it).
// Returns 0, 8 (a host listing cannot be run) or 7 (the version pattern
// cannot be compiled).
QPX_STATUS GetVMwareDriverVersion(PDRIVER_INFO pDriverInfo, PDRIVE_INFO pDrive);
