// The one-shot JSON result of a package update that failed before it began.
// Declared here, under the frame's validators that report their refusals
// with it; the package updater defines it.
#pragma once

#include <cstdio>

#include "record/drive_info.h"

// Prints a result object for the drive (or, with no drive, for the run) with
// the status or the message, on the console even under -r and into fp.
void UpdateFirmwareFailureResultInJSON(PDRIVE_INFO pDrive, const char* strSerialNumber, int Status,
                                       const char* strStatusMsg, FILE* fp);
