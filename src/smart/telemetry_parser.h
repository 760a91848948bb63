// The text report of a SATA drive's device internal status log (general-
// purpose log 24h current, 25h saved): the 512-byte header, then the three
// data areas, parsed into register and memory sections on the models that
// lay them out so, dumped as bytes on all others.
#pragma once

#include <cstdio>

#include "record/drive_info.h"

// Writes the report of the bufferSize-byte image to pFPOut (nothing without
// a stream). Never reads past bufferSize: a section that does not lie whole
// inside the image ends the report with the error block. The firmware
// revision's byte pairs are swapped in the caller's image.
void ParseCurrentAndOldDataTelemetryData(unsigned char* strBuffer, long bufferSize, FILE* pFPOut,
                                         DRIVE_TYPE eDriveType, DRIVE_MODEL eModel);
