// The slot rules of the firmware and unified-image updates and of a slot
// change, as one table each.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "manage/firmware_slot_choice.h"

namespace {

enum RULE { UPDATE, UNIFIED };

struct SlotCase {
  RULE eRule;
  DRIVE_MODEL eModel;
  uint8_t ucFRMW;        // bit 0: slot 1 read-only
  uint8_t ucActive;
  int nGiven;            // -S / -i, or -1 when not given
  uint32_t nSlot;        // expected slot
  FIRMWARE_SLOT_VERDICT eVerdict;
};

const uint8_t RO = 0x01;
const uint8_t RW = 0x00;
const FIRMWARE_SLOT_VERDICT OK = FIRMWARE_SLOT_ACCEPTED;
const FIRMWARE_SLOT_VERDICT READ_ONLY = FIRMWARE_SLOT_READ_ONLY;
const FIRMWARE_SLOT_VERDICT RANGE = FIRMWARE_SLOT_OUT_OF_RANGE;

// Every drive below has 4 slots.
const std::vector<SlotCase> kCases = {
    // P8M60: never slot 1 by default, lowest slot 2.
    {UPDATE, P8M60MAX, RW, 1, -1, 2, OK},
    {UPDATE, P8M60PRO, RW, 3, -1, 3, OK},
    {UPDATE, P8M60MAX, RW, 1, 1, 1, RANGE},
    {UPDATE, P8M60MAX, RW, 1, 4, 4, OK},
    {UPDATE, P8M60MAX, RW, 0, -1, 0, RANGE},  // no active slot reported
    // P4G10: the active slot, lowest 1.
    {UPDATE, P4G10ECO, RW, 2, -1, 2, OK},
    {UPDATE, P4G10MAX, RO, 1, -1, 1, READ_ONLY},
    {UPDATE, P4G10MAX, RW, 1, 5, 5, RANGE},
    // Other models: slot 0 (or none given) is the active slot.
    {UPDATE, P8P70PRO, RW, 3, -1, 3, OK},
    {UPDATE, P8P70PRO, RW, 3, 0, 3, OK},
    {UPDATE, P3H30, RO, 1, -1, 1, READ_ONLY},
    {UPDATE, P3H30, RO, 2, 1, 1, READ_ONLY},
    // P4J30 and P8S90 step over their active read-only slot 1.
    {UPDATE, P4J30PRO, RO, 1, -1, 2, OK},
    {UPDATE, P8S90ECO, RO, 1, 0, 2, OK},
    {UPDATE, P8S90MAX, RW, 1, -1, 1, OK},
    {UPDATE, P4J30ECO, RO, 3, -1, 3, OK},
    {UPDATE, P4J30MAX, RO, 2, 1, 1, READ_ONLY},
    // Unified image: lowest slot 2 on P8M60, 1 on P4G10 and P8P70, else 0;
    // the read-only bit is not looked at.
    {UNIFIED, P8M60MAX, RW, 2, -1, 2, OK},
    {UNIFIED, P8M60PRO, RW, 1, -1, 2, OK},
    {UNIFIED, P8M60MAX, RW, 2, 1, 1, RANGE},
    {UNIFIED, P8P70PRO, RW, 2, 0, 0, RANGE},
    {UNIFIED, P4G10ECO, RW, 2, 0, 0, RANGE},
    {UNIFIED, P4J30PRO, RO, 1, 0, 0, OK},
    {UNIFIED, P4J30PRO, RO, 1, -1, 1, OK},
    {UNIFIED, P8S90PRO, RW, 1, 5, 5, RANGE},
};

TEST(FirmwareSlotChoice, ModelRulesTable) {
  for (const SlotCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.eRule == UPDATE ? "update" : "unified") << " model " << c.eModel
                                    << " FRMW " << int(c.ucFRMW) << " active " << int(c.ucActive) << " given "
                                    << c.nGiven);
    const FIRMWARE_SLOT_REQUEST request = {c.eModel, c.ucFRMW, c.ucActive, 4, c.nGiven >= 0,
                                           c.nGiven >= 0 ? static_cast<uint32_t>(c.nGiven) : 0};
    const FIRMWARE_SLOT_CHOICE choice =
        c.eRule == UPDATE ? ChooseFirmwareUpdateSlot(request) : ChooseUnifiedImageSlot(request);
    EXPECT_EQ(choice.nSlot, c.nSlot);
    EXPECT_EQ(choice.eVerdict, c.eVerdict);
  }
}

TEST(FirmwareSlotChoice, ActivatableSlotHoldsAnImageWithinTheCount) {
  FIRMWARE_SLOT_INFO_LOG sLog = {};
  memcpy(sLog.aFirmwareSlots[0], "ERFM11.1", 8);  // slot 1 (bytes 8-15)
  memcpy(sLog.aFirmwareSlots[2], "ERFM11.0", 8);  // slot 3 (bytes 24-31)
  memcpy(sLog.aFirmwareSlots[6], "ERFM10.9", 8);  // slot 7 (bytes 56-63)
  const struct {
    uint32_t nSlot;
    uint8_t ucCount;
    bool bActivatable;
  } cases[] = {
      {1, 3, true}, {3, 3, true}, {2, 3, false},  // slot 2 is empty
      {0, 3, false}, {4, 3, false}, {7, 3, false},  // 0 and beyond the count
      {7, 7, true}, {8, 8, false}, {0xFFFFFFFFu, 255, false},  // the log holds seven slots
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsActivatableSlot(sLog, c.nSlot, c.ucCount), c.bActivatable) << c.nSlot << " of " << int(c.ucCount);
  }
}

}  // namespace
