// Sub-options of the help command (-h).
#include <cstdio>

#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"
#include "cli/usage_texts.h"

namespace {

// The help letters and the text each chooses.
int ChooseHelpText(int c, PCOMMONVARIABLES pRecord) {
  // Another value means that an earlier letter has already chosen, so "-c -t" is refused at -t and
  // the choice of -c stays in the record.
  if (pRecord->eHelpSubFlag != SSD_NO_HELP_SUBFLAG) {
    DisplayInvalidOptionUsage(pRecord, "Only one suboption can be specified\n");
    return 1;
  }
  pRecord->eHelpSubFlag =
      c == 'c' ? SSD_SATA_FLAG : (c == 't' ? SSD_PARVANE_TWO_FLAG : SSD_SAS_DRIVE_FLAG);
  return 0;
}

}  // namespace

int ValidateHelpSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  // Tested before the scan, because getopt moves optind and it would reach argc after valid
  // letters too.
  if (optind >= argc) {
    // "-h" alone: the brief usage tells which help texts there are.
    puts("USAGE:");
    DisplayBriefUsage();
    return 1;
  }
  int c;
  while ((c = getopt(argc, argv, ":ctsn:?")) != -1) {
    switch (c) {
      case OPTION_REPEATED:
        return ReportRepeatedSubOption(pRecord);
      case 'c':
      case 't':
      case 's':
        if (ChooseHelpText(c, pRecord) != 0) return 1;
        break;
      default:
        if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
        break;
    }
  }
  // With -n the drive's type selects the text, so a letter would be a second choice. The test
  // follows the loop to catch both orders.
  if (pRecord->bIsDriveNameSet && pRecord->eHelpSubFlag != SSD_NO_HELP_SUBFLAG) {
    puts("Either -n <drive-name> or -h with -c or -t or -s suboption is specified");
    return 1;
  }
  return ValidateEndOfOptions(argc, argv, pRecord);
}
