// The debug-data command (-P <archive>).
#pragma once

#include "base/status.h"
#include "record/drive_api_types.h"

// Collects the debug data of the chosen drives into a directory tree and
// packs it into strZipFile.
QPX_STATUS DisplayDebugDataOption(char* strZipFile, DEBUG_DATA_LEVEL eLevel, bool bRunOSV, bool bCheckTemp,
                                  int nDTS);
