/*
 * Checks the sub-options shared by the main options and stores what they carry in the record and
 * in run-wide globals. A validator's getopt loop passes on the letters it does not take itself,
 * and the argument is read from optarg, so this has to happen before the next getopt call. An
 * answer of 0 lets the loop continue, and 1 ends it after a message. Names are copied into their
 * buffers first and checked there, which means a refused name can remain in a buffer.
 */
#include "cli/common_options.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/printer.h"
#include "cli/option_scanner.h"
#include "cli/run_globals.h"
#include "cli/usage_report.h"
#include "cli/value_checks.h"

namespace {

// The names that denote a drive whatever follows them: device paths of SAS
// and SATA drives and the NVMe namespace devices.
const char kSasDevicePath[] = "/vmfs/devices/disks/naa";
const char kSataDevicePath[] = "/vmfs/devices/disks/t10.ATA";
const char kNvmeNamespaceDevice[] = "qvxnvme";

constexpr int kMaxDriveIndex = 64;
constexpr unsigned int kMaxRaidId = 255;

// A text shorter than the prefix differs at its terminator, so it simply does not match.
bool StartsWith(const char* strText, const char* strPrefix) {
  return strncmp(strText, strPrefix, strlen(strPrefix)) == 0;
}

// "mraid<controller>:<device>": both numbers at most 255, and no more
// characters than one controller digit leaves room for.
bool IsValidRaidMemberName(const char* strName) {
  // Ten is "mraid" (5), one controller digit, the colon and three device digits.
  if (strlen(strName) > 10) return false;  // also keeps the numbers within range
  unsigned int uiController = 0, uiDevice = 0;
  if (sscanf(strName, "mraid%u:%u", &uiController, &uiDevice) != 2) return false;
  if (uiController > kMaxRaidId || uiDevice > kMaxRaidId) return false;
  // sscanf ignores what follows the second number, so the length is what catches it: "mraid1:5x"
  // has 9 characters where device 5 allows 8. "mraid12:5" fails the same way.
  const size_t nMaxLength = uiDevice < 10 ? 8 : (uiDevice < 100 ? 9 : 10);
  return strlen(strName) <= nMaxLength;
}

// "drive<index>" or "vmhba<index>" with an index 0-64 written without a
// leading zero.
bool IsValidIndexedName(const char* strName) {
  if (strlen(strName) > 7) return false;  // also keeps the number within range
  int nIndex = -1;
  // A name that does not match leaves -1, which the range test below refuses.
  if (sscanf(strName, "drive%d", &nIndex) != 1) nIndex = -1;
  if (strstr(strName, "vmhba") != nullptr) sscanf(strName, "vmhba%d", &nIndex);
  if (nIndex < 0 || nIndex > kMaxDriveIndex) return false;
  // Both prefixes have five letters, so one digit makes 6 and two make 7. "drive05" reads as 5 but
  // has 7 characters and is refused, as is "drive5x".
  return strlen(strName) <= (nIndex < 10 ? 6u : 7u);
}

// Shows the name as typed, not the lower-case copy, and passes false where the listings pass
// gbIsSuppressSet, so the message does not depend on -r.
int RefuseDriveName(const char* strTyped) {
  const std::string strText = std::string("\nError: ") + strTyped + " is not a valid drive name!\n";
  DisplayResultCommon(strText.c_str(), false, gfp);
  return 1;
}

// Works on gcDriveName, and copies it to the record only after the name has been accepted.
int ValidateDriveNameOption(const char* strName, PCOMMONVARIABLES pRecord) {
  if (pRecord->bIsDriveNameSet) {
    puts("Multiple -n <device-name> should not be specified.");
    DisplaySpecificUsage(pRecord->eMainFlag);
    return 1;
  }
  pRecord->bIsDriveNameSet = true;
  // Tested before the copy, because snprintf would silently cut a longer name and a different
  // drive name would then be checked.
  if (strlen(strName) >= sizeof(gcDriveName)) return RefuseDriveName(strName);
  snprintf(gcDriveName, sizeof(gcDriveName), "%s", strName);

  // SATA device paths keep their case; every other form is compared in lower case.
  if (strstr(strName, kSataDevicePath) == nullptr) {
    // "DRIVE3" becomes "drive3". A SATA path has to be spared, since lowering "t10.ATA" would make
    // the search for it below fail.
    for (char* p = gcDriveName; *p != '\0'; ++p) {
      *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    }
  }

  bool bIsValid;
  if (StartsWith(gcDriveName, "mraid")) {
    bIsValid = IsValidRaidMemberName(gcDriveName);
  } else {
    bIsValid = strstr(gcDriveName, kSasDevicePath) != nullptr ||
               strstr(gcDriveName, kSataDevicePath) != nullptr ||
               strstr(gcDriveName, kNvmeNamespaceDevice) != nullptr ||
               IsValidIndexedName(gcDriveName);
  }
  if (!bIsValid) return RefuseDriveName(strName);

  snprintf(pRecord->cAllDriveName, sizeof(pRecord->cAllDriveName), "%s", gcDriveName);
  pRecord->eListDriveType = static_cast<DRIVE_TYPE>(0);
  return 0;
}

int ValidateOutputFileOption(const char* strName) {
  if (strlen(strName) >= sizeof(gstrFileName)) {
    puts("\nFile name length exceeded in -s argument");
    return 1;
  }
  // Set before the path check, so the flag stays true for a refused name; callers have to stop on
  // the 1.
  gbIsFileSet = true;
  snprintf(gstrFileName, sizeof(gstrFileName), "%s", strName);
  return ValidateString(gstrFileName) != 0 ? 1 : 0;
}

}  // namespace

void ValidateMissingValues(int c, PCOMMONVARIABLES pRecord) {
  if (c == ':') {
    // The scanner leaves the letter that lacks its argument in optopt, while c holds just ':'.
    printf("Missing/Invalid argument for Option -%c\n", optopt);
  } else if (c == '?') {
    DisplaySpecificUsage(pRecord->eMainFlag);
  }
}

int ValidateCommonOptionsAndMissingArgs(int c, PCOMMONVARIABLES pRecord) {
  switch (c) {
    case '?':
    case ':':
      ValidateMissingValues(c, pRecord);
      return 1;
    case 'r':
      gbIsSuppressSet = true;
      return 0;
    case 'n':
    case 's':
      // An option string that does not give the letter its argument leaves
      // optarg empty: that is a missing argument as well.
      if (optarg == nullptr) {
        // Prints c instead of optopt, because here the scanner returned the letter itself and
        // reported nothing missing.
        printf("Missing/Invalid argument for Option -%c\n", c);
        return 1;
      }
      return c == 'n' ? ValidateDriveNameOption(optarg, pRecord) : ValidateOutputFileOption(optarg);
    default:
      return 0;
  }
}

int ReportRepeatedSubOption(PCOMMONVARIABLES pRecord) {
  DisplayInvalidOptionUsage(pRecord, "Avoid duplicate suboptions\n");
  return 1;
}

int ValidateEndOfOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  // getopt takes "--" as the end of the options and returns -1, so the loop alone would accept it
  // without a word. The main option is argv[1], hence index 2.
  if (argc > 2 && strcmp(argv[2], "--") == 0) {
    DisplayInvalidOptionUsage(pRecord, nullptr);
    return 1;
  }
  return 0;
}

int ValidateCommonOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, ":n:rs:?")) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
  }
  return ValidateEndOfOptions(argc, argv, pRecord);
}

int CopyOptionArgument(char* strField, size_t nFieldSize, const char* strArgument, int nLetter) {
  // The terminator needs one place: a field of 8 bytes takes 7 characters, the number the message
  // gives.
  if (strlen(strArgument) >= nFieldSize) {
    printf("\nArgument length exceeded in -%c argument (at most %zu characters)\n", nLetter,
           nFieldSize - 1);
    return 1;
  }
  snprintf(strField, nFieldSize, "%s", strArgument);
  return 0;
}

int ValidateJsonFileOption(const char* strArgument, PCOMMONVARIABLES pRecord) {
  // The copy comes first because the three checks below read the record's field, not the argument.
  if (CopyOptionArgument(pRecord->strJsonFileName, sizeof(pRecord->strJsonFileName), strArgument,
                         'j') != 0) {
    return 1;
  }
  if (ValidateFileFolderLength(pRecord->strJsonFileName) != 0 ||
      ValidateJsonFilenameExt(pRecord->strJsonFileName) != 0 ||
      ValidateString(pRecord->strJsonFileName) != 0) {
    return 1;
  }
  return 0;
}
