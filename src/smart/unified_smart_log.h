// The unified SMART log of SATA drives (general-purpose log A1h) as a table
// or as JSON, with the unified attribute names.
#pragma once

#include <cjson/cJSON.h>
#include <cstdio>

#include "base/status.h"
#include "cli/run_options.h"

// Reads the log of gpQuveraDrive and shows it. bIsStatusRequired: a complete
// report (the status block, and a JSON document of its own appended to the
// -j file and shown on the console); otherwise JSON members go into
// gpSmartJsonObject.
QPX_STATUS DisplayUnifiedSMARTLog(PCOMMONVARIABLES pCommonVariables, bool bIsStatusRequired);

// The table of the nBufferSize-byte log image; to fp when given, else through
// the run's printer. Rows: min(entry count, entries the image holds).
void ParseUnifiedSMARTLog(const unsigned char* pBuffer, int nBufferSize, FILE* fp);

// The entries as members "SMART <name>" (raw values as numbers) of pObject;
// with bIsVUAttributeSet also the SMART state member "SMART" of a SATA drive.
void ParseUnifiedSMARTLogJSONValues(const unsigned char* pBuffer, int nBufferSize, cJSON* pObject,
                                    bool bIsVUAttributeSet);
