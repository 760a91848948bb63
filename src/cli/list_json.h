// The drive listing as JSON (-L -j <file>, -J), one drive object per call.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// Writes the drive at position nCurrentIndex of nTotalCount into the JSON
// file named strJsonFileName (empty for none) and/or onto the console, as
// the mode asks. 0, or 8 (QPX_STATUS_INSUFFICIENT_RESOURCES) when the file
// cannot be opened.
QPX_STATUS DisplayQPXListJSONDriveDetails(PDRIVE_INFO pDrive, char* strJsonFileName, int nCurrentIndex,
                                          int nTotalCount, LISTSUBOPTIONSFLAG eMode);
