// Read look-ahead of a SATA drive (IDENTIFY DEVICE word 82/85 bit 6).
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Enables or disables read look-ahead as bLookAheadEnable asks and checks
// the state read back: 18 when the drive lacks the feature, 24 when the
// drive kept the other state, else the failed command's status.
QPX_STATUS ToggleLookAheadBit(PCOMMONVARIABLES pRecord);
