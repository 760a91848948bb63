// The ATA SMART and general-purpose logs of the SMART command (-l, -p, -g,
// -b) on gpQuveraDrive.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

QPX_STATUS DisplaySMARTErrorLog(PCOMMONVARIABLES pCommonVariables);
QPX_STATUS DisplayJSONSMARTErrorLog(PCOMMONVARIABLES pCommonVariables);
QPX_STATUS GetAndDisplayGPLLog(PCOMMONVARIABLES pCommonVariables);
