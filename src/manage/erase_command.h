// The erase command (-X): secure erase, sanitize, crypto scramble, overwrite,
// PSID revert, dataset management and the other eFormatFlag operations.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

QPX_STATUS DisplayFormatOption(PCOMMONVARIABLES pRecord);
