// The list command (-L): the drives of the run's table, or the -n drive, in
// the listing mode the sub-options chose.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// True until the first drive has been written to the JSON file (-j); the
// JSON printer places its separators by it.
extern bool gbIsFirstListDrive;

// Lists nTotalCount drives of gpAllQuveraDrives (or gpQuveraDrive when
// gcDriveName is set), each by the printer of eListSubFlag; strJsonFileName
// is the -j file (empty for none), ucFeatureId the -f feature. Ends with one
// status block (text modes) or one status member (console JSON). A drive
// that cannot be shown is reported and the others are still listed. The
// result: 0 when every drive was shown; the failing drive's status when one
// failed, 33 when one was busy, 153 when two or more failed or were busy.
QPX_STATUS DisplayListOption(LISTSUBOPTIONSFLAG eListSubFlag, int nTotalCount, char* strJsonFileName,
                             unsigned char ucFeatureId);
