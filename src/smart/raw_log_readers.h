// Any ATA log of gpQuveraDrive by its address, as a hexadecimal dump or as a
// raw file (-b): through SMART READ LOG (-l) here, READ LOG EXT (-g,
// GetAndDisplayGPLLog) in smart/smart_logs.h.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "smart/smart_logs.h"

// SMART READ LOG (READ LOG EXT for address 04h) of log nLogType, with SMART
// turned on for the read when it is off and off again afterwards.
QPX_STATUS GetAndDisplaySMARTLog(PCOMMONVARIABLES pCommonVariables);
