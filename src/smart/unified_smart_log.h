// The unified SMART log of SATA drives (general-purpose log A1h) as a table
// or as JSON, with the unified attribute names.
#pragma once

#include <cstdio>

#include "base/status.h"
#include "cli/run_options.h"

// Reads the log of gpQuveraDrive and shows it. bIsStatusRequired: a complete
// report (the status block, the JSON braces and the JSON file opened here).
QPX_STATUS DisplayUnifiedSMARTLog(PCOMMONVARIABLES pCommonVariables, bool bIsStatusRequired);

// The table of the nBufferSize-byte log image; to fp when given, else through
// the run's printer. Rows: min(entry count, entries the image holds).
void ParseUnifiedSMARTLog(const unsigned char* pBuffer, int nBufferSize, FILE* fp);

// The JSON members (to Jsonfp when given, to the console when asked); with
// bIsVUAttributeSet also the braces and the SMART state member.
void ParseUnifiedSMARTLogJSONValues(const unsigned char* pBuffer, int nBufferSize, FILE* Jsonfp,
                                    bool bIsJSONConsoleSet, bool bIsVUAttributeSet);
