// The capacity change-definition command of the Tirnel drives of one customer
// variant (P4L60PRO, P4L60MAX): one vendor admin command (C0h, no data) that
// sets the drive's defined capacity in GB, or unlocks that setting, guarded
// by a check value derived from the user's key and the drive's serial number.
#pragma once

#include <cstdint>

#include "record/drive_info.h"

// CDW10 of the command: the unlock request, or the capacity request with the
// capacity in GB in bits 15-0.
constexpr uint32_t kCdcUnlockRequest = 0x00300000;
constexpr uint32_t kCdcCapacityRequest = 0x00200000;

// Sends the command to pDrive: the unlock request when bUnlock (usCapacity
// is then ignored), else the capacity usCapacity. The key is used only to
// form the check value; it is neither stored nor logged. Returns 0 when the
// drive took the request; 6 for a null drive or a serial number shorter than
// eight characters (nothing is sent); the transport's failure as it came;
// 24 (QPX_STATUS_COMMAND_FAILED) when the drive refused it (a wrong key or
// capacity: a non-zero completion status).
int VUTirnelChangeDefinitionZorvek(PDRIVE_INFO pDrive, uint32_t uiKey, uint16_t usCapacity, bool bUnlock);
