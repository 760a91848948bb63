// The sub-option validators: one per main option, each scanning the rest of
// the command line with getopt under its own option string and filling the
// run option record. Each answers 0 (accepted), 1 (usage error, the report
// printed) or 6 (QPX_STATUS_INVALID_PARAMETER, an invalid value).
#pragma once

#include "cli/run_options.h"

typedef int (*SUB_OPTION_VALIDATOR)(int argc, char** argv, PCOMMONVARIABLES pRecord);

// -L, -S, -M.
int ValidateListSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateSmartSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateManageSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
// The RPMB sub-command of -M and the module parameters, which no main option
// selects.
int ValidateRPMBSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateModParamSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);

// -F, -T <image>, -X, -J.
int ValidateFirmwareSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateUnifiedSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateEraseSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateFormatUnitSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);

// -P <archive>, -U, -C, -h, -V, -D, -Z.
int ValidateDebugDataSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateClientUpdateSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateCommandDumpSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateHelpSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateVersionOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateDriverOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateShutdownSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
// The automatic update and the debug-data parse, which no main option selects.
int ValidateAutoUpdateOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
int ValidateParseDDSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);

// -N.
int ValidateNameSpaceSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
// -N -Z: continues the namespace scan under its own option string.
int ValidateZNSSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);
