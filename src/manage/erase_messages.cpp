/*
 * Turns the outcome of an erase or format operation into the text shown to the user and prints it
 * with the status. DisplayMessage asks EraseResultText for the text, which comes from a fixed
 * table except where the drive's type or model changes the wording. The table is indexed by the
 * numeric value of FORMATOPTIONS, so the enum and the rows must stay in step.
 */
#include "manage/erase_messages.h"

#include "base/printer.h"

namespace {

// SATA models whose error-log clear is called the event log in the failure text.
bool IsEventLogSataModel(DRIVE_MODEL eModel) {
  // The ranges have gaps that count: 1016, 1017, 1023, 1027, 1033, 1034 and 1038 to 1043 are
  // outside.
  const int m = static_cast<int>(eModel);
  return m == 1015 || (m >= 1018 && m <= 1022) || (m >= 1024 && m <= 1026) || (m >= 1028 && m <= 1032) ||
         (m >= 1035 && m <= 1037) || (m >= 1044 && m <= 1046);
}

// SATA models whose success text names the event log.
bool IsEventLogSuccessModel(DRIVE_MODEL eModel) {
  // A shorter list than the one for failures: model 1020 falls in 1018 to 1022 above but is absent
  // here, so its failure names the event log and its success the error log.
  const int m = static_cast<int>(eModel);
  return m == 1015 || m == 1018 || m == 1019 || m == 1030 || m == 1031 || m == 1032;
}

// A null drive counts as not SATA, and both branches test bSata first, so eModel is read only from
// a real drive.
const char* ClearLogText(int nIsSuccess, const DRIVE_INFO* pDrive) {
  const bool bSata = pDrive != nullptr && pDrive->eDriveType == SATA;
  if (nIsSuccess) {
    return bSata && IsEventLogSuccessModel(pDrive->eModel) ? "Clear Event Log operation completed successfully.\n"
                                                          : "Clear Error Log operation completed successfully.\n";
  }
  return bSata && !IsEventLogSataModel(pDrive->eModel) ? "Clear Error Log operation failed"
                                                       : "Clear event Log operation failed";
}

// {failure, success} per operation; a null success prints only the block.
const char* const kTexts[][2] = {
    /* 0 */ {"Secure Erase operation failed", nullptr},
    /* 1 */ {"Low Level Format operation failed", "Low Level Format operation completed successfully.\n"},
    /* 2 */ {"Sanitize Block Erase failed", "Sanitize Block Erase Succeeded\n"},
    /* 3 */ {"Erase All Log Data operation failed", "Erase All Log Data operation completed successfully.\n"},
    /* 4 */ {nullptr, nullptr},  // by drive: ClearLogText
    /* 5 */ {"PSID Revert operation failed", "PSID Revert completed successfully"},
    /* 6 */ {"Crypto Scramble operation failed.\n", "Crypto Scramble operation completed successfully.\n"},
    /* 7 */ {"NOR Erase operation failed.\n", "NOR Erase operation completed successfully.\n"},
    /* 8 */ {"Format Unit operation failed", "Format Unit operation completed successfully.\n"},
    /* 9 */ {"Clear Panic operation failed", nullptr},
    /* 10 */ {"Sanitize Overwrite operation failed.\n", nullptr},
    /* 11 */ {"Trigger Panic operation failed", nullptr},
    /* 12 */ {"Dataset Management Operation failed", nullptr},
};

}  // namespace

// The special cases come before the table lookup at the end, because they replace what the row
// would give.
const char* EraseResultText(FORMATOPTIONS eOption, int nIsSuccess, const DRIVE_INFO* pDrive) {
  const int nIndex = static_cast<int>(eOption);
  const int nColumn = nIsSuccess ? 1 : 0;
  // Row 12 is the last, so a value such as 0 or 13 falls back to row 0 instead of reading outside
  // the table.
  if (nIndex < 1 || nIndex > 12) return kTexts[0][nColumn];
  // Must come before the lookup: the row of this option holds two nulls.
  if (eOption == SSD_CLEAR_ERROR_LOG) return ClearLogText(nIsSuccess, pDrive);
  if (eOption == SSD_LL_FORMAT && nIsSuccess && pDrive != nullptr && pDrive->eDriveType == NVME) {
    return "Low Level Format operation completed successfully. Please power cycle \nthe system for setting to "
           "take full effect.\n";
  }
  return kTexts[nIndex][nColumn];
}

// nIsSuccess alone picks the text and is not checked against eStatus, so callers must pass a
// matching pair. A null pDrive is accepted and prints without a drive id.
QPX_STATUS DisplayMessage(QPX_STATUS eStatus, FORMATOPTIONS eOption, int nIsSuccess, PDRIVE_INFO pDrive) {
  PrintErrorMessageCommon(eStatus, pDrive != nullptr ? pDrive->strDriveId : nullptr,
                          EraseResultText(eOption, nIsSuccess, pDrive), gbIsSuppressSet, gfp);
  return eStatus;
}
