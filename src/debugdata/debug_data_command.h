// The debug-data command (-P <archive>).
#pragma once

#include "base/status.h"
#include "record/drive_api_types.h"

// The -P handler, by mode: with bCheckTemp the temperature-event check of
// the -n drive (strZipFile is the pull size); with bRunOSV and no -n the
// drive check of the package file or folder of packages strZipFile; else
// the collection of the selected drive's debug data into the archive
// strZipFile, followed with bRunOSV by the check of the new package on the
// models that have it. Returns the command's status.
QPX_STATUS DisplayDebugDataOption(char* strZipFile, DEBUG_DATA_LEVEL eLevel, bool bRunOSV, bool bCheckTemp,
                                  int nDTS);
