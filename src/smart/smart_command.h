// The SMART command (-S): SMART attributes, health data and logs of the
// chosen drives, and SATA, SAS and selective self-tests.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Shows or runs what the SMART fields of the record ask for on gpQuveraDrive
// or every drive of gpAllQuveraDrives; prints its own refusals and results.
QPX_STATUS DisplaySmartOption(PCOMMONVARIABLES pRecord);
