// What the SATA firmware event log's ids mean: the description table, the
// read-retry description table of the Meridane drives, and the log subtype of
// an event id.
#pragma once

#include <cstdint>

typedef struct _FIRMWARE_EVENT_DESCRIPTION {
  uint32_t uiEventId;
  const char* strDescription;
} FIRMWARE_EVENT_DESCRIPTION;

extern const FIRMWARE_EVENT_DESCRIPTION gaFirmwareEventDescriptions[];
extern const int gnFirmwareEventDescriptionCount;
extern const FIRMWARE_EVENT_DESCRIPTION gaReadRetryEventDescriptions[];
extern const int gnReadRetryEventDescriptionCount;

// The text of the first row holding uiEventId, or null.
const char* FindFirmwareEventDescription(const FIRMWARE_EVENT_DESCRIPTION* pTable, int nRows, uint32_t uiEventId);

// The log subtype of a 16-bit event id (167 for ids no row names).
int FirmwareEventSubtype(uint16_t usEventId);
