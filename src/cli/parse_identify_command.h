// Parsed identify data of one drive (-C -i, with -a a namespace, with -Z
// the zoned-namespace variants).
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

QPX_STATUS DisplayParseIDDOption(PCOMMONVARIABLES pRecord);
