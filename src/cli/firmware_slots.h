// The firmware slots of an NVMe drive (-L -i): the firmware slot information
// log (log 03h) and its printer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"

#define NVME_LOG_FIRMWARE_SLOT 0x03
constexpr int NVME_FIRMWARE_SLOT_COUNT = 7;
constexpr int NVME_FIRMWARE_REVISION_LENGTH = 8;

#pragma pack(push, 1)

// Firmware slot information log (NVMe base specification, log identifier 03h).
typedef struct _FIRMWARE_SLOT_INFO_LOG {
  uint8_t ucAFI;                      // 0: bits 2:0 active slot, bits 6:4 slot at the next reset
  uint8_t ucReserved1[7];             // 1-7
  char aFirmwareSlots[NVME_FIRMWARE_SLOT_COUNT][NVME_FIRMWARE_REVISION_LENGTH];  // 8: FRS1-FRS7
  uint8_t ucReserved64[448];          // 64-511
} FIRMWARE_SLOT_INFO_LOG, *PFIRMWARE_SLOT_INFO_LOG;

#pragma pack(pop)

static_assert(sizeof(FIRMWARE_SLOT_INFO_LOG) == 512, "firmware slot log is 512 bytes");
static_assert(offsetof(FIRMWARE_SLOT_INFO_LOG, aFirmwareSlots) == 8, "FRS1 at 8");

// The active slot and each slot's revision and access.
void DisplayFirmwareSlotInfoLog(PDRIVE_INFO pDrive, PFIRMWARE_SLOT_INFO_LOG pLog);
