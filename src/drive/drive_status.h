// The drive status that the listing shows, decided from what a drive
// reports: the life left in a SATA drive's SMART attributes and its security
// lock, and the critical warnings of an NVMe drive's SMART / health log.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// SMART attribute whose normalized value holds a SATA drive's remaining life.
constexpr unsigned char SATA_LIFE_LEFT_ATTRIBUTE = 0xCA;

// The life status of the 30 SMART attributes of a SATA record: normalized
// value 0 of the life-left attribute is DRIVE_STATUS_HAS_MET_TBW, 1 to 9
// DRIVE_STATUS_NEAR_TBW; any other value, or no such attribute,
// DRIVE_STATUS_IN_GOOD_HEALTH.
DRIVE_STATUS GetLifeStatusSATA(const SATA_DRIVE_INFO* pSata);

// While eDriveStatus of the SATA record is still DRIVE_STATUS_IN_GOOD_HEALTH:
// the life status, then DRIVE_STATUS_IN_SECURITY_LOCK for a drive whose
// identify data reports it security-locked (word 128 bit 2).
void DetermineDriveStatusSATA(PDRIVE_INFO pDrive);

// eDriveStatus of an NVMe record from the critical-warning byte of its health
// log: one of bits 0-4 gives its own status (spare 303, temperature 304,
// reliability 302, read-only 4, backup 305), two or more give 306; none (bits
// 5-7 are not looked at) leaves the status as it was. Returns 0, or 6 for a
// null record.
QPX_STATUS DetermineDriveStatusNVME(PDRIVE_INFO pDrive);
