// The estimated life remaining of a drive, in percent: from the unified
// SMART log or the SMART attributes of a SATA drive, from the percentage
// used of an NVMe drive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"

#pragma pack(push, 1)

// One entry of the unified SMART log (ATA general-purpose log A1h).
typedef struct _UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY {
  uint16_t usAttributeId;   // 0
  uint8_t usResvd1[4];      // 2
  uint8_t ucValue;          // 6: normalised value
  uint8_t ucWorst;          // 7
  uint64_t ullDataValue;    // 8: raw value
} UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY, *PUNIFIED_SATA_SMART_ATTRIBUTE_ENTRY;

// The header of the unified SMART log; the entries follow it.
typedef struct _UNIFIED_SATA_SMART_ATTRIBUTE_CLIENT {
  uint16_t usRevision;      // 0
  uint8_t ucLogPage;        // 2
  uint8_t ucEntrySize;      // 3
  uint16_t usEntryCount;    // 4
  uint8_t ucRsvd1[10];      // 6
  UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY aEntries[1];  // 16: usEntryCount of them
} UNIFIED_SATA_SMART_ATTRIBUTE_CLIENT, *PUNIFIED_SATA_SMART_ATTRIBUTE_CLIENT;

#pragma pack(pop)

static_assert(sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY) == 16, "unified SMART entry is 16 bytes");
static_assert(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY, ucValue) == 6, "value at 6");
static_assert(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY, ullDataValue) == 8, "raw value at 8");
static_assert(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_CLIENT, usEntryCount) == 4, "entry count at 4");
static_assert(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_CLIENT, aEntries) == 16, "entries at 16");

// 100 minus a percentage used, never below 0.
int LifeRemainingFromUsed(unsigned long long ullPercentUsed);

// The preset of the listing's life remaining: it stays when nothing
// determines the value (a drive of another maker, no life attribute), and
// the listing then shows "N/A" rather than a life of 0.
constexpr int LIFE_REMAINING_UNKNOWN = -1;

// The life remaining of a SATA (or SAS) drive into *nPercentLifeRemaining,
// which the caller presets. False only when the unified SMART log that the
// drive's model keeps could not be read; a drive of another maker, and a
// walk of the attributes that finds nothing, leave the value and answer true.
bool GetSATAPrecentageLifeTime(PDRIVE_INFO pDrive, int* nPercentLifeRemaining);

// The life remaining of an NVMe drive from its SMART/health log.
int GetNVMELifeRemaining(const DRIVE_INFO* pDrive);
