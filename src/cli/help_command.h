// The help command (-h).
#pragma once

#include "cli/run_options.h"

// With a -n drive, shows the help of the drive's type and writes the choice
// back into eHelpSubFlag; without one, shows the help that eHelpSubFlag
// chose (-c client SATA, -t NVMe, -s SAS), or the -h usage.
void DisplayHelpOption(PCOMMONVARIABLES pRecord);
