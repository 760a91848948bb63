// The drive listing as JSON (-L -j <file>, -J).
//
// Each drive is one object built with cJSON and written in the listing's
// layout (cli/json_layout.h). On the console the frame opens the document
// with "{" and closes it after the status member; the drives go into its
// "drives" array, the first object opening on the array's line. The file
// holds one document {"drives": [...]} of the drives written to it.
// Separators and closing brackets follow what was written to each stream,
// so both parse whichever drives were skipped or failed.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include <string>

#include "record/drive_info.h"

// Starts a listing: an older file of that name (empty for none) is removed
// and the file made anew, empty. 8 (QPX_STATUS_INSUFFICIENT_RESOURCES) when
// it cannot be made, logged and with the reason in *pstrFailure ("Unable to
// open file <name>: <reason>\n"); nothing can then be listed into it.
QPX_STATUS BeginQPXListJSON(const char* strJsonFileName, std::string* pstrFailure);

// Writes the drive at position nCurrentIndex of nTotalCount into the JSON
// file named strJsonFileName (empty for none) and/or onto the console, as
// the mode asks (5 and 8 console, 7 and 8 with the detail members). 0, or 8
// (QPX_STATUS_INSUFFICIENT_RESOURCES) when the file cannot be opened; then
// nothing is written for the drive.
QPX_STATUS DisplayQPXListJSONDriveDetails(PDRIVE_INFO pDrive, char* strJsonFileName, int nCurrentIndex,
                                          int nTotalCount, LISTSUBOPTIONSFLAG eMode);

// Ends a listing: closes the console's drive array when one was opened and
// completes the file (an empty array when no drive was written to it).
// True when the console holds a drive array, so that a member after it
// needs a separator.
bool EndQPXListJSON(const char* strJsonFileName);

// Writes the document of a listing that found no drives into the file.
void WriteEmptyQPXListJSON(const char* strJsonFileName);
