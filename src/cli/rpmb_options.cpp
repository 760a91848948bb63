// Sub-options of the RPMB request of the manage command. No admitted letter
// of the manage option string leads here; the validator is kept for the
// handler that takes such a request.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text_utils.h"
#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_texts.h"

namespace {

// A colon after a letter means it takes an argument, so only P, r and ? stand alone. The letters
// n, r and s go to the common option handler.
const char kRpmbOptions[] = "t:k:d:a:S:f:Pb:l:n:rs:?";

// Reads a decimal number at the start of the text as "%d" does; false when
// there is none or it does not fit an int.
bool ReadDecimal(const char* strText, int* pnValue) {
  char* pEnd = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so an older ERANGE
  // would otherwise refuse a good number.
  errno = 0;
  const long lValue = strtol(strText, &pEnd, 10);
  // pEnd still at the start means no digits were found. Where long is wider than int, 3000000000
  // converts without ERANGE and is refused by the INT_MAX test.
  if (pEnd == strText || errno == ERANGE || lValue < INT_MIN || lValue > INT_MAX) return false;
  *pnValue = static_cast<int>(lValue);
  return true;
}

// Prints the message and yields the status, so a case can refuse its argument in one return
// statement.
int RefuseValue(const char* strMessage) {
  puts(strMessage);
  return QPX_STATUS_INVALID_PARAMETER;
}

// A value that must be 0 or 1.
bool ReadBit(const char* strText, uint32_t* puiValue) {
  int nValue = 0;
  // On refusal, for instance of 2 or of text without a number, the caller's field keeps its
  // earlier value.
  if (!ReadDecimal(strText, &nValue) || (nValue != 0 && nValue != 1)) return false;
  *puiValue = static_cast<uint32_t>(nValue);
  return true;
}

// Stores one letter's argument in the record. 0 means go on; any other value ends
// ValidateRPMBSubOptions and becomes its result.
int TakeRpmbLetter(int c, RPMBOptions* pOptions) {
  int nValue = 0;
  switch (c) {
    case 't':
      if (!ReadDecimal(optarg, &nValue)) return RefuseValue("-t option Invalid RPMB Target Specified.");
      pOptions->uiTarget = static_cast<uint32_t>(nValue);
      return 0;
    case 'k':
      // A key of exactly 32 characters is accepted and fills strKey without a terminator, so
      // readers must go by the array size, not by strlen.
      if (strlen(optarg) > sizeof(pOptions->strKey)) {
        return RefuseValue("-k option Invalid RPMB Key. Key length cannot be more than 32 bytes.");
      }
      // Pads a shorter key with zero bytes: a key of 5 characters is followed by 27 of them.
      memset(pOptions->strKey, 0, sizeof(pOptions->strKey));
      memcpy(pOptions->strKey, optarg, strlen(optarg));
      return 0;
    case 'd':
      // The word is searched for anywhere in the argument, in upper case only, and READ is tried
      // before WRITE.
      if (strstr(optarg, "READ") != nullptr) {
        pOptions->eRPMBOp = RPMB_OP_DATA_READ;
      } else if (strstr(optarg, "WRITE") != nullptr) {
        pOptions->eRPMBOp = RPMB_OP_DATA_WRITE;
      } else {
        printf("-d option invalid argument. valid arguments are READ/WRITE");
        return QPX_STATUS_INVALID_PARAMETER;
      }
      return 0;
    case 'a':
      if (StringToUL(optarg, &pOptions->ulRPMBAddr) != 0) {
        return RefuseValue("-a option Invalid RPMB address specified.");
      }
      return 0;
    case 'S':
      if (!ReadDecimal(optarg, &nValue)) return RefuseValue("-S option invalid SectorCount specified.");
      pOptions->uiSectorCount = static_cast<uint32_t>(nValue);
      return 0;
    case 'f':
      return CopyOptionArgument(pOptions->strFilePath, sizeof(pOptions->strFilePath), optarg, 'f');
    // -d, -P and -b write the same eRPMBOp, so the last of them on the command line decides the
    // operation.
    case 'P':
      pOptions->eRPMBOp = RPMB_OP_CONFIG_ENABLE_BP_PROTECTION;
      return 0;
    case 'b':
      pOptions->eRPMBOp = RPMB_OP_CONFIG_BP_LOCK;
      if (!ReadBit(optarg, &pOptions->uiBPID)) {
        return RefuseValue("-l boot partition ID specified, valid values are 0/1.");
      }
      return 0;
    // Sets only the lock value; the lock operation itself is chosen by -b.
    case 'l':
      if (!ReadBit(optarg, &pOptions->uiBPLock)) {
        return RefuseValue(
            "-l boot partition unlock/lock, invalid value specified, valid values are 0/1.");
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// Stops at the first refused option; fields stored by earlier letters stay in the record, so it is
// complete only when 0 is returned.
int ValidateRPMBSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, kRpmbOptions)) != -1) {
    switch (c) {
      case OPTION_REPEATED:
        return ReportRepeatedSubOption(pRecord);
      case ':':
        printf("Missing/Invalid argument for Option -%c\n", optopt);
        break;
      case '?':
        DisplayRPMBUsage();
        return 1;
      case 'n':
      case 'r':
      case 's':
        if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
        break;
      default: {
        const int nStatus = TakeRpmbLetter(c, &pRecord->sRPMPOptions);
        if (nStatus != 0) return nStatus;
        break;
      }
    }
  }
  return 0;
}
