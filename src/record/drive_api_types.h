// Argument kinds of the public drive API that the command line also carries
// in its run option record.
#pragma once

#include <cstdint>

// Kind of a SMART self-test (the -t value); 0-5 are the ATA off-line and
// captive tests, 6 the NVMe vendor-specific test.
typedef enum _SMART_SELF_TEST : int32_t {
  SHORT_SELF_TEST = 0,
  EXTENDED_SELF_TEST = 1,
  CONVEYANCE_SELF_TEST = 2,
  SHORT_SELF_TEST_CAPTIVE = 3,
  EXTENDED_SELF_TEST_CAPTIVE = 4,
  CONVEYANCE_SELF_TEST_CAPTIVE = 5,
  VU_SELF_TEST = 6,
} SMART_SELF_TEST;

// Scope of a debug-data collection (the -P -l value).
typedef enum _DEBUG_DATA_LEVEL : int32_t {
  DEBUG_DATA_ALL = 0,
  DEBUG_DATA_TELEMETRY = 1,
  DEBUG_DATA_CTRL = 2,
  DEBUG_DATA_OS = 3,
} DEBUG_DATA_LEVEL;

// Progress of a running self-test: in progress (non-zero) and percent done.
typedef struct _SELF_TEST_PROGRESS {
  int nSelftestInProgress;
  uint16_t usPercentComplete;
} SELF_TEST_PROGRESS, *PSELF_TEST_PROGRESS;

static_assert(sizeof(SELF_TEST_PROGRESS) == 8, "self-test progress is 8 bytes");
