/*
 * Picks and checks NVMe firmware slots by computation alone, sending no command to the drive. The
 * two choosing functions settle a slot from the model, the active slot and the request, then pass
 * it with the model's lowest slot to CheckRange for the verdict. IsActivatableSlot is separate and
 * judges a slot by the log.
 */
#include "manage/firmware_slot_choice.h"

#include "manage/model_checks.h"
#include "record/nvme_layouts.h"

namespace {

bool IsP8M60(DRIVE_MODEL eModel) { return eModel == P8M60MAX || eModel == P8M60PRO; }
// Relies on the P8P70 models being adjacent in DRIVE_MODEL.
bool IsP8P70(DRIVE_MODEL eModel) { return eModel >= P8P70ECO && eModel <= P8P70PRO; }

// The models that write slot 2 by default while their read-only slot 1 is active.
bool WritesSlot2OverReadOnlySlot1(DRIVE_MODEL eModel) {
  return (eModel >= P4J30ECO && eModel <= P4J30PRO) || eModel == P8S90PRO || eModel == P8S90MAX ||
         eModel == P8S90ECO;
}

FIRMWARE_SLOT_CHOICE CheckRange(uint32_t nSlot, uint32_t nLowest, uint8_t ucNumFirmwareSlots) {
  const bool bInRange = nSlot >= nLowest && nSlot <= ucNumFirmwareSlots;
  return {nSlot, bInRange ? FIRMWARE_SLOT_ACCEPTED : FIRMWARE_SLOT_OUT_OF_RANGE};
}

}  // namespace

FIRMWARE_SLOT_CHOICE ChooseFirmwareUpdateSlot(const FIRMWARE_SLOT_REQUEST& r) {
  const uint32_t nActive = r.ucActiveSlot;
  const bool bSlot1ReadOnly = (r.ucFRMW & NVME_FRMW_SLOT1_READ_ONLY) != 0;
  uint32_t nSlot = r.bSlotGiven ? r.nSlot : 0;
  uint32_t nLowest = 0;
  if (IsP8M60(r.eModel)) {
    if (!r.bSlotGiven) nSlot = nActive == 1 ? 2 : nActive;
    // Also holds for a given slot: an explicit 0 with slot 1 active becomes 1 below and is then
    // refused.
    nLowest = 2;
  } else if (IsP4G10(r.eModel)) {
    if (!r.bSlotGiven) nSlot = nActive;
    nLowest = 1;
  }
  bool bCheckReadOnly = true;
  if (nSlot == 0) {
    if (WritesSlot2OverReadOnlySlot1(r.eModel) && bSlot1ReadOnly && nActive == 1) {
      // The range check still applies, so a drive with a single slot refuses this choice.
      nSlot = 2;
      bCheckReadOnly = false;
    } else {
      nSlot = nActive;
    }
  }
  if (bCheckReadOnly && bSlot1ReadOnly && nSlot == 1) return {nSlot, FIRMWARE_SLOT_READ_ONLY};
  return CheckRange(nSlot, nLowest, r.ucNumFirmwareSlots);
}

FIRMWARE_SLOT_CHOICE ChooseUnifiedImageSlot(const FIRMWARE_SLOT_REQUEST& r) {
  uint32_t nLowest = 0;
  if (IsP8M60(r.eModel)) {
    nLowest = 2;
  } else if (IsP4G10(r.eModel) || IsP8P70(r.eModel)) {
    nLowest = 1;
  }
  uint32_t nSlot = r.nSlot;
  if (!r.bSlotGiven) nSlot = IsP8M60(r.eModel) && r.ucActiveSlot == 1 ? 2 : r.ucActiveSlot;
  return CheckRange(nSlot, nLowest, r.ucNumFirmwareSlots);
}

bool IsActivatableSlot(const FIRMWARE_SLOT_INFO_LOG& sLog, uint32_t nSlot, uint8_t ucNumFirmwareSlots) {
  // Zero must be excluded before the index nSlot - 1, which would wrap around for an unsigned 0.
  if (nSlot == 0 || nSlot > ucNumFirmwareSlots || nSlot > NVME_FIRMWARE_SLOT_COUNT) return false;
  return sLog.aFirmwareSlots[nSlot - 1][0] != '\0';
}
