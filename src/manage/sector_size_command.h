// Change of the logical sector size of gpQuveraDrive (512 or 4096).
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Changes it to uiSectorSize after the prompt.
QPX_STATUS SetSectorSize(PCOMMONVARIABLES pRecord);
