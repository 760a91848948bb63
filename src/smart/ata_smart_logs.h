// The ATA SMART error and self-test logs of gpQuveraDrive as text (-l) and
// as one JSON document (-p with -j and/or -J).
#pragma once

#include <cjson/cJSON.h>

#include "base/status.h"
#include "cli/run_options.h"

// The -l entry: logs 0, 1, 2, 3, 6 and 7 shown as text; every other
// address, and any -l with -b, goes to the raw SMART log reader.
QPX_STATUS DisplaySMARTErrorLog(PCOMMONVARIABLES pCommonVariables);

// The -p entry: the logs as one JSON document on the -j file and/or the
// console; one status block unless all logs were read for -J alone.
QPX_STATUS DisplayJSONSMARTErrorLog(PCOMMONVARIABLES pCommonVariables);

// The six printers. In text mode (bIsJSONErrorLog false) each ends with its
// status block; in JSON mode it adds its member to pDocument and returns a
// failure without output.
QPX_STATUS DisplaySMARTErrorLogDirectory(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTSummaryErrorLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTComprehensiveErrorLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTExtendedErrorLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTSelfTestLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTExtSelfTestLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
