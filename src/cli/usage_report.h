// Usage shown when a command line is refused.
#pragma once

#include "cli/run_options.h"

// Puts "USAGE:", then the detailed usage of the main option (a
// MAINOPTIONSFLAG value); any value without its own text gives the brief
// usage.
void DisplaySpecificUsage(int nMainFlag);

// The usage-error report: "\n<message>" when a message is given, then
// "\nUSAGE:\n", the main option's syntax line and
// "\nFor more details refer to the command output qpxcli -<letter> -?\n".
// A main option without a syntax line (none chosen, -U, a long command) gets
// the message, "USAGE:" and the brief usage instead.
void DisplayInvalidOptionUsage(PCOMMONVARIABLES pRecord, const char* strMessage);
