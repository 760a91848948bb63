// Sub-options of the list command (-L).
#include <cstdio>
#include <cstdlib>

#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"

namespace {

const char kListOptions[] = ":adf:hPij:Jn:rs:?";

// The listing letters, one bit each.
enum : unsigned {
  // The letters are OR-ed together, so their order on the command line does not matter: -d -j and
  // -j -d both give 1 | 32 = 33.
  LIST_D = 1u << 0,  // -d drive details
  LIST_P = 1u << 1,  // -P PCIe details
  LIST_I = 1u << 2,  // -i firmware slots
  LIST_H = 1u << 3,  // -h host memory buffer
  LIST_F = 1u << 4,  // -f feature
  LIST_j = 1u << 5,  // -j JSON file
  LIST_J = 1u << 6,  // -J JSON console
};

// The combinations of listing letters that form a listing mode.
typedef struct _LIST_MODE {
  unsigned uiLetters;
  LISTSUBOPTIONSFLAG eMode;
} LIST_MODE;

// A set of letters without a row here is refused. The lookup runs after each listing letter, so
// every smaller set on the way to a larger one needs its own row too: -d -j -J passes through {d}
// and {d, j}, and -J -j -d through {J} and {j, J}.
const LIST_MODE kListModes[] = {
    {0, SSD_NO_LIST_SUBFLAG},
    {LIST_D, SSD_DRIVE_FLAG},
    {LIST_P, SSD_PCIE_FLAG},
    {LIST_I, SSD_FIRMWARE_SLOT_FLAG},
    {LIST_j, SSD_JSON_FILE_FLAG},
    {LIST_J, SSD_JSON_CONSOLE_FLAG},
    {LIST_j | LIST_J, SSD_JSON_FILE_AND_CONSOLE_FLAG},
    {LIST_D | LIST_j, SSD_DRIVE_JSON_FILE_FLAG},
    {LIST_D | LIST_J, SSD_DRIVE_JSON_CONSOLE_FLAG},
    {LIST_D | LIST_j | LIST_J, SSD_DRIVE_JSON_FILE_AND_CONSOLE_FLAG},
    {LIST_H, SSD_DRIVE_HMB_FLAG},
    {LIST_F, SSD_GET_FEATURE_FLAG},
};

const LIST_MODE* FindListMode(unsigned uiLetters) {
  for (const LIST_MODE& mode : kListModes) {
    if (mode.uiLetters == uiLetters) return &mode;
  }
  return nullptr;
}

// 0 stands for an answer that takes no part in the listing mode, such as -a or -n, which the
// caller handles apart from the table.
unsigned ListLetterBit(int c) {
  switch (c) {
    case 'd': return LIST_D;
    case 'P': return LIST_P;
    case 'i': return LIST_I;
    case 'h': return LIST_H;
    case 'f': return LIST_F;
    case 'j': return LIST_j;
    case 'J': return LIST_J;
    default: return 0;
  }
}

// The report for a listing letter that forms no mode with the letters before it.
const char* CombinationMessage(unsigned uiLetter, unsigned uiBefore) {
  // This pair is recognised in either order. The two tests below name their pair only when -d
  // comes second: -i -d gets its own text, -d -i the general one.
  if ((uiLetter == LIST_H && (uiBefore & LIST_D)) || (uiLetter == LIST_D && (uiBefore & LIST_H))) {
    return "Both '-h' and '-d' options cannot be specified together\n";
  }
  if (uiLetter == LIST_D && (uiBefore & LIST_I)) {
    return "Both '-i' and '-d' options cannot be specified together\n";
  }
  if (uiLetter == LIST_D && (uiBefore & LIST_P)) {
    return "Both '-P' and '-d' options cannot be specified together\n";
  }
  return "Only one suboption can be specified\n";
}

const char kMultipleMessage[] = "Multiple suboptions cannot be specified together\n";
const char kAllAndSlotsMessage[] = "Both '-i' and '-a' options cannot be specified together\n";

// The argument of -f: a feature identifier 1-255 (a text that is no number
// reads as 0).
int TakeFeatureId(PCOMMONVARIABLES pRecord) {
  const long lValue = strtol(optarg, nullptr, 10);
  // A number too large for long comes back from strtol as LONG_MIN or LONG_MAX and fails here too;
  // after this test the narrowing to uint8_t loses nothing.
  if (lValue < 1 || lValue > 255) {
    puts("Invalid FID value");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  pRecord->ucFeatureId = static_cast<uint8_t>(lValue);
  return 0;
}

}  // namespace

int ValidateListSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  unsigned uiLetters = 0;
  bool bAllDrives = false;
  int c;
  while ((c = getopt(argc, argv, kListOptions)) != -1) {
    // The bit set cannot show a letter given twice, as OR-ing it again changes nothing, so a
    // repeat has to end the scan before the lookup.
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    if (c == 'a') {
      if (pRecord->bIsDriveNameSet) {
        DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
        return 1;
      }
      if (uiLetters & LIST_I) {
        DisplayInvalidOptionUsage(pRecord, kAllAndSlotsMessage);
        return 1;
      }
      // Remembered so that a later -n or -i is refused as well; the tests above cover only those
      // given before -a.
      bAllDrives = true;
      continue;
    }
    const unsigned uiLetter = ListLetterBit(c);
    if (uiLetter == 0) {
      if (c == 'n' && bAllDrives) {
        DisplayInvalidOptionUsage(pRecord, kMultipleMessage);
        return 1;
      }
      if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
      continue;
    }
    if (uiLetter == LIST_I && bAllDrives) {
      DisplayInvalidOptionUsage(pRecord, kAllAndSlotsMessage);
      return 1;
    }
    // Looked up before the argument is read, so a refused letter stores nothing: -P after -d gives
    // 1 | 2 = 3, which has no row.
    const LIST_MODE* pMode = FindListMode(uiLetters | uiLetter);
    if (pMode == nullptr) {
      DisplayInvalidOptionUsage(pRecord, CombinationMessage(uiLetter, uiLetters));
      return 1;
    }
    if (uiLetter == LIST_F) {
      const int nStatus = TakeFeatureId(pRecord);
      if (nStatus != 0) return nStatus;
    } else if (uiLetter == LIST_j) {
      if (ValidateJsonFileOption(optarg, pRecord) != 0) return 1;
    } else if (uiLetter == LIST_J) {
      pRecord->bIsJSONConsoleSet = true;
    }
    uiLetters |= uiLetter;
    // Replaced at each accepted letter, so the last value stands for the full set; without a
    // listing letter the field keeps the caller's value.
    pRecord->eListSubFlag = pMode->eMode;
  }

  // Tested only after the scan because -n may follow -f on the command line.
  if (pRecord->eListSubFlag == SSD_GET_FEATURE_FLAG && !pRecord->bIsDriveNameSet) {
    DisplayInvalidOptionUsage(pRecord,
                              "The suboption '-f' should be specified with '-n' option. Cannot be "
                              "specified with other options.\n");
    return 1;
  }
  return ValidateEndOfOptions(argc, argv, pRecord);
}
