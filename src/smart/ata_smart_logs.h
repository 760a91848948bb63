// The printers of the ATA SMART error and self-test logs of gpQuveraDrive
// (the -l and -p entries are in smart/smart_logs.h).
#pragma once

#include <cjson/cJSON.h>

#include "base/status.h"
#include "smart/smart_logs.h"

// The six printers. In text mode (bIsJSONErrorLog false) each ends with its
// status block; in JSON mode it adds its member to pDocument and returns a
// failure without output.
QPX_STATUS DisplaySMARTErrorLogDirectory(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTSummaryErrorLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTComprehensiveErrorLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTExtendedErrorLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTSelfTestLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
QPX_STATUS DisplaySMARTExtSelfTestLog(bool bIsJSONErrorLog, cJSON* pDocument = nullptr);
