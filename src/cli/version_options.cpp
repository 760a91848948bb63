// Sub-options of the version command (-V).
#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"

// Takes letters until getopt answers -1. Flags set before a refusal stay set in pRecord.
int ValidateVersionOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, ":avrs:?")) != -1) {
    switch (c) {
      case OPTION_REPEATED:
        return ReportRepeatedSubOption(pRecord);
      case 'a':
        pRecord->bAPIVersion = true;
        break;
      case 'v':
        pRecord->bOlvaDecoderVersion = true;
        break;
      // The remaining letters, r and s among them, go to the shared check, and the scan goes on
      // while it answers 0.
      default:
        if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
        break;
    }
  }
  return 0;
}
