// Any ATA log of gpQuveraDrive by its address, as a hexadecimal dump or as a
// raw file (-b): through SMART READ LOG (-l) or READ LOG EXT (-g).
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// SMART READ LOG (READ LOG EXT for address 04h) of log nLogType, with SMART
// turned on for the read when it is off and off again afterwards.
QPX_STATUS GetAndDisplaySMARTLog(PCOMMONVARIABLES pCommonVariables);

// READ LOG EXT of log nLogType. Without -b: 00h as the general-purpose log
// directory, 03h and 07h as their text displays, 24h and 25h as the
// telemetry report on standard output, others as a dump.
QPX_STATUS GetAndDisplayGPLLog(PCOMMONVARIABLES pCommonVariables);
