// The ATA SMART and general-purpose logs of the SMART command (-l, -p, -g,
// -b) on gpQuveraDrive.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// The -l entry: logs 0, 1, 2, 3, 6 and 7 shown as text; every other
// address, and any -l with -b, goes to the raw SMART log reader.
QPX_STATUS DisplaySMARTErrorLog(PCOMMONVARIABLES pCommonVariables);
// The -p entry: the logs as one JSON document on the -j file and/or the
// console; one status block unless all logs were read for -J alone.
QPX_STATUS DisplayJSONSMARTErrorLog(PCOMMONVARIABLES pCommonVariables);
// READ LOG EXT of log nLogType (-g). Without -b: 00h as the general-purpose
// log directory, 03h and 07h as their text displays, 24h and 25h as the
// telemetry report on standard output, others as a dump.
QPX_STATUS GetAndDisplayGPLLog(PCOMMONVARIABLES pCommonVariables);
