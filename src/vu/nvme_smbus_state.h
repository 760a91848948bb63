// The state of VPD access and of NVMe-MI over SMBus of the maker's NVMe drives.
#pragma once

#include "drive/drive_info.h"

// Reads the state into the out-value (0: enabled); nTimeout in seconds.
int VUGetVPDSMBUStatus(PDRIVE_INFO pDrive, int nTimeout, unsigned int* uiVPDSMBUSValue);
int VUGetNVMESMBUSStatus(PDRIVE_INFO pDrive, int nTimeout, unsigned int* uiNVMESMBUSValue);
