// The unified-image command (-T <image>) of NVMe drives.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Writes the image named by strFirmwareName.
QPX_STATUS DisplayUpdateUnifiedOption(PCOMMONVARIABLES pRecord);
