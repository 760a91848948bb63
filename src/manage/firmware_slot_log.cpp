/*
 * Fetches the firmware slot log with one Get Log Page call and decodes the filled struct without
 * further commands. The decoders therefore need a log whose read succeeded.
 */
#include "manage/firmware_slot_log.h"

#include <cstring>

#include "cmdset/nvme_log_page.h"

namespace {

constexpr unsigned char kActiveSlotMask = 0x07;

}  // namespace

int ReadFirmwareSlotLog(PDRIVE_INFO pDrive, PFIRMWARE_SLOT_INFO_LOG pLog) {
  memset(pLog, 0, sizeof(*pLog));
  return NVMEGetLogPage(pDrive, NVME_LOG_FIRMWARE_SLOT, reinterpret_cast<unsigned char*>(pLog),
                        static_cast<int>(sizeof(*pLog)), 0, 0);
}

// An ucAFI of 0x21 gives slot 1, as bits above 2:0 are masked off.
unsigned char ActiveFirmwareSlot(const FIRMWARE_SLOT_INFO_LOG& sLog) { return sLog.ucAFI & kActiveSlotMask; }

void ActiveSlotRevision(const FIRMWARE_SLOT_INFO_LOG& sLog, char* strRevision, size_t nSize) {
  if (nSize == 0) return;
  memset(strRevision, 0, nSize);
  const unsigned char ucSlot = ActiveFirmwareSlot(sLog);
  // Slot 0 is no slot: bytes 0-7 hold the active-slot byte, not a revision.
  if (ucSlot == 0 || nSize <= NVME_FIRMWARE_REVISION_LENGTH) return;
  // Slots count from 1, so slot 2 is aFirmwareSlots[1]; the memset above leaves the terminator
  // behind the copied characters.
  memcpy(strRevision, sLog.aFirmwareSlots[ucSlot - 1], NVME_FIRMWARE_REVISION_LENGTH);
}
