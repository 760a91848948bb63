/*
 * Prints the active slot and then one line for each firmware slot. The revisions come from the log
 * passed in, while the slot count and the access of slot 1 come from the identify data in the
 * drive record. A null drive or log prints nothing. Text fields are printed with a bounded length,
 * because they may fill their arrays without a terminator.
 */
#include "cli/firmware_slots.h"

#include <cstring>

#include "cli/list_print.h"

namespace {

constexpr uint8_t kActiveSlotMask = 0x07;  // AFI bits 2:0

}  // namespace

void DisplayFirmwareSlotInfoLog(PDRIVE_INFO pDrive, PFIRMWARE_SLOT_INFO_LOG pLog) {
  if (pDrive == nullptr || pLog == nullptr) return;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  PrintListText("\n%-12s : %.*s \n", "Device Name",
                static_cast<int>(strnlen(pDrive->strDriveId, sizeof(pDrive->strDriveId))), pDrive->strDriveId);
  PrintListText("%-12s : %d\n", "Active Slot", pLog->ucAFI & kActiveSlotMask);
  const bool bSlot1ReadOnly =
      (nvme.sControllerIdentify.admin_command_capabilities.ucFRMW & NVME_FRMW_SLOT1_READ_ONLY) != 0;
  // The log describes seven slots, whatever count the identify data claims.
  const int nSlots = nvme.ucNumFirmwareSlots < NVME_FIRMWARE_SLOT_COUNT ? nvme.ucNumFirmwareSlots
                                                                        : NVME_FIRMWARE_SLOT_COUNT;
  for (int nSlot = 1; nSlot <= nSlots; ++nSlot) {
    const char* strAccess = nSlot == 1 && bSlot1ReadOnly ? "Read-Only" : "Read-Write";
    // Slots count from 1 and the array from 0, so slot 3 is at index 2. A zero first byte marks an
    // empty slot.
    const char* pRevision = pLog->aFirmwareSlots[nSlot - 1];
    if (pRevision[0] == '\0') {
      PrintListText("Slot %d       : Empty (%s)\n", nSlot, strAccess);
    } else {
      PrintListText("Slot %d       : %.*s (%s)\n", nSlot,
                    static_cast<int>(strnlen(pRevision, NVME_FIRMWARE_REVISION_LENGTH)), pRevision, strAccess);
    }
  }
}
