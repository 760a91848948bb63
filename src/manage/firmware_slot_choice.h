// The NVMe firmware slot an image update writes and the slot a slot change
// may make active: pure rules over the model, the controller's FRMW bits,
// the active slot and the slot the user gave.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "cli/firmware_slots.h"
#include "record/drive_model.h"

typedef enum _FIRMWARE_SLOT_VERDICT : int {
  FIRMWARE_SLOT_ACCEPTED = 0,
  FIRMWARE_SLOT_READ_ONLY = 1,     // slot 1 is read-only (FRMW bit 0)
  FIRMWARE_SLOT_OUT_OF_RANGE = 2,  // below the model's lowest slot or above the slot count
} FIRMWARE_SLOT_VERDICT;

typedef struct _FIRMWARE_SLOT_CHOICE {
  uint32_t nSlot;                 // the slot chosen (written back to the run's record)
  FIRMWARE_SLOT_VERDICT eVerdict;
} FIRMWARE_SLOT_CHOICE;

// What the slot rules know of the drive and the request.
typedef struct _FIRMWARE_SLOT_REQUEST {
  DRIVE_MODEL eModel;
  uint8_t ucFRMW;            // identify controller byte 260
  uint8_t ucActiveSlot;      // log 03h byte 0 bits 2:0
  uint8_t ucNumFirmwareSlots;
  bool bSlotGiven;           // -S (firmware command) or -i (unified image)
  uint32_t nSlot;            // its value
} FIRMWARE_SLOT_REQUEST;

// The slot of a firmware image update (-F -U). P8M60MAX/PRO without a slot
// take the active slot, or 2 when slot 1 is active, and never go below 2;
// P4G10ECO/MAX take the active slot and never go below 1; other models keep
// the given slot. Slot 0 then becomes the active slot, except on the P4J30
// and P8S90 models whose read-only slot 1 is active: they write slot 2. A
// read-only slot 1 is refused, then a slot outside the model's range.
FIRMWARE_SLOT_CHOICE ChooseFirmwareUpdateSlot(const FIRMWARE_SLOT_REQUEST& request);

// The slot of a unified image update (-T). Without -i the active slot, or 2
// on P8M60MAX/PRO whose slot 1 is active; the lowest slot is 2 for
// P8M60MAX/PRO, 1 for P4G10ECO/MAX and P8P70ECO/MAX/PRO, else 0.
FIRMWARE_SLOT_CHOICE ChooseUnifiedImageSlot(const FIRMWARE_SLOT_REQUEST& request);

// True when slot nSlot can be made active: 1 to the slot count (and to the
// log's seven slots) and holding an image (its revision's first byte is not
// zero).
bool IsActivatableSlot(const FIRMWARE_SLOT_INFO_LOG& sLog, uint32_t nSlot, uint8_t ucNumFirmwareSlots);
