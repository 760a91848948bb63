// The format-unit command (-J) of SAS drives.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

QPX_STATUS DisplayFormatUnitOption(PCOMMONVARIABLES pRecord);
