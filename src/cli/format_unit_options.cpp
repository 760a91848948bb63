// Sub-options of the SCSI format-unit command (-J).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/printer.h"
#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/value_checks.h"

namespace {

// b, e, l, p, n, s and u take an argument; the other letters stand alone.
const char kFormatUnitOptions[] = "cdfyb:e:l:p:n:rs:u:?";

constexpr unsigned long long kMaxProtectionType = 2;

// A number as "0x<hex>" or decimal; the whole text must be the number (a
// block count of "100x" is not 100 blocks).
bool ReadWholeNumber(const char* strText, unsigned long long ullLimit, unsigned long long* pullValue) {
  const bool bHex = strncmp(strText, "0x", 2) == 0;
  const char* pDigits = bHex ? strText + 2 : strText;
  unsigned long long ullValue = 0;
  int nUsed = 0;
  // A sign is refused first, because scanf would accept "-1" for an unsigned number and wrap it.
  // %n then tells how many characters were used: for "100x" it is 3, the character there is 'x'
  // and not the terminator, and the text is refused.
  if (pDigits[0] == '\0' || pDigits[0] == '-' || pDigits[0] == '+' ||
      sscanf(pDigits, bHex ? "%llx%n" : "%llu%n", &ullValue, &nUsed) != 1 || pDigits[nUsed] != '\0' ||
      ullValue > ullLimit) {
    printf("Invalid Number Value %s \n", strText);
    return false;
  }
  *pullValue = ullValue;
  return true;
}

// Decimal digits, kept whole (saturated) so that the range checks see them.
int TakeDecimal(const char* strText, unsigned long long* pullValue) {
  if (ValidateNumber(strText) != 0) return 1;
  *pullValue = strtoull(strText, nullptr, 10);
  return 0;
}

// What the scan has to remember for the checks between letters and at the end. The protection type
// is kept whole here because its record field has only eight bits. Without -p it stays 0, which
// passes the final range check.
typedef struct _FORMAT_UNIT_STATE {
  bool bBlocks, bBlockSize, bProtectionType;
  unsigned long long ullProtectionType;
} FORMAT_UNIT_STATE;

// Depends on the type already scanned, so -p has to come before -e. Types 0 and 1 take no
// exponent. A type above 2 gets through here, but ValidateFormatUnitSubOptions refuses it after
// the scan.
int TakeProtectionExponent(const char* strText, const FORMAT_UNIT_STATE& s, PCOMMONVARIABLES pRecord) {
  unsigned long long ullExponent = 0;
  if (TakeDecimal(strText, &ullExponent) != 0) return 1;
  if (!s.bProtectionType) {
    puts("Sub-Option 'p' has to set prior to 'e'");
    return 1;
  }
  if (s.ullProtectionType == 0 || s.ullProtectionType == 1) {
    printf("Cannot set Protection Interval Exponent for Protection Type %d\n",
           static_cast<int>(s.ullProtectionType));
    return 1;
  }
  // Tested before the cast, which would store 256 as 0.
  if (ullExponent > 0xFF) {
    printf("Invalid Number Value %s \n", strText);
    return 1;
  }
  pRecord->ucProtectionIntExp = static_cast<uint8_t>(ullExponent);
  return 0;
}

int TakeFormatUnitLetter(int c, FORMAT_UNIT_STATE* pState, PCOMMONVARIABLES pRecord) {
  unsigned long long ullValue = 0;
  switch (c) {
    case 'b':
      if (!ReadWholeNumber(optarg, ~0ull, &ullValue)) return 1;
      pRecord->ullNumBlocks = ullValue;
      pRecord->bResize = pState->bBlocks = true;
      return 0;
    case 'l':
      if (!ReadWholeNumber(optarg, 0xFFFFFFFFull, &ullValue)) return 1;
      pRecord->nFLBAS = static_cast<uint32_t>(ullValue);
      pRecord->bIsBlockSizeSet = pState->bBlockSize = true;
      return 0;
    case 'p':
      if (TakeDecimal(optarg, &ullValue) != 0) return 1;
      pRecord->bIsProtectionTypeSet = pState->bProtectionType = true;
      pState->ullProtectionType = ullValue;
      // Limited to 0xFF so that 256 does not become type 0 in the record. The range check reads
      // the whole value in pState instead.
      pRecord->ucProtectionType = static_cast<uint8_t>(ullValue > 0xFF ? 0xFF : ullValue);
      return 0;
    case 'e': return TakeProtectionExponent(optarg, *pState, pRecord);
    case 'd': pRecord->bDisablePrimary = true; return 0;
    case 'c': pRecord->bDisableCert = true; return 0;
    case 'f': pRecord->bStopFormat = true; return 0;
    case 'y': pRecord->bSkipPrompt = true; return 0;
    case 'u': return 0;
    default: return ValidateCommonOptionsAndMissingArgs(c, pRecord);
  }
}

}  // namespace

int ValidateFormatUnitSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  FORMAT_UNIT_STATE state = {};
  int c;
  while ((c = getopt(argc, argv, kFormatUnitOptions)) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    // The first letter turns the secure-erase value into a unit format before it is handled. An
    // operation of another kind already in the record is kept.
    if (pRecord->eFormatFlag == SSD_SECURE_ERASE) pRecord->eFormatFlag = SSD_UNIT_FORMAT;
    if (TakeFormatUnitLetter(c, &state, pRecord) != 0) return 1;
  }
  // The flags differ when just one of -b and -l was given; both together or neither pass. This has
  // to wait for the end of the scan, as either may come first.
  if (state.bBlocks != state.bBlockSize) {
    DisplayResultCommon("Both '-b' and '-l' sub-options should be specified together\n", gbIsSuppressSet, gfp);
    return 1;
  }
  if (state.ullProtectionType > kMaxProtectionType) {
    puts("Invalid Protection type value. Value should be within the range of 0-2");
    return 1;
  }
  return 0;
}
