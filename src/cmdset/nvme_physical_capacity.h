// Physical capacity management of P1U70IT and P3H30: a vendor feature that
// dedicates part of the flash to SLC mode, with its facts in the vendor area
// of Identify Controller and three vendor admin commands (C0h set, C4h lock,
// C8h unlock).
#pragma once

#include <cstdint>

#include "record/drive_info.h"

#define NVME_ADMIN_PCM_SET 0xC0
#define NVME_ADMIN_PCM_LOCK 0xC4
#define NVME_ADMIN_PCM_UNLOCK 0xC8
#define NVME_PCM_TIMEOUT_S 10

// Identify Controller byte 3280 bits 2-1.
typedef enum _PCM_STATE {
  PCM_STATE_LOCKED = 0,
  PCM_STATE_UNLOCKED = 1,
  PCM_STATE_TEMP_LOCKED = 2,
  PCM_STATE_OTHER = 3,
} PCM_STATE;

// Facts of the cached Identify Controller data: byte 3280 bit 0 supported,
// bits 2-1 the state; byte 3281 non-zero when an SLC capacity is configured;
// bytes 3283-3290 that capacity in bytes (little-endian).
bool IsPCMSupported(const DRIVE_INFO* pDrive);
PCM_STATE GetPCMState(const DRIVE_INFO* pDrive);
bool IsSLCConfigured(const DRIVE_INFO* pDrive);
unsigned long long GetSLCCapacityBytes(const DRIVE_INFO* pDrive);

// Each answers 18 for another model and 64 without PCM support. Set: 62
// while locked, 65 while temporarily locked, 6 for a percentage other than
// 0, 10, 20, 30, 40, 50 or 100. Lock: 62 when already locked. Unlock: 63
// when unlocked, 65 while temporarily locked.
int NVMEPhysicalCapacityManagement(PDRIVE_INFO pDrive, short sSLCCapacity);
int NVMEPhysicalCapacityLock(PDRIVE_INFO pDrive);
int NVMEPhysicalCapacityUnlock(PDRIVE_INFO pDrive);
