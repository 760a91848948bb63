/*
 * Turns the main option letter into a command and runs that command's checks. A table row supplies
 * the command flag, the sub-option validator and the rule for a named drive. The flag is stored in
 * the shared record first, then an argument of -P or -T is taken, then the validator reads the
 * sub-options, and last come the drive-name rule and the output file. The first step that fails
 * ends the sequence with a non-zero status for the caller.
 */
#include "cli/main_option.h"

#include <cstdio>
#include <cstring>

#include "base/file_utils.h"
#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/run_globals.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"
#include "cli/value_checks.h"

namespace {

// When a command needs a named drive (-n).
typedef enum _DRIVE_NAME_RULE {
  DRIVE_NAME_OPTIONAL = 0,
  DRIVE_NAME_REQUIRED = 1,
  DRIVE_NAME_REQUIRED_UNLESS_OSV_OR_BDF = 2,  // -P: not with -o or -b
} DRIVE_NAME_RULE;

typedef struct _MAIN_OPTION {
  int nLetter;
  MAINOPTIONSFLAG eMainFlag;
  // Called without a null test, so a new row needs a real function here.
  SUB_OPTION_VALIDATOR pValidator;
  DRIVE_NAME_RULE eDriveNameRule;
} MAIN_OPTION;

// 'Z' is listed although the main option string lacks it: the scanner
// answers '?' for it, so the prepare-to-remove command cannot be chosen.
const MAIN_OPTION kMainOptions[] = {
    {'L', SSD_LIST_FLAG, ValidateListSubOptions, DRIVE_NAME_OPTIONAL},
    {'S', SSD_SMART_FLAG, ValidateSmartSubOptions, DRIVE_NAME_OPTIONAL},
    {'M', SSD_MANAGE_FLAG, ValidateManageSubOptions, DRIVE_NAME_REQUIRED},
    {'F', SSD_FIRMWARE_FLAG, ValidateFirmwareSubOptions, DRIVE_NAME_OPTIONAL},
    {'X', SSD_FORMAT_FLAG, ValidateEraseSubOptions, DRIVE_NAME_REQUIRED},
    {'Z', SSD_SHUTDOWN_FLAG, ValidateShutdownSubOptions, DRIVE_NAME_REQUIRED},
    {'D', SSD_DRIVER_FLAG, ValidateDriverOptions, DRIVE_NAME_REQUIRED},
    {'h', SSD_HELP_FLAG, ValidateHelpSubOptions, DRIVE_NAME_OPTIONAL},
    {'V', SSD_VERSION_FLAG, ValidateVersionOptions, DRIVE_NAME_OPTIONAL},
    {'T', SSD_UNIF_IMG_FLAG, ValidateUnifiedSubOptions, DRIVE_NAME_REQUIRED},
    {'P', SSD_DEBUG_FLAG, ValidateDebugDataSubOptions, DRIVE_NAME_REQUIRED_UNLESS_OSV_OR_BDF},
    {'C', SSD_COMMAND_DUMP_FLAG, ValidateCommandDumpSubOptions, DRIVE_NAME_OPTIONAL},
    {'N', SSD_MANAGE_NAMESPACE_FLAG, ValidateNameSpaceSubOptions, DRIVE_NAME_REQUIRED},
    {'U', SSD_CLIENT_UPDATE_FLAG, ValidateClientUpdateSubOptions, DRIVE_NAME_OPTIONAL},
    {'J', SSD_FORMAT_UNIT_FLAG, ValidateFormatUnitSubOptions, DRIVE_NAME_REQUIRED},
};

const MAIN_OPTION* FindMainOption(int c) {
  for (const MAIN_OPTION& option : kMainOptions) {
    if (option.nLetter == c) return &option;
  }
  return nullptr;
}

bool IsHelpWord(const char* strWord) {
  return strcmp(strWord, "-?") == 0 || strcmp(strWord, "-h") == 0;
}

// The argument of -P (archive) or -T (image): length-checked before it is
// copied into its field; "-?" and "-h" ask for the option's usage.
int TakeMainOptionArgument(char* strField, size_t nFieldSize, PCOMMONVARIABLES pRecord) {
  // The field also holds the terminator, so a text as long as the field is already too long: a
  // field of 64 bytes would take 63 characters. A null optarg gets the same report.
  if (optarg == nullptr || strlen(optarg) >= nFieldSize) {
    char strMessage[96];
    snprintf(strMessage, sizeof(strMessage),
             "File name length exceeded in -%c argument (at most %zu characters)\n",
             pRecord->eMainFlag == SSD_DEBUG_FLAG ? 'P' : 'T', nFieldSize - 1);
    DisplayInvalidOptionUsage(pRecord, strMessage);
    return 1;
  }
  snprintf(strField, nFieldSize, "%s", optarg);
  // Because -P and -T take an argument, a help word that follows them arrives as that argument.
  // Answering 1 stops the command after the usage text.
  if (IsHelpWord(strField)) {
    DisplaySpecificUsage(pRecord->eMainFlag);
    return 1;
  }
  return 0;
}

bool IsDriveNameNeeded(const MAIN_OPTION& option, const COMMONVARIABLES* pRecord) {
  switch (option.eDriveNameRule) {
    case DRIVE_NAME_REQUIRED: return true;
    // Both flags must be settled by now, so the caller asks only after the sub-option validator
    // has run.
    case DRIVE_NAME_REQUIRED_UNLESS_OSV_OR_BDF: return !pRecord->bRunOSV && !pRecord->bBDF;
    default: return false;
  }
}

// The -s file is created (or emptied) as soon as the command line is
// accepted, before any drive is touched; the run reopens it for appending.
int CreateOutputFile() {
  FILE* fp = OpenOutputFile(gstrFileName, false);
  if (fp == nullptr) {
    printf("Error opening File. %s\n", gstrFileName);
    return 1;
  }
  fclose(fp);
  return 0;
}

}  // namespace

int ValidateAndGetMainFlagOption(int c, int argc, char** argv, PCOMMONVARIABLES pRecord) {
  // The record must start with SSD_NO_FLAG; testing it first keeps a second main option from
  // overwriting the first one's command.
  if (pRecord->eMainFlag != SSD_NO_FLAG) {
    puts("Either L (or) S (or) M (or) E (or) m (or) F option should be specified.");
    return 1;
  }
  if (c == '?' || c == ':') {
    ValidateMissingValues(c, pRecord);
    return 1;
  }
  const MAIN_OPTION* pOption = FindMainOption(c);
  if (pOption == nullptr) return 0;

  // Stored before the argument is taken, since TakeMainOptionArgument reads it to choose the
  // letter in its message and the usage to show.
  pRecord->eMainFlag = pOption->eMainFlag;
  if (c == 'P') {
    if (TakeMainOptionArgument(pRecord->strZipFile, sizeof(pRecord->strZipFile), pRecord) != 0) {
      return 1;
    }
    if (ValidateString(pRecord->strZipFile) != 0) {
      DisplayInvalidOptionUsage(pRecord, nullptr);
      return 1;
    }
  } else if (c == 'T') {
    if (TakeMainOptionArgument(pRecord->strFirmwareName, sizeof(pRecord->strFirmwareName),
                               pRecord) != 0) {
      return 1;
    }
  }

  const int nStatus = pOption->pValidator(argc, argv, pRecord);
  // Passed on unchanged, as a validator may answer something other than 1, for instance
  // QPX_STATUS_INVALID_PARAMETER for -L -f 0.
  if (nStatus != 0) return nStatus;

  if (IsDriveNameNeeded(*pOption, pRecord) && ValidateIsDriveNameSet() != 0) {
    DisplayInvalidOptionUsage(pRecord, nullptr);
    return 1;
  }
  // Comes last so that a command line refused above neither creates the file nor empties an
  // existing one.
  if (gbIsFileSet && CreateOutputFile() != 0) return 1;
  return 0;
}
