// The SAS SMART summary of the SMART command: six health values kept in the
// drive record, as a table or as JSON attribute objects.
#pragma once

#include <cjson/cJSON.h>

#include "cli/run_options.h"
#include "record/drive_info.h"

// Text form unless the record asks for JSON (-j / -J).
void DisplaySASDriveSmartValues(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommonVariables);
// The six text rows.
void ParseSASDriveSmartValues(PDRIVE_INFO pDrive);
// The six attribute members, added to pObject.
void ParseSASDriveJSONSmartValues(PDRIVE_INFO pDrive, cJSON* pObject);
