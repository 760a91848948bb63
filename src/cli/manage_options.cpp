// Sub-options of the manage command (-M): exactly one setting per run.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"
#include "cli/value_checks.h"

namespace {

const char kManageOptions[] = ":k:l:i:w:p:P:n:rs:u:o:O:q:?";

const char kOneSettingMessage[] =
    "Either [ -i | -k | -l | -o | -p | -u | -w | -q ] suboption must be specified\n";

// Interrupt-coalescing values are at most 6 hexadecimal characters.
constexpr size_t kMaxCoalescingLength = 6;

MANAGESUBOPTIONSFLAG ManageSubCommand(int c) {
  switch (c) {
    case 'i': return SSD_INTERRUPT_COALESCING_FLAG;
    case 'w': return SSD_WRITE_CACHE_FLAG;
    case 'p': return SSD_POWER_MANAGE;
    case 'P': return SSD_POWER_STATE;
    case 'o': return SSD_CHANGE_OP;
    case 'O': return SSD_CHANGE_OP_GB;
    case 'q': return SSD_VMWARE_CONTROLLER_STATE_FLAG;
    case 'k': return SSD_VPD_SMBUS_FLAG;
    case 'u': return SSD_NVME_SMBUS_FLAG;
    case 'l': return SSD_LOOKAHEAD_FLAG;
    default: return SSD_NO_MANAGE_SUBFLAG;
  }
}

// The text is kept upper-cased for the dispatcher, which reads it as a
// hexadecimal number. A text longer than the field is refused here with the
// dispatcher's own words, so that it is never cut to a different value.
int TakeCoalescingValue(PCOMMONVARIABLES pRecord) {
  if (strlen(optarg) > kMaxCoalescingLength) {
    puts("Invalid coalescing value");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  snprintf(pRecord->strCoalescingVal, sizeof(pRecord->strCoalescingVal), "%s", optarg);
  for (char* p = pRecord->strCoalescingVal; *p != '\0'; ++p) {
    *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  }
  return 0;
}

// Power limit or power state: decimal digits; the first 4 characters are
// kept as text, the whole number as value (a number beyond 32 bits stays
// beyond every valid value instead of wrapping into one).
int TakePowerValue(PCOMMONVARIABLES pRecord) {
  if (ValidateNumber(optarg) != 0) return 1;
  snprintf(pRecord->strPowerLimitValue, sizeof(pRecord->strPowerLimitValue), "%.4s", optarg);
  const unsigned long long ullValue = strtoull(optarg, nullptr, 10);
  pRecord->ulPowerLimit = ullValue > UINT_MAX ? UINT_MAX : static_cast<uint32_t>(ullValue);
  return 0;
}

int TakeMaxAddress(PCOMMONVARIABLES pRecord, const char* strZeroMessage) {
  if (ValidateNumber(optarg) != 0) return 1;
  pRecord->ullMaxAddress = strtoull(optarg, nullptr, 10);
  if (pRecord->ullMaxAddress == 0) {
    printf(strZeroMessage, pRecord->ullMaxAddress);
    return 1;
  }
  return 0;
}

// A 0/1 switch; strMessage is printed for any other value (the write-cache
// check prints its own).
int TakeSwitch(bool* pbValue, const char* strMessage) {
  if (ValidateBitValue(optarg) != 0) {
    puts(strMessage);
    return 1;
  }
  *pbValue = strcmp(optarg, "1") == 0;
  return 0;
}

int TakeSettingState(PCOMMONVARIABLES pRecord, const char* strMessage) {
  bool bEnable = false;
  if (strMessage == nullptr) {
    if (ValidateWriteCache(optarg) != 0) return 1;
    bEnable = strcmp(optarg, "1") == 0;
  } else if (TakeSwitch(&bEnable, strMessage) != 0) {
    return 1;
  }
  pRecord->eToggleSettingState = bEnable ? SUPPORTED_ENABLED : SUPPORTED_DISABLED;
  return 0;
}

int TakeManageSetting(MANAGESUBOPTIONSFLAG eSetting, PCOMMONVARIABLES pRecord) {
  switch (eSetting) {
    case SSD_INTERRUPT_COALESCING_FLAG: return TakeCoalescingValue(pRecord);
    case SSD_WRITE_CACHE_FLAG: return TakeSettingState(pRecord, nullptr);
    case SSD_POWER_MANAGE:
    case SSD_POWER_STATE: return TakePowerValue(pRecord);
    case SSD_CHANGE_OP:
      return TakeMaxAddress(pRecord, "Please provide a valid LBA size. Invalid LBA Value %llu \n");
    case SSD_CHANGE_OP_GB:
      return TakeMaxAddress(
          pRecord, "Please provide a valid capacity size(GB). Invalid OP capacity Value %llu \n");
    case SSD_VMWARE_CONTROLLER_STATE_FLAG:
      return TakeSettingState(pRecord, "Invalid state value for the controller status");
    case SSD_VPD_SMBUS_FLAG: return TakeSwitch(&pRecord->bVPDSMBUSEnable, "Invalid VPD SMBUS value");
    case SSD_NVME_SMBUS_FLAG:
      return TakeSwitch(&pRecord->bNVMESMBUSEnable, "Invalid NVME SMBUS value");
    case SSD_LOOKAHEAD_FLAG: return TakeSwitch(&pRecord->bLookAheadEnable, "Invalid Look Ahead value");
    default: return 0;
  }
}

}  // namespace

int ValidateManageSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, kManageOptions)) != -1) {
    if (c == OPTION_REPEATED) return ReportRepeatedSubOption(pRecord);
    const MANAGESUBOPTIONSFLAG eSetting = ManageSubCommand(c);
    if (eSetting == SSD_NO_MANAGE_SUBFLAG) {
      if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
      continue;
    }
    if (pRecord->eManageSubFlag != SSD_NO_MANAGE_SUBFLAG) {
      DisplayInvalidOptionUsage(pRecord, kOneSettingMessage);
      return 1;
    }
    pRecord->eManageSubFlag = eSetting;
    const int nStatus = TakeManageSetting(eSetting, pRecord);
    if (nStatus != 0) return nStatus;
  }
  if (pRecord->eManageSubFlag == SSD_NO_MANAGE_SUBFLAG) {
    DisplayInvalidOptionUsage(pRecord, kOneSettingMessage);
    return 1;
  }
  return 0;
}
