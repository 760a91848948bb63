// Sub-options of the SMART command (-S).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"
#include "cli/value_checks.h"

namespace {

// A colon after a letter means it takes an argument. The letters a, n, r, s and ? have no SMART
// bit: -a is handled in the option loop, the others by the common option handler.
const char kSmartOptions[] = ":iVal:pj:t:w:Jn:rs:g:b:?";

const char kMultipleMessage[] = "Multiple suboptions cannot be specified together\n";

// The SMART letters, one bit each.
enum : unsigned {
  // One bit per letter lets the whole command line be kept in one unsigned and tested against the
  // group masks below.
  SMART_V = 1u << 0,  // -V verbose attributes
  SMART_I = 1u << 1,  // -i drive information
  SMART_L = 1u << 2,  // -l log
  SMART_G = 1u << 3,  // -g GPL log
  SMART_B = 1u << 4,  // -b binary file
  SMART_P = 1u << 5,  // -p JSON logs
  SMART_j = 1u << 6,  // -j JSON file
  SMART_J = 1u << 7,  // -J JSON console
  SMART_T = 1u << 8,  // -t self-test
  SMART_W = 1u << 9,  // -w selective self-test
};

// Two SMART letters may stand together only when one group holds both.
const unsigned kCompatibleGroups[] = {SMART_L | SMART_B, SMART_G | SMART_B,
                                      SMART_P | SMART_j | SMART_J};

// The letters that need a named drive.
const unsigned kDriveLetters = SMART_L | SMART_T | SMART_W | SMART_P | SMART_G | SMART_B;
// The letters that -a (all drives) excludes.
const unsigned kNotWithAll = SMART_L | SMART_T | SMART_W | SMART_G | SMART_B | SMART_P | SMART_j |
                             SMART_J;

// Used as a printf format with the refused argument, so it must keep exactly one %s.
const char kSelfTestTypeMessage[] =
    "Invalid Smart Self-Test Type value %s.\nValid values for Client drives are 0,1,2,3,4 or "
    "5.\nFor NVME drives 0,1 or 6.For SAS drives 0 or 1.\n";

// Maps an option letter to its bit; 0 tells ValidateSmartSubOptions that the character is not a
// SMART letter.
unsigned SmartLetterBit(int c) {
  switch (c) {
    case 'V': return SMART_V;
    case 'i': return SMART_I;
    case 'l': return SMART_L;
    case 'g': return SMART_G;
    case 'b': return SMART_B;
    case 'p': return SMART_P;
    case 'j': return SMART_j;
    case 'J': return SMART_J;
    case 't': return SMART_T;
    case 'w': return SMART_W;
    default: return 0;
  }
}

// Compares the new letter with every letter already taken, and each pair must share a group. With
// -l and -b taken, -g shares a group with -b but none with -l and is refused; -J after -p and -j
// passes. The first letter always fits, since uiBefore is 0.
bool FitsWith(unsigned uiLetter, unsigned uiBefore) {
  // The test for 0 ends the loop if the shift moves the bit out of the word.
  for (unsigned uiOther = 1; uiOther != 0 && uiOther <= uiBefore; uiOther <<= 1) {
    if (!(uiBefore & uiOther)) continue;
    bool bGrouped = false;
    for (unsigned uiGroup : kCompatibleGroups) {
      if ((uiGroup & uiLetter) && (uiGroup & uiOther)) bGrouped = true;
    }
    if (!bGrouped) return false;
  }
  return true;
}

// Serves -l and -g, which write the same nLogType; they cannot overwrite each other because no
// compatible group holds both.
int TakeLogType(PCOMMONVARIABLES pRecord) {
  if (ValidateLogType(optarg) != 0) return 1;
  pRecord->nLogType = static_cast<int32_t>(strtol(optarg, nullptr, 10));
  return 0;
}

int TakeSelfTestType(PCOMMONVARIABLES pRecord) {
  // Only one character may reach the conversion below, which looks at optarg[0] alone: "4" gives
  // 4, while "10" is refused here.
  if (strlen(optarg) > 1) {
    printf(kSelfTestTypeMessage, optarg);
    return 1;
  }
  if (ValidateSMARTSelfTestType(optarg, 0) != 0) return 1;
  pRecord->eSmartSelfTestType = static_cast<SMART_SELF_TEST>(optarg[0] - '0');
  return 0;
}

int TakeTestSpans(PCOMMONVARIABLES pRecord) {
  // The text is copied into the record first and then parsed from there, so it stays in the record
  // even when the spans are refused.
  if (CopyOptionArgument(pRecord->strSMARTSelectiveSelfTestLBAs,
                         sizeof(pRecord->strSMARTSelectiveSelfTestLBAs), optarg, 'w') != 0) {
    return 1;
  }
  // Starts at zero, so that entries the parser does not fill are stored as 0.
  unsigned long long ullSpans[10] = {};
  if (ValidateSelectiveSelfTestLBA(pRecord->strSMARTSelectiveSelfTestLBAs, ullSpans) != 0) return 1;
  // Start and end alternate in the parsed array: span 1 is at indexes 0 and 1, span 3 at 4 and 5.
  // The order of these addresses must match it.
  uint64_t* const pFields[10] = {
      &pRecord->ullStartingLBATestSpan1, &pRecord->ullEndngLBATestSpan1,
      &pRecord->ullStartingLBATestSpan2, &pRecord->ullEndngLBATestSpan2,
      &pRecord->ullStartingLBATestSpan3, &pRecord->ullEndngLBATestSpan3,
      &pRecord->ullStartingLBATestSpan4, &pRecord->ullEndngLBATestSpan4,
      &pRecord->ullStartingLBATestSpan5, &pRecord->ullEndngLBATestSpan5};
  for (int i = 0; i < 10; ++i) *pFields[i] = ullSpans[i];
  return 0;
}

// Stores one SMART letter and its argument.
int TakeSmartLetter(unsigned uiLetter, PCOMMONVARIABLES pRecord) {
  // Each case sets its flag before the argument is checked, so a flag alone does not prove a valid
  // value; the validator's return value does.
  switch (uiLetter) {
    case SMART_V: pRecord->bIsSMARTVerbositySet = true; return 0;
    case SMART_I: pRecord->bIsSMARTAndListInfoSet = true; return 0;
    case SMART_L: pRecord->bIsLogSet = true; return TakeLogType(pRecord);
    case SMART_G: pRecord->bIsGPLLogSet = true; return TakeLogType(pRecord);
    case SMART_B:
      pRecord->bIsBinaryLogSet = true;
      // The limit counts the terminator: the 127-byte field takes names of up to 126 characters,
      // so the snprintf below does not truncate.
      if (strlen(optarg) >= sizeof(pRecord->strFWBinLogFileName)) {
        puts("\nFile name length exceeded in -b argument");
        return 1;
      }
      snprintf(pRecord->strFWBinLogFileName, sizeof(pRecord->strFWBinLogFileName), "%s", optarg);
      return 0;
    case SMART_P: pRecord->bIsJsonLogSet = true; return 0;
    case SMART_j: pRecord->bIsJsonFileSet = true; return ValidateJsonFileOption(optarg, pRecord);
    case SMART_J: pRecord->bIsJSONConsoleSet = true; return 0;
    case SMART_T: pRecord->bIsTestSet = true; return TakeSelfTestType(pRecord);
    case SMART_W: pRecord->bIsSMARTSelectiveSelftestSet = true; return TakeTestSpans(pRecord);
    default: return 0;
  }
}

// The combinations that can only be judged once every letter is known.
int CheckSmartCombinations(unsigned uiLetters, bool bAllDrives, PCOMMONVARIABLES pRecord) {
  // Leaves -V and -i as the SMART letters that may stand beside -a.
  if (bAllDrives && (uiLetters & kNotWithAll)) {
    DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
    return 1;
  }
  const bool bJson = (uiLetters & (SMART_j | SMART_J)) != 0;
  if (uiLetters & kDriveLetters) {
    if (ValidateIsDriveNameSet() != 0) {
      DisplayInvalidOptionUsage(pRecord, nullptr);
      return 1;
    }
    const char* strMessage = nullptr;
    // -p only selects JSON logs; -j or -J says where they go, so at least one of them is required.
    if ((uiLetters & SMART_P) && !bJson) {
      strMessage =
          "Either anyone or both the sub options -j & -J are required to be specified with -p sub "
          "option\n";
    } else if ((uiLetters & SMART_B) && !(uiLetters & (SMART_G | SMART_L))) {
      strMessage =
          "The suboption '-b' should be specified along with '-g' or '-l' suboption. Cannot be "
          "specified with other suboptions.\n";
    } else if (bJson && !(uiLetters & SMART_P)) {
      strMessage = kMultipleMessage;
    }
    if (strMessage != nullptr) {
      DisplayInvalidOptionUsage(pRecord, strMessage);
      return 1;
    }
  } else if (bJson) {
    // Reached by -j or -J without any letter that needs a drive, and so without -p, which is
    // refused.
    DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
    return 1;
  }
  return 0;
}

}  // namespace

// Works in two stages: the loop refuses a letter as soon as it clashes with an earlier one, and
// the check after it judges what depends on the full set. "-b file -l 1" shows why: -b comes first
// and must be accepted before -l is seen. Returns 0 only when both stages and the end-of-options
// check pass.
int ValidateSmartSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  unsigned uiLetters = 0;
  bool bAllDrives = false;
  int c;
  while ((c = getopt(argc, argv, kSmartOptions)) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    // -a and -n exclude each other in either order: the record tells of an earlier drive name,
    // bAllDrives of an earlier -a.
    if ((c == 'a' && pRecord->bIsDriveNameSet) || (c == 'n' && bAllDrives)) {
      DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
      return 1;
    }
    if (c == 'a') {
      bAllDrives = true;
      continue;
    }
    const unsigned uiLetter = SmartLetterBit(c);
    if (uiLetter == 0) {
      // Also receives what the scanner returns for a missing argument or an unknown letter, since
      // these have no SMART bit.
      if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
      continue;
    }
    // Must run before the letter joins uiLetters; otherwise -V, which is in no group, would be
    // compared with itself and refused.
    if (!FitsWith(uiLetter, uiLetters)) {
      DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
      return 1;
    }
    uiLetters |= uiLetter;
    if (TakeSmartLetter(uiLetter, pRecord) != 0) return 1;
  }
  if (CheckSmartCombinations(uiLetters, bAllDrives, pRecord) != 0) return 1;
  return ValidateEndOfOptions(argc, argv, pRecord);
}
