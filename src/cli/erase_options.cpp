// Sub-options of the erase command (-X): secure erase, sanitize block erase,
// PSID revert, crypto scramble, overwrite and dataset management.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/status.h"
#include "base/text_utils.h"
#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"
#include "cli/value_checks.h"

namespace {

// A colon after a letter means it takes an argument: p, D, O, c, n and s do, while B, P, S, y, i
// and r stand alone.
const char kEraseOptions[] = ":BPSyp:D:O:ic:n:rs:?";

constexpr size_t kPsidLength = 32;
constexpr size_t kMaxPatternLength = 10;        // "0x" and eight digits
constexpr size_t kMaxDatasetFileLength = 127;
constexpr size_t kMaxOverwriteCountLength = 2;

// The fixed result of 1 lets a caller report and fail in one return statement. A null message is
// handed on as it is.
int Refuse(PCOMMONVARIABLES pRecord, const char* strMessage) {
  DisplayInvalidOptionUsage(pRecord, strMessage);
  return 1;
}

// -B, -P, -S, -O and -D each choose the operation; only one may be chosen.
int ChooseOperation(FORMATOPTIONS eOperation, PCOMMONVARIABLES pRecord) {
  // SSD_SECURE_ERASE doubles as "nothing chosen yet", so the record has to hold it when the scan
  // starts. With -B -S, -B stores the block erase and -S then finds another value and is refused.
  if (pRecord->eFormatFlag != SSD_SECURE_ERASE) {
    return Refuse(pRecord, "Multiple '-B','-P','-S', -O, -D options can not be specified\n");
  }
  pRecord->eFormatFlag = eOperation;
  return 0;
}

// The pattern is cleared first, so a refused text leaves 0 in the record. "0xFFFFFFFF" has ten
// characters and passes the length test; an eleventh is refused before the conversion. Failure
// returns QPX_STATUS_INVALID_PARAMETER here, not the 1 of the other helpers.
int TakeOverwritePattern(const char* strText, PCOMMONVARIABLES pRecord) {
  pRecord->nOverWritePattern = 0;
  unsigned int uiPattern = 0;
  if (strlen(strText) > kMaxPatternLength || StringToUL(strText, &uiPattern) != 0) {
    puts("Overwrite pattern is invalid. Valid pattern should be in a range of 0x00000000 - 0xFFFFFFFF");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  pRecord->nOverWritePattern = uiPattern;
  return 0;
}

int TakeDatasetFile(const char* strText, PCOMMONVARIABLES pRecord) {
  if (strText[0] == '\0') {
    puts("\nDataset configuration file is missing as argument of -D option.");
    return 1;
  }
  if (strlen(strText) > kMaxDatasetFileLength) {
    puts("\nFile name length exceeded in -D argument.");
    return 1;
  }
  // The file is opened only to prove that it exists and can be read. It is closed at once and just
  // its path is kept.
  FILE* fp = fopen(strText, "r");
  if (fp == nullptr) {
    puts("\nInvalid dataset configuration file.");
    return 1;
  }
  fclose(fp);
  snprintf(pRecord->strDataSetConfFilePath, sizeof(pRecord->strDataSetConfFilePath), "%s", strText);
  return 0;
}

int TakeOverwriteCount(const char* strText, PCOMMONVARIABLES pRecord) {
  pRecord->nOverWriteCount = 0;
  const size_t nLength = strlen(strText);
  bool bDigits = nLength > 0 && nLength <= kMaxOverwriteCountLength;
  // The loop ends at the first character that is no digit. The cast keeps isdigit defined for
  // bytes that are negative as plain char.
  for (size_t i = 0; bDigits && i < nLength; ++i) bDigits = isdigit(static_cast<unsigned char>(strText[i])) != 0;
  // A count that is no number is refused with the same message as one out of range.
  const unsigned int uiCount = bDigits ? static_cast<unsigned int>(atoi(strText)) : 0;
  // With at most two digits atoi cannot overflow. "7x" arrives here as 0. The count and its flag
  // are stored only after the check, so a refused count leaves 0 in the record and the flag as it
  // was.
  if (ValidateOverwriteCount(uiCount) != 0) return 1;
  pRecord->nOverWriteCount = uiCount;
  pRecord->bIsOverWriteCountSet = true;
  return 0;
}

// Checks the text as typed, then stores it in lower case. The copy stops one byte before the end
// of the field to leave room for the terminator.
int TakePassword(const char* strText, PCOMMONVARIABLES pRecord) {
  pRecord->bIsPasswordSet = true;
  if (ValidateSecureErasePassword(strText) != 0) {
    puts("Invalid Password");
    return 1;
  }
  size_t i = 0;
  for (; strText[i] != '\0' && i + 1 < sizeof(pRecord->strPassword); ++i) {
    pRecord->strPassword[i] = static_cast<char>(tolower(static_cast<unsigned char>(strText[i])));
  }
  pRecord->strPassword[i] = '\0';
  return 0;
}

int TakePsid(const char* strText, PCOMMONVARIABLES pRecord) {
  pRecord->bIsPasswordSet = true;
  if (strlen(strText) != kPsidLength) {
    puts("Invalid PSID, must be 32 characters");
    return 1;
  }
  // The upper-case PSID is built in a local buffer, so strPassword is written only when all 32
  // characters have passed.
  char strPsid[kPsidLength + 1];
  for (size_t i = 0; i < kPsidLength; ++i) {
    const unsigned char ch = static_cast<unsigned char>(strText[i]);
    if (!isalnum(ch)) {
      printf("Invalid PSID, must contain only numbers and letters");
      return 1;
    }
    strPsid[i] = static_cast<char>(toupper(ch));
  }
  strPsid[kPsidLength] = '\0';
  snprintf(pRecord->strPassword, sizeof(pRecord->strPassword), "%s", strPsid);
  return 0;
}

// A password belongs to secure erase (no operation chosen yet) and, as the
// PSID, to PSID revert.
int TakePasswordOrPsid(const char* strText, PCOMMONVARIABLES pRecord) {
  // The operation stored at the moment -p is scanned decides, so -P has to come before -p for the
  // text to be taken as a PSID.
  switch (pRecord->eFormatFlag) {
    case SSD_SECURE_ERASE: return TakePassword(strText, pRecord);
    case SSD_PSID_REVERT: return TakePsid(strText, pRecord);
    default: return Refuse(pRecord, nullptr);
  }
}

int TakeEraseLetter(int c, PCOMMONVARIABLES pRecord) {
  switch (c) {
    case 'B': return ChooseOperation(SSD_SANITIZE_BLOCKERASE, pRecord);
    case 'P': return ChooseOperation(SSD_PSID_REVERT, pRecord);
    case 'S': return ChooseOperation(SSD_CRYPTO_SCRAMBLE, pRecord);
    case 'O':
      // The operation is chosen before the argument is looked at, so a second operation is refused
      // whatever its argument holds. -D follows the same order.
      if (ChooseOperation(SSD_OVERWRITE, pRecord) != 0) return 1;
      return TakeOverwritePattern(optarg, pRecord);
    case 'D':
      if (ChooseOperation(SSD_DATASET_MGMT, pRecord) != 0) return 1;
      return TakeDatasetFile(optarg, pRecord);
    case 'p': return TakePasswordOrPsid(optarg, pRecord);
    case 'i': pRecord->bIsOverWriteInvertionSet = true; return 0;
    case 'c': return TakeOverwriteCount(optarg, pRecord);
    case 'y': pRecord->bSkipPrompt = true; return 0;
    default: return ValidateCommonOptionsAndMissingArgs(c, pRecord);
  }
}

// Runs after the scan, because the letters may come in any order and a missing password is known
// only at the end.
int CheckEraseCombinations(bool bCountOrInvert, PCOMMONVARIABLES pRecord) {
  const FORMATOPTIONS eOperation = pRecord->eFormatFlag;
  const bool bPassword = pRecord->bIsPasswordSet;
  const bool bTakesPassword = eOperation == SSD_SECURE_ERASE || eOperation == SSD_PSID_REVERT;
  if (bTakesPassword && !bPassword) {
    if (eOperation == SSD_PSID_REVERT) {
      puts("-p <PSID> should be specified for PSID Revert operation");
      return 1;
    }
    return Refuse(pRecord, "Either [-p <password> | -P -p <PSID> | -B | -S] suboption must be specified\n");
  }
  // Catches "-p abc -B": -p was accepted while no operation was chosen, and -B then changed the
  // operation to one without a password.
  if (!bTakesPassword && bPassword) return Refuse(pRecord, nullptr);
  // Overwrite leaves early, so -i, -c and -y are all accepted with -O and the tests below concern
  // the other operations.
  if (eOperation == SSD_OVERWRITE) return 0;
  if (bCountOrInvert) return Refuse(pRecord, "-i and -c are only used with -O");
  // No confirmation can be skipped for secure erase, PSID revert or dataset management.
  if (pRecord->bSkipPrompt && eOperation != SSD_SANITIZE_BLOCKERASE && eOperation != SSD_CRYPTO_SCRAMBLE) {
    return Refuse(pRecord, nullptr);
  }
  return 0;
}

}  // namespace

int ValidateEraseSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  bool bCountOrInvert = false;
  int c;
  while ((c = getopt(argc, argv, kEraseOptions)) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    if (c == 'c' || c == 'i') bCountOrInvert = true;
    // The status goes back unchanged, so the caller can see the separate code of a bad overwrite
    // pattern.
    const int nStatus = TakeEraseLetter(c, pRecord);
    if (nStatus != 0) return nStatus;
  }
  return CheckEraseCombinations(bCountOrInvert, pRecord);
}
