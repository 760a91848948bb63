// The dispatcher: checks that the command, its options and the drive types
// present fit together, and runs the run's one command.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// The command's status, which becomes the exit status.
QPX_STATUS DisplayMainOptionValues(PCOMMONVARIABLES pRecord);
