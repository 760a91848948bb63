// The SAS SMART summary of the SMART command: six health values kept in the
// drive record, as a table or as JSON attribute objects.
#pragma once

#include <cstdio>

#include "cli/run_options.h"
#include "record/drive_info.h"

// Text form unless the record asks for JSON (-j / -J).
void DisplaySASDriveSmartValues(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommonVariables);
// The six text rows.
void ParseSASDriveSmartValues(PDRIVE_INFO pDrive);
// The six JSON objects, to fp when given and to the console when asked.
void ParseSASDriveJSONSmartValues(PDRIVE_INFO pDrive, FILE* fp, bool IsJSONConsoleSet);
