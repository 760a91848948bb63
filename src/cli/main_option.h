// Decoding of the main option: the letter chooses the command and its
// sub-option validator, and the rules that hold for every main option are
// enforced here (one main option only, -n where the command needs a drive,
// the -s file created).
#pragma once

#include "cli/run_options.h"

// The main options of the command line, as the option scanner reads them.
constexpr char MAIN_OPTION_STRING[] = "CDFhLMNP:ST:UVXJ?";

// Called for every answer c of the main-option scan: 0 when the command line
// is acceptable so far, else the status to exit with (the refusal printed).
int ValidateAndGetMainFlagOption(int c, int argc, char** argv, PCOMMONVARIABLES pRecord);
