// Sub-options of the firmware command (-F) and of the unified-image command
// (-T <image>).
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"
#include "cli/value_checks.h"

namespace {

// U, m, B, n, s, S and C take an argument. In the unified list below it, i, n and s do.
const char kFirmwareOptions[] = ":U:m:B:lARtEofn:ras:S:C:?";
const char kUnifiedOptions[] = ":ofi:n:rs:?";

const char kDriveNameRequired[] = "'-n <device-name>' option is required.\n";
const char kBootSlotMessage[] = "Suboption '-S' allows only 0 or, 1 value as boot partition slot.\n";

// Lies outside the range 0 to 3 that -C accepts, so it can stand for "no -C given".
constexpr uint8_t kNoCommitAction = 255;
// Lies outside the accepted slots 0 and 1, so it can stand for "no boot partition chosen".
constexpr uint32_t kNoBootPartitionSlot = 255;

// The firmware-select components of -m.
typedef struct _FIRMWARE_SELECT {
  const char* strName;
  int nComponent;
  bool bDestructive;
} FIRMWARE_SELECT;

// TakeFirmwareSelect searches this table by name and copies the component number into the record.
// Only ALL also raises the destructive flag.
const FIRMWARE_SELECT kFirmwareSelects[] = {
    {"OOB", 18, false},
    {"EEP", 10, false},
    {"ALL", 26, true},
};

// The letters of -F given so far.
typedef struct _FIRMWARE_LETTERS {
  // -R and -t have no flag here, as no combination test looks at them.
  bool bU, bB, bS, bC, bM, bL, bA, bE, bO, bF, bAll;
} FIRMWARE_LETTERS;

int Refuse(PCOMMONVARIABLES pRecord, const char* strMessage) {
  DisplayInvalidOptionUsage(pRecord, strMessage);
  return 1;
}

// Decimal digits only; the value is kept whole (saturated at 32 bits) so that
// a range check sees a large number as large.
int TakeDecimal(const char* strText, unsigned long* pulValue) {
  if (ValidateNumber(strText) != 0) return 1;
  // strtoull stops at its own maximum on overflow, and the limit below then applies. 4294967297
  // becomes 4294967295; without the limit, a later cast to 32 bits would turn it into 1.
  const unsigned long long ullValue = strtoull(strText, nullptr, 10);
  *pulValue = ullValue > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(ullValue);
  return 0;
}

// Case does not matter, so "oob" selects component 18. The record changes only on a match; an
// unknown name falls through to the refusal.
int TakeFirmwareSelect(const char* strText, PCOMMONVARIABLES pRecord) {
  if (strlen(strText) <= 3) {
    for (const FIRMWARE_SELECT& select : kFirmwareSelects) {
      if (strcasecmp(strText, select.strName) != 0) continue;
      pRecord->bHolvSuperTar = true;
      pRecord->nHolvSuperTarSelect = select.nComponent;
      if (select.bDestructive) pRecord->nFWSelectDestruct = true;
      return 0;
    }
  }
  return Refuse(pRecord, "FW Select paramater is invalid\n");
}

// Most letters are noted twice: in pGiven for the combination tests and in the record for the
// command itself. The record flag may be changed later, while pGiven still tells what was typed.
int TakeFirmwareLetter(int c, FIRMWARE_LETTERS* pGiven, PCOMMONVARIABLES pRecord) {
  unsigned long ulValue = 0;
  switch (c) {
    case 'U':
      pGiven->bU = pRecord->bIsUpdateSet = true;
      return CopyOptionArgument(pRecord->strFirmwareName, sizeof(pRecord->strFirmwareName), optarg, 'U');
    case 'B':
      pGiven->bB = pRecord->bIsBootPartitionSet = true;
      return CopyOptionArgument(pRecord->strBootContent, sizeof(pRecord->strBootContent), optarg, 'B');
    case 'S':
      if (TakeDecimal(optarg, &ulValue) != 0) return 1;
      pGiven->bS = pRecord->bIsFirmwareSlotSet = true;
      pRecord->nFirmwareSlot = static_cast<uint32_t>(ulValue);
      return 0;
    case 'C':
      if (TakeDecimal(optarg, &ulValue) != 0) return 1;
      // The range is tested before the cast to eight bits, which would turn 256 into the valid
      // code 0.
      if (ulValue > 3) return Refuse(pRecord, "Invalid Commit Action Code: Valid Options are 0, 1, 2 or 3");
      pGiven->bC = true;
      pRecord->ucCA = static_cast<uint8_t>(ulValue);
      return 0;
    case 'm':
      pGiven->bM = true;
      return TakeFirmwareSelect(optarg, pRecord);
    case 'l': pGiven->bL = pRecord->bSaveForLater = true; return 0;
    case 'A': pGiven->bA = pRecord->bActivateFirmware = true; return 0;
    case 'E': pGiven->bE = pRecord->bActivateBootImage = true; return 0;
    case 'R': pRecord->bIsReset = true; return 0;
    case 't': pRecord->bIsTrim = true; return 0;
    case 'o': pGiven->bO = pRecord->bIsOverrideSet = true; return 0;
    case 'f': pGiven->bF = pRecord->bIsForceSet = true; return 0;
    case 'a':
      // -a and -n exclude each other in either order: this test catches -n before -a, and the one
      // under 'n' catches -a before -n.
      if (pRecord->bIsDriveNameSet) return Refuse(pRecord, "Multiple suboptions cannot be specified together\n");
      pGiven->bAll = pRecord->bIsAllDriveSet = true;
      return 0;
    case 'n':
      if (pGiven->bAll) return Refuse(pRecord, "Multiple suboptions cannot be specified together\n");
      return ValidateCommonOptionsAndMissingArgs(c, pRecord);
    default:
      return ValidateCommonOptionsAndMissingArgs(c, pRecord);
  }
}

// A slot given with -B or -E names a boot partition: 0 or 1.
int MoveSlotToBootPartition(PCOMMONVARIABLES pRecord) {
  // The slot is tested before anything is moved. Clearing bIsFirmwareSlotSet afterwards keeps the
  // same number from also counting as a firmware slot. "-E -S 1" ends with nBPSlot 1 and no
  // firmware slot set.
  if (pRecord->nFirmwareSlot > 1) return Refuse(pRecord, kBootSlotMessage);
  pRecord->nBPSlot = pRecord->nFirmwareSlot;
  pRecord->bIsBPSlotSet = true;
  pRecord->bIsFirmwareSlotSet = false;
  return 0;
}

// The combinations of an update, activation or boot-partition request.
int CheckFirmwareCombinations(const FIRMWARE_LETTERS& g, PCOMMONVARIABLES pRecord) {
  // The order matters: the tests on -B remove its conflicts before the slot is moved. As -B with
  // -E is refused, the two calls of MoveSlotToBootPartition cannot both run.
  if (!pRecord->bIsDriveNameSet) return Refuse(pRecord, kDriveNameRequired);
  if (g.bL && !g.bU) return Refuse(pRecord, "Suboption '-l' should be specifed with '-F -U'.\n");
  if (g.bB && g.bU) return Refuse(pRecord, "Suboption '-B' should not be specified with '-U' option.\n");
  if (g.bB && (g.bM || g.bAll || g.bF || g.bO || g.bA || g.bE)) {
    return Refuse(pRecord, "Suboption '-B' allows only -S option.\n");
  }
  if (g.bB && g.bS && MoveSlotToBootPartition(pRecord) != 0) return 1;
  if (g.bA && (g.bU || g.bS)) return Refuse(pRecord, "Suboption '-A' should be specified with '-F' only.\n");
  // With -A given, the test above has already refused -U and -S, so -E then has nothing left to
  // check.
  if (g.bE && !g.bA) {
    if (g.bU) return Refuse(pRecord, "Suboption '-E' should be specified with '-F' and '-S' only.\n");
    if (g.bS && MoveSlotToBootPartition(pRecord) != 0) return 1;
  }
  return 0;
}

}  // namespace

int ValidateFirmwareSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  // Both fields get their "not given" value before the scan, since 0 is a real choice for each: -C
  // 0 and boot partition 0 have to differ from no option.
  pRecord->nBPSlot = kNoBootPartitionSlot;
  pRecord->ucCA = kNoCommitAction;
  FIRMWARE_LETTERS given = {};
  int c;
  while ((c = getopt(argc, argv, kFirmwareOptions)) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    if (TakeFirmwareLetter(c, &given, pRecord) != 0) return 1;
  }
  // -l and -S count here although they start nothing by themselves, so a lone -l still reaches the
  // test that demands -U.
  const bool bNeedsDrive = given.bU || given.bS || given.bA || given.bL || given.bB || given.bE;
  if (bNeedsDrive && CheckFirmwareCombinations(given, pRecord) != 0) return 1;
  // Without an update, activation or override the command lists the firmware versions.
  if (!given.bU && !given.bA && !given.bE && !given.bB && !given.bO && !given.bF) {
    pRecord->bIsDisplayFWVersionSet = true;
  }
  return ValidateEndOfOptions(argc, argv, pRecord);
}

// Stores the slot of -i in the same record fields that -S fills for -F.
int ValidateUnifiedSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, kUnifiedOptions)) != -1) {
    switch (c) {
      case OPTION_REPEATED:
        return ReportRepeatedSubOption(pRecord);
      case 'o':
        pRecord->bIsOverrideSet = true;
        break;
      case 'f':
        pRecord->bIsForceSet = true;
        break;
      case 'i':
        pRecord->bIsFirmwareSlotSet = true;
        pRecord->nFirmwareSlot = static_cast<uint32_t>(strtoul(optarg, nullptr, 10));
        break;
      default:
        if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
        break;
    }
  }
  // Tested after the loop because -n may stand anywhere among the letters.
  if (!pRecord->bIsDriveNameSet) return Refuse(pRecord, kDriveNameRequired);
  return 0;
}
