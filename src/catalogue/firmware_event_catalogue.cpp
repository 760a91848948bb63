/*
 * Supplies the fixed lookup data for firmware log events: description texts for read-retry event
 * ids, and the log subtype for 16-bit event ids. The two lookups are independent and use different
 * keys. FindFirmwareEventDescription searches whichever table the caller passes for an exact id,
 * while FirmwareEventSubtype searches this file's private range table. Both are linear scans over
 * constant data in which the first match wins.
 */
#include "catalogue/firmware_event_catalogue.h"

// For 0x20001 to 0x20010 the matching failure is the same id plus 0x80: 0x20001 is a pass and
// 0x20081 its failure. The remaining rows do not follow that rule, so a failure id should be
// looked up rather than computed.
const FIRMWARE_EVENT_DESCRIPTION gaReadRetryEventDescriptions[] = {
    {0x20001, "RRD- RR0 with Corrective Read Pass"},
    {0x20002, "RRD- RR0 with Last RLC 1H Read Pass"},
    {0x20003, "RRD- RR0 with 1H1S Read Pass"},
    {0x20004, "RRD- RR0 with AutoRC Pass"},
    {0x20005, "RRD- RR0 with RLC Offset with Corrective Read Pass"},
    {0x20006, "RRD- RR0 with RLC Offset with 1H1S Read Pass"},
    {0x20007, "RRD- RR0 with RLC Offset with 1H2S Read Pass"},
    {0x20008, "RRD- RR0 with Repeat 1H Read Pass"},
    {0x20009, "RRD- RR7 with Repeat 1H Read Pass"},
    {0x2000A, "RRD- RR7 with 1H1S Read Pass"},
    {0x2000B, "RRD- RR7 with AutoRC Pass"},
    {0x2000C, "RRD- RR7 with RLC Offset with 1H1S Read Pass"},
    {0x2000D, "RRD- RR7 with Last RLC 1H Read Pass"},
    {0x2000E, "RRD- RR7 RLC Offset 1H2S Pass"},
    {0x2000F, "RRD- RR4 with AutoRC Pass"},
    {0x20010, "RRD- RR5 with AutoRC Pass"},
    {0x20020, "RRD- Cross Temp Pass"},
    {0x20021, "RRD- Cross Temp Fail"},
    {0x20081, "RRD- RR0 with Corrective Read Fail"},
    {0x20082, "RRD- RR0 with Last RLC 1H Read Fail"},
    {0x20083, "RRD- RR0 with 1H1S Read Fail"},
    {0x20084, "RRD- RR0 with AutoRC Fail"},
    {0x20085, "RRD- RR0 with RLC Offset with Corrective Read Fail"},
    {0x20086, "RRD- RR0 with RLC Offset  with 1H1S Read Fail"},
    {0x20087, "RRD- RR0 with RLC Offset  with 1H2S Read Fail"},
    {0x20088, "RRD- RR0 with Repeat 1H Read Fail"},
    {0x20089, "RRD- RR7 with Repeat 1H Read Fail"},
    {0x2008A, "RRD- RR7 with 1H1S Read Fail"},
    {0x2008B, "RRD- RR7 with AutoRC Fail"},
    {0x2008C, "RRD- RR7 with RLC Offset with 1H1S Read Fail"},
    {0x2008D, "RRD- RR7 with Last RLC 1H Read Fail"},
    {0x2008E, "RRD- RR7 with RLC 1H2S Fail"},
    {0x2008F, "RRD- RR4 with AutoRC Fail"},
    {0x20090, "RRD- RR5 with AutoRC Fail"},
    {0x20091, "RRD AutoRC Output Pass"},
    {0x20092, "RRD AutoRC Output Fail"},
    {0x200FF, "RRD Log Invalid"},
};

// Derived from the array so that it follows added or removed rows. Callers pass it as nRows
// together with the table, since the lookup receives only a pointer and cannot know the length.
const int gnReadRetryEventDescriptionCount =
    static_cast<int>(sizeof(gaReadRetryEventDescriptions) / sizeof(gaReadRetryEventDescriptions[0]));

namespace {

// Event id ranges and their log subtypes, first match wins.
struct EVENT_SUBTYPE_RANGE {
  // Both ends belong to the range; a single event has the same id in both.
  uint16_t usFirst;
  uint16_t usLast;
  int nSubtype;
};

// The answer for ids that no range covers, as distinct from 166, which is given to listed ids:
// 0x10F yields 166, but 0x110 falls between two ranges and yields 167.
constexpr int kSubtypeOther = 167;

// The ranges do not overlap, so their present order does not affect the result. A new range that
// overlaps an existing one must stand before it to take effect.
const EVENT_SUBTYPE_RANGE kEventSubtypes[] = {
    {0x100, 0x100, 0},     {0x101, 0x101, 1},     {0x102, 0x102, 2},     {0x10D, 0x10D, 13},
    {0x200, 0x200, 29},    {0x207, 0x207, 36},    {0x210, 0x210, 45},    {0x211, 0x211, 46},
    {0x1600, 0x1600, 64},  {0x16C0, 0x16CC, 88},  {0x1700, 0x1701, 89},  {0x1900, 0x1900, 91},
    {0x1903, 0x190D, 91},  {0x4600, 0x4600, 104}, {0x4610, 0x4610, 104}, {0x5002, 0x5002, 108},
    {0x5190, 0x5190, 133}, {0x7000, 0x7004, 146}, {0xA55E, 0xA55E, 164}, {0xA55F, 0xA55F, 165},
    // Known events without a subtype of their own.
    {0x103, 0x10C, 166},   {0x10E, 0x10F, 166},   {0x111, 0x112, 166},   {0x114, 0x114, 166},
    {0x121, 0x123, 166},   {0x203, 0x204, 166},   {0x208, 0x20E, 166},   {0x212, 0x215, 166},
    {0x300, 0x301, 166},   {0x1601, 0x1604, 166}, {0x1610, 0x1610, 166}, {0x1620, 0x1620, 166},
    {0x1650, 0x1650, 166}, {0x1680, 0x1680, 166}, {0x1690, 0x1690, 166}, {0x16A0, 0x16A1, 166},
    {0x16B0, 0x16B0, 166}, {0x16CD, 0x16D0, 166}, {0x16E0, 0x16E0, 166}, {0x16F0, 0x16F0, 166},
    {0x1800, 0x1800, 166}, {0x1901, 0x1902, 166}, {0x2600, 0x2601, 166}, {0x26EE, 0x26EE, 166},
    {0x3600, 0x3601, 166}, {0x360E, 0x360E, 166}, {0x5000, 0x5001, 166}, {0x5003, 0x5004, 166},
    {0x5180, 0x518C, 166}, {0x518F, 0x518F, 166}, {0x5EEE, 0x5EEE, 166}, {0x6000, 0x6001, 166},
    {0x61A0, 0x61A0, 166}, {0x9995, 0x999A, 166}, {0xA500, 0xA500, 166}, {0xA504, 0xA511, 166},
    {0xA55D, 0xA55D, 166}, {0xA560, 0xA564, 166}, {0xA570, 0xA570, 166}, {0xA6B0, 0xA6B4, 166},
    {0xA6C0, 0xA6C2, 166}, {0xB500, 0xB500, 166}, {0xF007, 0xF007, 166},
};

}  // namespace

// Answers null for an unlisted id or when nRows is 0, so callers need their own fallback text.
// nRows must not exceed the table's real length.
const char* FindFirmwareEventDescription(const FIRMWARE_EVENT_DESCRIPTION* pTable, int nRows, uint32_t uiEventId) {
  for (int i = 0; i < nRows; ++i) {
    if (pTable[i].uiEventId == uiEventId) return pTable[i].strDescription;
  }
  return nullptr;
}

// Takes 16 bits only; a read-retry id such as 0x20001 would be narrowed to 0x0001 and answer 167.
int FirmwareEventSubtype(uint16_t usEventId) {
  for (const EVENT_SUBTYPE_RANGE& r : kEventSubtypes) {
    if (usEventId >= r.usFirst && usEventId <= r.usLast) return r.nSubtype;
  }
  return kSubtypeOther;
}
