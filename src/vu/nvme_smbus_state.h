// VPD access and the NVMe management interface (NVMe-MI) over SMBus of the
// maker's NVMe drives of the older and the partner set (vu/nvme_vendor_model_sets.h).
// Each operation is one vendor command without data: opcode C1h on the older
// set, C2h on the partner set; CDW12 selects the interface, CDW13 is 1 to set
// and 0 to read, CDW14 carries the new state. A read returns the state in
// completion dword 0 (0: enabled).
#pragma once

#include "record/drive_info.h"

// CDW12: the interface.
#define NVME_SMBUS_SELECT_VPD 0x23
#define NVME_SMBUS_SELECT_NVME_MI 0x24
// CDW13: the action.
#define NVME_SMBUS_ACTION_READ 0
#define NVME_SMBUS_ACTION_SET 1
// CDW14 of a set.
#define NVME_SMBUS_STATE_ENABLE 0x00
#define NVME_SMBUS_STATE_DISABLE 0xFF

// Switches the interface on (bEnable) or off. pBuffer and nBuffersize go
// with the command (callers pass none); nTimeout in seconds. Returns 0; 6 for
// a missing drive or inconsistent buffer arguments; 18 (nothing sent) for a
// drive outside both sets; 24 (QPX_STATUS_COMMAND_FAILED) when the command
// fails in the transport or the drive rejects it.
int VUToggleVPDSMBUS(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout,
                     bool bEnable);
int VUToggleNVMESMBUS(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout,
                      bool bEnable);

// Reads the state into the out-value (0: enabled; non-zero: disabled); on a
// failure the out-value is left as it was. Statuses as for the toggles.
int VUGetVPDSMBUStatus(PDRIVE_INFO pDrive, int nTimeout, unsigned int* uiVPDSMBUSValue);
int VUGetNVMESMBUSStatus(PDRIVE_INFO pDrive, int nTimeout, unsigned int* uiNVMESMBUSValue);
