// The manage command (-M): one drive setting of the named drive.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Changes or shows the setting that eManageSubFlag names; asks before a
// destructive change unless bSkipPrompt.
QPX_STATUS DisplayManageOption(PCOMMONVARIABLES pRecord);
