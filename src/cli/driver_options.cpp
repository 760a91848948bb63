// Validators of the main options that take only the common sub-options: the
// driver information (-D), and the prepare-to-remove and debug-data parse
// commands, which no main option selects.
#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"

int ValidateDriverOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, ":n:rs:?")) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
  }
  return 0;
}

int ValidateShutdownSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  return ValidateCommonOptions(argc, argv, pRecord);
}

int ValidateParseDDSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, "?")) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
  }
  return 0;
}
