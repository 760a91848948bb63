// Sub-options of the debug-data command (-P <archive>).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"

namespace {

// The letters b, l, n, s, t and u take an argument; o, r and c are plain switches.
const char kDebugDataOptions[] = ":b:ol:n:rcs:t:u:?";

// Leaves room for four digits and the unit letter, so 9999 is the largest number that can be
// typed.
constexpr size_t kMaxTransferSizeLength = 5;
// The record holds the size in an int32_t: "2047M" is 2146435072 and fits, while "2048M" is
// 2147483648, one too many.
constexpr long long kMaxTransferSize = INT32_MAX;

typedef struct _DEBUG_LEVEL_NAME {
  const char* strName;
  DEBUG_DATA_LEVEL eLevel;
} DEBUG_LEVEL_NAME;

const DEBUG_LEVEL_NAME kDebugLevels[] = {
    {"all", DEBUG_DATA_ALL},
    {"os", DEBUG_DATA_OS},
    {"ctrl", DEBUG_DATA_CTRL},
    {"telemetry", DEBUG_DATA_TELEMETRY},
};

// The case of the word does not matter. An unknown word leaves eDebugLevel as it was.
int TakeDebugLevel(const char* strText, PCOMMONVARIABLES pRecord) {
  for (const DEBUG_LEVEL_NAME& level : kDebugLevels) {
    if (strcasecmp(strText, level.strName) == 0) {
      pRecord->eDebugLevel = level.eLevel;
      return 0;
    }
  }
  printf("Invalid debug level value \"%s\", valid options are \"all\" (default), \"os\", \"telemetry\" "
         "and \"ctrl\"",
         strText);
  return 1;
}

// "<digits>K" or "<digits>M" (either case), at most five characters; the
// size in bytes must fit a signed 32-bit count.
int TakeTransferSize(const char* strText, PCOMMONVARIABLES pRecord) {
  pRecord->bDebugDataTransferFlag = true;
  const size_t nLength = strlen(strText);
  size_t nDigits = 0;
  while (nDigits < nLength && isdigit(static_cast<unsigned char>(strText[nDigits]))) ++nDigits;
  // A number without a unit gets its own message: "128" stops here, while "128K" goes on and
  // becomes 131072.
  if (nLength <= kMaxTransferSizeLength && nDigits > 0 && nDigits == nLength) {
    printf("\nInvalid Trasnfer size argument %s", strText);
    return 1;
  }
  // The length test keeps an empty text from being read at index -1.
  const char cUnit = nLength > 0 ? static_cast<char>(toupper(static_cast<unsigned char>(strText[nLength - 1]))) : 0;
  const long long llUnit = cUnit == 'K' ? 1024LL : (cUnit == 'M' ? 1048576LL : 0);
  const long long llSize = atoll(strText) * llUnit;
  // Digits plus exactly one more character have to make up the whole text, so "12KM" fails with 2
  // digits in a length of 4. An unknown unit left llUnit at 0.
  if (nLength > kMaxTransferSizeLength || nDigits == 0 || nDigits + 1 != nLength || llUnit == 0 ||
      llSize > kMaxTransferSize) {
    printf("Invalid argument %s", strText);
    return 1;
  }
  pRecord->nTransferSize = static_cast<int32_t>(llSize);
  return 0;
}

// One hexadecimal part of a PCI address: at least one digit, nothing else.
bool ReadHexPart(const char* pBegin, const char* pEnd, int32_t* pnValue) {
  // Four digits give at most 65535, so nValue cannot overflow.
  if (pBegin == pEnd || pEnd - pBegin > 4) return false;
  int32_t nValue = 0;
  for (const char* p = pBegin; p < pEnd; ++p) {
    if (!isxdigit(static_cast<unsigned char>(*p))) return false;
    // Shifts the earlier digits up by one place: "1f" gives 1 * 16 + 15 = 31.
    nValue = nValue * 16 + (isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (tolower(*p) - 'a' + 10));
  }
  *pnValue = nValue;
  return true;
}

// "<bus>:<device>.<function>", each part hexadecimal.
int TakePciAddress(const char* strText, PCOMMONVARIABLES pRecord) {
  // The dot is searched behind the colon, so "10.0:1" has none and is refused. "3b:00.0" gives bus
  // 59, device 0 and function 0.
  const char* pColon = strchr(strText, ':');
  const char* pDot = pColon != nullptr ? strchr(pColon, '.') : nullptr;
  if (pDot == nullptr || !ReadHexPart(strText, pColon, &pRecord->nBus) ||
      !ReadHexPart(pColon + 1, pDot, &pRecord->nDevice) ||
      !ReadHexPart(pDot + 1, strText + strlen(strText), &pRecord->nFunction)) {
    puts("Invalid BDF specified!");
    return 1;
  }
  // Set last, because a refused address may already have filled nBus or nDevice; those fields
  // count only when bBDF is true.
  pRecord->bBDF = true;
  return 0;
}

}  // namespace

int ValidateDebugDataSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  // "-t 0K" is accepted and also gives size 0, so the flag, not the size, tells whether -t was
  // typed.
  pRecord->nTransferSize = 0;
  pRecord->bDebugDataTransferFlag = false;
  int c;
  while ((c = getopt(argc, argv, kDebugDataOptions)) != -1) {
    int nStatus = 0;
    switch (c) {
      case OPTION_REPEATED: return ReportRepeatedSubOption(pRecord);
      case 'l': nStatus = TakeDebugLevel(optarg, pRecord); break;
      case 'o': pRecord->bRunOSV = true; break;
      case 'c': pRecord->bCheckTemp = true; break;
      case 't': nStatus = TakeTransferSize(optarg, pRecord); break;
      case 'b': nStatus = TakePciAddress(optarg, pRecord); break;
      case 'u': break;
      default: nStatus = ValidateCommonOptionsAndMissingArgs(c, pRecord); break;
    }
    if (nStatus != 0) return 1;
  }
  // Checked after the scan because one of -n, -o or -b is enough, wherever it stands.
  if (!pRecord->bIsDriveNameSet && !pRecord->bRunOSV && !pRecord->bBDF) {
    DisplayInvalidOptionUsage(pRecord, "'-n <device-name>' option is required.\n");
    return 1;
  }
  return 0;
}
