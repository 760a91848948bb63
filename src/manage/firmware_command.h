// The firmware command (-F): image update, slot activation, boot partition
// and revision display.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

QPX_STATUS DisplayFirmwareOption(PCOMMONVARIABLES pRecord);
