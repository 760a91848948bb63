// Sub-options of the namespace command (-N); -Z hands the rest of the line to
// the zoned-namespace validator.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/printer.h"
#include "base/status.h"
#include "base/text_utils.h"
#include "cli/common_options.h"
#include "cli/namespace_values.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"
#include "cli/usage_syntax.h"
#include "cli/value_checks.h"

namespace {

const char kNamespaceOptions[] = "S:lcd:uyq:vowa:f:b:j:p:m:g:H:rs:S:n:ite:Z?";
const char kMultipleMessage[] = "Multiple suboptions cannot be specified together.\n";

// Ten characters hold the largest 32-bit ID in either notation, 4294967295 or 0xFFFFFFFF.
constexpr size_t kMaxNamespaceIdLength = 10;
constexpr size_t kMaxEuiDigits = 16;
constexpr uint32_t kMinLbaDataSize = 512;

// Each letter and the letters after which it is refused.
typedef struct _NAMESPACE_LETTER_RULE {
  char cLetter;
  // Looks backwards only: cLetter is refused when one of these came earlier on the line, and an
  // empty string refuses nothing.
  const char* strRefusedAfter;
} NAMESPACE_LETTER_RULE;

// The order of the letters matters, since a row speaks only of what came before. The row of p is
// empty while the row of m contains p, so -m 8 -p 1 gets past this table and -p 1 -m 8 does not. A
// new letter needs its own row and, where it conflicts, an entry in the rows of the others.
const NAMESPACE_LETTER_RULE kRefusedAfter[] = {
    {'l', "fejmgbaSiptouv"}, {'c', "fjmSgpt"},        {'d', "fjmSgbaiptouv"},  {'f', "cdlepoabuvS"},
    {'S', "fjmdgbaiptouv"},  {'b', "ldfjmgitouvpaS"}, {'a', "ldbfjmgitouvpS"}, {'e', "fljmSgpt"},
    {'m', "lcdebaSouvp"},    {'g', "lcdebaSouvp"},    {'j', "lcdebatouvpS"},   {'p', ""},
    {'i', "ldbjtouvSpa"},    {'t', "lcdebjiouvpaS"},  {'o', "ldbfjmgitSuvpa"}, {'u', "ldbfjmgitSovpa"},
    {'v', "ldbfjmgitSoupa"}, {'y', "fjmSgpt"},        {'q', "ldbfjmgitSoupa"}, {'w', "ldbfjmgitSoupa"},
    {'Z', ""},               {'H', ""},
};

const int kSlcPercentages[] = {0, 10, 20, 30, 40, 50, 100};

// The letters given so far, in order.
class GivenLetters {
 public:
  void Add(int c) { m_strLetters += static_cast<char>(c); }
  bool Has(char c) const { return m_strLetters.find(c) != std::string::npos; }
  bool HasAny(const char* strLetters) const { return m_strLetters.find_first_of(strLetters) != std::string::npos; }

 private:
  std::string m_strLetters;
};

// Answers 1 so that a caller can print and refuse in one return statement.
int Report(const char* strMessage) {
  DisplayResultCommon(strMessage, gbIsSuppressSet, gfp);
  return 1;
}

int ReportFormatted(const char* strFormat, const char* strValue) {
  char strMessage[512];
  // strFormat must contain exactly one %s; a longer result is cut at 511 characters.
  snprintf(strMessage, sizeof(strMessage), strFormat, strValue);
  return Report(strMessage);
}

int ReportCharacter(const char* strFormat, char cValue) {
  char strMessage[128];
  snprintf(strMessage, sizeof(strMessage), strFormat, cValue);
  return Report(strMessage);
}

// "\n\nUSAGE:\n" and the first nPieces pieces of the -N syntax joined by blanks.
int ReportNamespaceUsage(size_t nPieces) {
  const USAGE_SYNTAX syntax = GetMainOptionSyntax(SSD_MANAGE_NAMESPACE_FLAG);
  std::string strUsage = "\n\nUSAGE:\n";
  for (size_t i = 0; i < nPieces && i < syntax.nPieces; ++i) {
    if (i > 0) strUsage += " ";
    strUsage += syntax.pPieces[i];
  }
  return Report(strUsage.c_str());
}

bool IsRefusedAfter(int c, const GivenLetters& given) {
  for (const NAMESPACE_LETTER_RULE& rule : kRefusedAfter) {
    if (rule.cLetter == c) return given.HasAny(rule.strRefusedAfter);
  }
  // Letters without a row, such as -n, have no order rule and go on to the common options.
  return false;
}

// Decimal, or hexadecimal after "0x"; a value beyond 32 bits is refused
// rather than wrapped onto another namespace (or onto all of them).
int TakeDeleteId(const char* strText, PCOMMONVARIABLES pRecord) {
  unsigned long long ullId = 0;
  // Without the 32-bit limit, 4294967297 would turn into ID 1 in the cast below.
  if (ReadNumberWord(strText, 0xFFFFFFFFull, &ullId) != NUMBER_READ) {
    puts("Invalid namespace specified!");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  pRecord->nNameSpaceID = static_cast<uint32_t>(ullId);
  pRecord->eNSFlag = DELETE_NAMESPACE;
  return 0;
}

int TakeFormatId(const char* strText, PCOMMONVARIABLES pRecord) {
  if (!ReadNamespaceDecimal(strText, &pRecord->nNameSpaceID)) {
    return Report("\nThe specified namespace ID does not exist. Could not format namespace\n");
  }
  pRecord->eNSFlag = FORMAT_NAMESPACE;
  return 0;
}

// Decimal digits, or "0x" and hexadecimal digits; at most ten characters and
// 32 bits.
int TakeSelfTestId(const char* strText, PCOMMONVARIABLES pRecord) {
  const char strTooLarge[] = "Invalid Namespace ID, %s is too large!\n";
  // The length test comes first and keeps the number small: after 0x at most eight digits are
  // left, which fit 32 bits, and ten decimal digits fit 64.
  if (strlen(strText) > kMaxNamespaceIdLength) return ReportFormatted(strTooLarge, strText);
  unsigned long long ullId = 0;
  if (strncmp(strText, "0x", 2) == 0) {
    for (const char* p = strText + 2; *p != '\0'; ++p) {
      // The cast matters because isxdigit is undefined for a negative char.
      if (!isxdigit(static_cast<unsigned char>(*p))) {
        return ReportCharacter("Invalid character %c in the Namespace ID!\n", *p);
      }
    }
    ullId = ConvertToHexa(strText + 2);
  } else {
    for (const char* p = strText; *p != '\0'; ++p) {
      if (!isdigit(static_cast<unsigned char>(*p))) {
        return ReportFormatted("Invalid character %s in the Namespace ID!\n", strText);
      }
    }
    ullId = strtoull(strText, nullptr, 10);
  }
  // Catches decimal texts that are short enough yet too large, such as 4294967296 with its ten
  // digits.
  if (ullId > 0xFFFFFFFFull) return ReportFormatted(strTooLarge, strText);
  pRecord->nNameSpaceID = static_cast<uint32_t>(ullId);
  pRecord->eNSFlag = SELFTEST_NAMESPACE;
  return 0;
}

int TakeSelfTestType(const char* strText, const GivenLetters& given, PCOMMONVARIABLES pRecord) {
  // given holds only letters already finished, so -S has to stand before -H on the line.
  if (!given.Has('S')) {
    DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
    return 1;
  }
  if (strlen(strText) > 1) {
    printf("Invalid Smart Self-Test Type value %s.\nValid values for Client drives are 0,1,2,3,4 or 5.\nFor NVME "
           "drives 0,1 or 6.For SAS drives 0 or 1.\n",
           strText);
    return 1;
  }
  // Has to accept the text before the digit is turned into a value below, where '6' - '0' gives 6.
  if (ValidateSMARTSelfTestType(strText, NVME) != 0) return 1;
  pRecord->bIsTestSet = true;
  pRecord->eSmartSelfTestType = static_cast<SMART_SELF_TEST>(strText[0] - '0');
  return 0;
}

// "0x" and at most 16 hexadecimal digits, or at most 16 hexadecimal digits.
int TakeEui(const char* strText, PCOMMONVARIABLES pRecord) {
  const bool bPrefixed = strncmp(strText, "0x", 2) == 0;
  const char* pDigits = bPrefixed ? strText + 2 : strText;
  // The prefix is not counted, so 0x and sixteen digits, eighteen characters in all, still pass.
  if (strlen(pDigits) > kMaxEuiDigits) return ReportFormatted("Invalid EUI, %s is too large!\n", strText);
  for (const char* p = pDigits; *p != '\0'; ++p) {
    if (!isxdigit(static_cast<unsigned char>(*p))) {
      return ReportCharacter(bPrefixed ? "Invalid hex character %c in the EUI!\n" : "Invalid character %c in the EUI!\n",
                             *p);
    }
  }
  pRecord->ullEUI = ConvertToHexa(pDigits);
  return 0;
}

int TakeDigits(const char* strText, const char* strMessage, uint32_t* puiValue) {
  if (!ReadNamespaceDecimal(strText, puiValue)) return Report(strMessage);
  return 0;
}

int TakeSlcPercentage(const char* strText, PCOMMONVARIABLES pRecord) {
  uint32_t uiPercentage = 0;
  bool bValid = ReadNamespaceDecimal(strText, &uiPercentage);
  bool bListed = false;
  // A text that is no number leaves bListed false and so shares the report for an unlisted number:
  // 30 passes, 25 does not.
  for (int nPercentage : kSlcPercentages) bListed = bListed || (bValid && static_cast<int>(uiPercentage) == nPercentage);
  if (!bListed) {
    puts("\nInvalid SLC percentage value provided");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Set for 0 as well, because 0 is one of the listed percentages.
  pRecord->bSLCNS = true;
  pRecord->nPercentage = static_cast<int32_t>(uiPercentage);
  return 0;
}

int TakeNamespaceLetter(int c, const GivenLetters& given, int argc, char** argv, PCOMMONVARIABLES pRecord) {
  // Holds the size of -b until it has been read successfully, so a bad number leaves the record
  // unchanged.
  unsigned long long ullSize = 0;
  switch (c) {
    case 'l': pRecord->eNSFlag = LIST_NAMESPACE; return 0;
    case 'c': pRecord->eNSFlag = CREATE_NAMESPACE; return 0;
    case 'd': return TakeDeleteId(optarg, pRecord);
    case 'f': return TakeFormatId(optarg, pRecord);
    case 'S': return TakeSelfTestId(optarg, pRecord);
    case 'H': return TakeSelfTestType(optarg, given, pRecord);
    case 'b':
      if (StringToULL(optarg, &ullSize) != 0) return Report("Namespace size given is not a valid number.\n");
      pRecord->ullNameSpaceSize = ullSize;
      return 0;
    case 'a': return TakeDigits(optarg, "\nInvalid LBA Format!\n", &pRecord->nFLBAS);
    case 'e': return TakeEui(optarg, pRecord);
    case 'm':
      return TakeDigits(optarg, "Invalid character, MetaDataSize must contain only in numeric value\n",
                        &pRecord->nMetaDataSize);
    case 'g':
      return TakeDigits(optarg, "Invalid character, LbaDataSize must contain only in numeric value\n",
                        &pRecord->nLbaDataSize);
    case 'j': return TakeDigits(optarg, "\nInvalid Secure Erase Setting!\n", &pRecord->nSecEraseSetting);
    case 'p': return TakeDigits(optarg, "\nInvalid Protection Info Setting!\n", &pRecord->nProtectionInfo);
    case 'i': pRecord->bProtectionInfoLoc = true; return 0;
    case 't': pRecord->bMetaDataSettings = true; return 0;
    case 'o': pRecord->bPublicSetting = true; return 0;
    case 'u': pRecord->bEPIF = true; return 0;
    case 'v': pRecord->bT10 = true; return 0;
    case 'y': pRecord->bSLCMode = true; return 0;
    case 'q': return TakeSlcPercentage(optarg, pRecord);
    case 'w': pRecord->bSLCWOLock = true; return 0;
    case 'Z':
      pRecord->bIsZNSFlagSet = true;
      // Hands over the same argc and argv, and turns whatever non-zero status comes back into 1.
      return ValidateZNSSubOptions(argc, argv, pRecord) != 0 ? 1 : 0;
    default: return ValidateCommonOptionsAndMissingArgs(c, pRecord);
  }
}

const char kOnlyFormatOrCreate[] =
    "\nInvalid Syntax. The options -p, -i, -a, -o, -u, -v can be specified only with the format (-f) or create (-c) "
    "namespace option.";
const char kOnlyFormat[] =
    "\nInvalid Syntax. The options -g, -m , -j, -t can be specified only with format (-f) namespace option.";

// Applies the rules that need the whole line, in a fixed order, and reports the first one broken.
// The letters tell what was given while the record supplies the values, so the scan must have
// finished.
int CheckNamespaceRequest(const GivenLetters& given, PCOMMONVARIABLES pRecord) {
  const bool bCreate = given.Has('c');
  const bool bFormat = given.Has('f');
  // A zero EUI counts as not given, so it passes without -c or -d.
  if (pRecord->ullEUI != 0 && !bCreate && !given.Has('d')) {
    return Report("Must specify either create (-c) or delete (-d) namespace!\n");
  }
  if (!bCreate && !given.HasAny("dlfSqZ")) {
    Report("Must specify atleast one sub-option!");
    return ReportNamespaceUsage(6);
  }
  int nCommands = 0;
  // The refusal rows of -c, -d and -l do not name each other, so -c -d comes through the scan and
  // is stopped only here.
  for (char c : {'c', 'd', 'l', 'S'}) nCommands += given.Has(c) ? 1 : 0;
  if (nCommands > 1) return Report("Cannot combine sub-options -c, -d, -l and -S\n");
  if (given.Has('y') && !bCreate) return Report("Must specify slcmode (-y) with create (-c) namespace!\n");
  if (given.Has('w') && !given.Has('q')) return Report("Option (-w) is allowed with (-q) only.\n");
  // Refuses nothing: a format lacking -g, -m or both sets bListLBA, so -f 1 -g 512 sets it and -f
  // 1 -g 512 -m 8 does not.
  if (bFormat && !(given.Has('g') && given.Has('m'))) pRecord->bListLBA = true;
  // Asked only when -g was given, since the scan otherwise leaves the field untouched: 511 is
  // refused, 512 passes.
  if (given.Has('g') && pRecord->nLbaDataSize < kMinLbaDataSize) return Report("\nLBA size is not valid!\n");
  if (given.HasAny("piouva") && !bCreate && !bFormat) {
    Report(kOnlyFormatOrCreate);
    return ReportNamespaceUsage(4);
  }
  if (given.HasAny("mjgt") && !bFormat) {
    Report(kOnlyFormat);
    return ReportNamespaceUsage(4);
  }
  // The value tests from here on do not all ask whether the letter was given, so they rely on the
  // record starting with fitting values, such as 0.
  if (pRecord->nSecEraseSetting > 2) return Report("\nInvalid Secure Erase Setting!\n");
  if (pRecord->nProtectionInfo > 3) return Report("\nInvalid Protection Information!\n");
  if (pRecord->nMetaDataSize == 0 && pRecord->nProtectionInfo != 0) {
    return Report("\nPI must be enabled if meta-data size is greater than 0!\n");
  }
  // With -f, metadata calls for protection: -f 1 -m 8 is refused here, and adding -p 1 after it
  // passes this test.
  if (pRecord->nMetaDataSize > 0 && bFormat && pRecord->nProtectionInfo == 0) {
    return Report(
        "\nOn VMWare, PI must be enabled if meta-data size is greater than 0.\nPlease re-try with PI enabled by using "
        "the -p <protection-info> option.\n");
  }
  // Eight is the last size allowed with -t: -m 8 passes, -m 16 does not.
  if (given.Has('t') && pRecord->nMetaDataSize > 8) {
    return Report("\nOn VMWare, the Metadata Status flag is not supported for Metadata sizes greater than 8.\n");
  }
  // Together with the order rule in TakeSelfTestType this makes -S and -H a fixed pair, -S first.
  if (given.Has('S') && !given.Has('H')) return Report("Must specify Selftest Type\n");
  // -Z has an empty row in the refusal table, so letters given before it are caught only now,
  // after the zoned-namespace validator has run.
  if (given.Has('Z') && given.HasAny("cdlfmgbjpaeS")) {
    DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
    return 1;
  }
  return 0;
}

}  // namespace

int ValidateNameSpaceSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  GivenLetters given;
  int c;
  while ((c = getopt(argc, argv, kNamespaceOptions)) != -1) {
    if (c == OPTION_REPEATED) {
      puts("Avoid duplicate suboptions");
      return 1;
    }
    // Checked before the letter is handled, so a refused one does not change the record.
    if (IsRefusedAfter(c, given)) {
      DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
      return 1;
    }
    const int nStatus = TakeNamespaceLetter(c, given, argc, argv, pRecord);
    if (nStatus != 0) return nStatus;
    // Added only after success, so a letter is judged against its predecessors and not against
    // itself.
    given.Add(c);
    // The zoned-namespace validator has read the rest of the line.
    if (c == 'Z') break;
  }
  return CheckNamespaceRequest(given, pRecord);
}
