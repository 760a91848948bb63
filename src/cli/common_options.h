// The sub-options that every main option shares (-n <device-name>, -r,
// -s <out-filename>) and the scanner answers '?' and ':'.
#pragma once

#include "cli/run_options.h"

// For '?', ':', 'n', 'r' and 's' (the argument in optarg): 0 when accepted,
// 1 after the refusal has been printed. Any other letter answers 0 and
// changes nothing.
int ValidateCommonOptionsAndMissingArgs(int c, PCOMMONVARIABLES pRecord);

// ':' prints "Missing/Invalid argument for Option -<optopt>"; '?' shows the
// usage of the main option; other values do nothing.
void ValidateMissingValues(int c, PCOMMONVARIABLES pRecord);

// A validator for a main option that takes only the common sub-options.
int ValidateCommonOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);

// A sub-option letter given a second time (the scanner's OPTION_REPEATED):
// the usage-error report with "Avoid duplicate suboptions", and 1.
int ReportRepeatedSubOption(PCOMMONVARIABLES pRecord);

// The end-of-options check of the validators: when the word right behind the
// main option is "--", the usage-error report and 1; else 0.
int ValidateEndOfOptions(int argc, char** argv, PCOMMONVARIABLES pRecord);

// The -j <json-file> argument of the list and SMART options: copied into
// strJsonFileName, then the name must pass the length, extension and path
// checks. 0, or 1 after the refusal has been printed.
int ValidateJsonFileOption(const char* strArgument, PCOMMONVARIABLES pRecord);

// Copies an option argument into a text field of the record when it fits
// with its terminator; a longer one is refused with a message naming the
// option letter (1).
int CopyOptionArgument(char* strField, size_t nFieldSize, const char* strArgument, int nLetter);
