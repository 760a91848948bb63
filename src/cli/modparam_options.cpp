// Sub-options of the module-parameter command, which no main option
// selects: its option string admits no letter.
#include <cstdio>

#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"

int ValidateModParamSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, "?")) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
  }
  printf(
      "Either option '-l' OR '-f' OR '-y' OR '-l -f' OR '-c' OR '-w ' OR '-c -b' must be specified "
      "separately\n");
  return 1;
}
