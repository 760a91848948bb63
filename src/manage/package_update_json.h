// The one-shot JSON result of a package update that failed before it began.
#pragma once

#include <cstdio>

#include "record/drive_info.h"

// Prints a result object for the drive (or, with no drive, for the run) with
// the status or the message, on the console even under -r and into fp.
void UpdateFirmwareFailureResultInJSON(PDRIVE_INFO pDrive, const char* strSerialNumber, int Status,
                                       const char* strStatusMsg, FILE* fp);
