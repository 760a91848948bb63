// Sub-options of the single-command main option (-C): parsed identify data,
// standby immediate, set features and the sector size.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/printer.h"
#include "base/status.h"
#include "cli/common_options.h"
#include "cli/namespace_values.h"
#include "cli/nvme_identify_printer.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"
#include "cli/value_checks.h"

namespace {

// A colon behind a letter gives it an argument, so c, f, l, n, a, e and s arrive with optarg
// filled. The leading colon makes a missing argument come back as ':' instead of '?'. The letters
// n, r and s are handled by the common options.
const char kCommandDumpOptions[] = ":ibc:f:l:n:a:e:rs:Z?";

constexpr size_t kMaxHexDigits = 8;
// Ten digits keep the number inside 64 bits in both bases, so strtoull cannot overflow.
constexpr size_t kMaxSectorSizeDigits = 10;

// Remembers which letters were typed, so that combinations can be judged after the scan, whatever
// order they came in.
typedef struct _COMMAND_LETTERS {
  bool bI, bB, bC, bF, bL, bA, bE, bZ;
} COMMAND_LETTERS;

// Stricter than strtoull, which would skip blanks and accept a sign or trailing text: "12a" and an
// empty text are refused here.
bool IsAllDigits(const char* strText) {
  if (strText[0] == '\0') return false;
  for (const char* p = strText; *p != '\0'; ++p) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// A namespace id: decimal digits within 32 bits.
int TakeNamespaceId(const char* strText, PCOMMONVARIABLES pRecord) {
  uint32_t uiId = 0;
  if (!ReadNamespaceDecimal(strText, &uiId)) {
    puts("Invalid namespace specified!");
    // This status differs from the plain 1 of the other refusals, and
    // ValidateCommandDumpSubOptions hands it on unchanged.
    return QPX_STATUS_INVALID_PARAMETER;
  }
  pRecord->bIsDumpNamespaceCommandSet = true;
  pRecord->uiNamespaceID = uiId;
  // The id is kept in the record and in the global nNsid; a change to one has to reach the other.
  nNsid = static_cast<int>(pRecord->uiNamespaceID);
  return 0;
}

// Takes the size in decimal or behind a lower-case "0x": "4096" and "0x1000" both give 4096, while
// "0X1000" is read as decimal and refused.
int TakeSectorSize(const char* strText, PCOMMONVARIABLES pRecord) {
  pRecord->bIsSectorSizeSet = true;
  const bool bHex = strncmp(strText, "0x", 2) == 0;
  const char* pDigits = bHex ? strText + 2 : strText;
  const bool bValidText = strlen(pDigits) > 0 && strlen(pDigits) <= kMaxSectorSizeDigits &&
                          (bHex ? IsHexaValue(pDigits) != 0 : IsAllDigits(pDigits));
  // Unusable text becomes 0, which the test below refuses, so one message serves malformed and
  // unsupported sizes.
  const unsigned long long ullSize = !bValidText ? 0 : (bHex ? ConvertToHexa(pDigits) : strtoull(pDigits, nullptr, 10));
  if (ullSize != 512 && ullSize != 4096) {
    puts("Invalid Sector Size value. Valid values: 512 and 4096");
    return 1;
  }
  pRecord->uiSectorSize = static_cast<uint32_t>(ullSize);
  return 0;
}

// At most eight hexadecimal digits.
bool ReadHexValue(const char* strText, const char* strMessage, unsigned long long* pullValue) {
  // On refusal the caller's value stays untouched.
  if (strText[0] == '\0' || strlen(strText) > kMaxHexDigits || IsHexaValue(strText) == 0) {
    puts(strMessage);
    return false;
  }
  *pullValue = ConvertToHexa(strText);
  return true;
}

// Marks the letter before its argument is checked. The answer is 0 to go on scanning; anything
// else ends the scan after a message.
int TakeCommandLetter(int c, COMMAND_LETTERS* pGiven, PCOMMONVARIABLES pRecord) {
  unsigned long long ullValue = 0;
  switch (c) {
    case 'i': pGiven->bI = pRecord->bIsDumpIDDCommandSet = true; return 0;
    case 'a': pGiven->bA = true; return TakeNamespaceId(optarg, pRecord);
    case 'Z': pGiven->bZ = pRecord->bIsZNSFlagSet = true; return 0;
    case 'b': pGiven->bB = pRecord->bStandByImmediateCommandSet = true; return 0;
    case 'e': pGiven->bE = true; return TakeSectorSize(optarg, pRecord);
    case 'f':
      pGiven->bF = pRecord->bSetFeaturesCommandSet = true;
      if (!ReadHexValue(optarg, "Feature code should be a valid hexadecimal", &ullValue)) return 1;
      pRecord->ucFeatureCode = static_cast<uint8_t>(ullValue & 0xFF);
      return 0;
    case 'c':
      pGiven->bC = pRecord->bSectorCountSet = true;
      if (!ReadHexValue(optarg, "Sector count should be a valid hexadecimal", &ullValue)) return 1;
      // The text may have eight digits but one byte is stored: "102" is kept as 02.
      pRecord->ucSectorCount = static_cast<uint8_t>(ullValue & 0xFF);
      return 0;
    case 'l':
      pGiven->bL = pRecord->bLBASet = true;
      if (!ReadHexValue(optarg, "LBA value should be a valid hexadecimal", &ullValue)) return 1;
      pRecord->ullLBA = ullValue;
      return 0;
    default: return ValidateCommonOptionsAndMissingArgs(c, pRecord);
  }
}

// The message of the first combination refused, or null.
const char* RefusedCombination(const COMMAND_LETTERS& g) {
  // The letter -Z is missing from this list because the last rule below refuses it together with
  // -e.
  if (g.bE && (g.bI || g.bB || g.bA || g.bF || g.bC || g.bL)) {
    return "Sector size option '-e' cannot be mixed with other options.\n";
  }
  // Counts the commands given: -i with -f makes 2 and is refused, while a single one passes.
  if (static_cast<int>(g.bI) + static_cast<int>(g.bB) + static_cast<int>(g.bF) > 1) {
    return "Multiple '-i','-b' options cannot be specified.\n";
  }
  if (g.bC && !g.bF) return "'-c' suboption should be specified along with '-f' suboption\n";
  if (g.bL && !g.bF) return "'-l' suboption should be specified along with '-f' suboption\n";
  // The suppress flag is set by the common options during the scan, so this test is meaningful
  // only once all words have been read.
  if (g.bI && gbIsSuppressSet) return "The option '-r' is not supported with '-i' option.\n";
  if (g.bZ && (g.bB || g.bF || g.bE)) return "-Z Option is supported only with -i [-a <nsID>] suboptions";
  return nullptr;
}

}  // namespace

// Scans all words first, then checks that a command was given, that a drive was named and that the
// letters fit together. The first failing check decides the message, and fields already stored in
// the record are not undone.
int ValidateCommandDumpSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  COMMAND_LETTERS given = {};
  int c;
  while ((c = getopt(argc, argv, kCommandDumpOptions)) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    const int nStatus = TakeCommandLetter(c, &given, pRecord);
    if (nStatus != 0) return nStatus == QPX_STATUS_INVALID_PARAMETER ? nStatus : 1;
  }
  // A namespace, a sector count, an LBA or -Z alone is no command.
  if (!given.bB && !given.bI && !given.bE && !given.bF) {
    DisplayInvalidOptionUsage(pRecord, "Option -i or -b is required\n");
    return 1;
  }
  if (ValidateIsDriveNameSet() != 0) {
    DisplayInvalidOptionUsage(pRecord, nullptr);
    return 1;
  }
  const char* strMessage = RefusedCombination(given);
  if (strMessage != nullptr) {
    DisplayInvalidOptionUsage(pRecord, strMessage);
    return 1;
  }
  return 0;
}
