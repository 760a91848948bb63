/*
 * Turns firmware revision texts into comparable numbers and decides from them whether a drive
 * needs an upgrade or a downgrade. GetFirmwareVersionString picks a scan format by drive type,
 * customer and model, ReadRevisionNumber applies it, and the number is compared with the downgrade
 * target or with the ids of the stage folders. On several models, revisions opening with "JX" are
 * compared character by character instead. For an NVMe drive with a slot given, the current text
 * comes from the slot log, not from the drive record. Refusals are reported and returned as a
 * status, so callers should read the need flag only after a success.
 */
#include "manage/firmware_revision.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "catalogue/model_catalogue.h"
#include "cmdset/nvme_log_page.h"
#include "drive/customer_detection.h"
#include "manage/command_statuses.h"
#include "manage/model_checks.h"
#include "manage/updater_report.h"

namespace {

constexpr int kSlotLogSize = 512;
constexpr int kSlotRevisionOffset = 8;

// UNKNOWN stands if the detection leaves the variable alone, and the answer is then false.
bool IsUzrOrZorvek(PDRIVE_INFO pDrive) {
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  return eCustomer == UZR || eCustomer == ZORVEK;
}

bool IsEightCharacterNvme(DRIVE_MODEL eModel) {
  return IsModelInRanges(eModel, {P4G10ECO, P4G10MAX, P8P70ECO, P8P70MAX, P8P70PRO, P4J30ECO, P4J30MAX, P4J30PRO,
                                  P8S90PRO, P8S90MAX, P8S90ECO});
}

// Counts no further than 16 characters, so a text without a terminator in that span gives 16 and
// fails the tests for 8 or 7.
size_t RevisionLength(const char* strRevision) { return strnlen(strRevision, 16); }

// Length of the revision held in an NVMe firmware slot for this drive.
size_t NvmeSlotRevisionLength(PDRIVE_INFO pDrive) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  const char* strRev = pDrive->strFirmwareRev;
  // The slot log gives no length, so the drive record's own revision decides for the models that
  // use both lengths. A P1Z40 whose record holds eight characters opening with "1Z40" gives 8;
  // with seven characters it falls through to 7, and the eighth byte of the slot is dropped.
  const bool bEight = RevisionLength(strRev) == 8;
  if (IsEightCharacterNvme(eModel)) return 8;
  if (IsModelInRanges(eModel, {Y3W2, P1X90}) && bEight) return 8;
  if (IsModelInRanges(eModel, {P1X80, Y8, P1X80S}) && strncmp(strRev, "1X80", 4) == 0 && bEight) return 8;
  if (eModel == P1Z40 && strncmp(strRev, "1Z40", 4) == 0 && bEight) return 8;
  if (IsModelInRanges(eModel, {P2Q60, Y9}) && strncmp(strRev, "2Q60", 4) == 0 && bEight) return 8;
  if (eModel == P1Z40V && strncmp(strRev, "1Z40V", 5) == 0 && bEight) return 8;
  return 7;
}

// The drive's revision in the comparison: the slot's for an NVMe drive with
// a slot given, else the record's. False when the slot cannot be read.
bool CurrentRevision(PDRIVE_INFO pDrive, PCOMMONINFO pInfo, char* strRevision, bool* pbSlot) {
  *pbSlot = pDrive->eDriveType == NVME && pInfo->bIsFirmwareSlotSet;
  if (*pbSlot) return GetFirmwareVersionNvme(pDrive, strRevision, pInfo);
  // The bound of 16 matches the caller's buffer; a longer record text is cut to 15 characters and
  // still terminated.
  snprintf(strRevision, 16, "%s", pDrive->strFirmwareRev);
  return true;
}

// Swap rule of the stage order: JX stages by characters 3 and 4, the others
// by id and then (for equal ids) by the first character.
bool ShouldSwap(const FIRMWAREREV& sFirst, const FIRMWAREREV& sLater, bool bJx) {
  // Signed bytes make the order the same on platforms where plain char is unsigned.
  const signed char* a = reinterpret_cast<const signed char*>(sFirst.strFirmwareRev);
  const signed char* b = reinterpret_cast<const signed char*>(sLater.strFirmwareRev);
  if (bJx) return a[2] > b[2] || a[3] > b[3];
  // Ids ascend, but for equal ids the higher first character comes first: "E" is placed before
  // "B", and "B" before "0".
  return sFirst.nFwRevId > sLater.nFwRevId || (sFirst.nFwRevId == sLater.nFwRevId && a[0] < b[0]);
}

// Compares each pair by position and swaps in place: ids 5, 3, 4 become 3, 5, 4 and then 3, 4, 5.
// The JX rule can ask for a swap in both directions ("JX21" and "JX12"), so it is no strict weak
// ordering and must not be handed to std::sort.
void ExchangeSort(std::vector<FIRMWAREREV>* pList, bool bJx) {
  for (size_t i = 0; i < pList->size(); ++i)
    for (size_t j = i + 1; j < pList->size(); ++j)
      if (ShouldSwap((*pList)[i], (*pList)[j], bJx)) std::swap((*pList)[i], (*pList)[j]);
}

// The message names the record's revision, also when the comparison used the text of a slot.
void ReportFormatDiffers(PCOMMONINFO pInfo, PDRIVE_INFO pDrive, KVRDISPLAY eMode) {
  UpdaterReport(pInfo, eMode, __func__,
                "\nFirmware version format differs between the current firmware version %s and the specified firmware "
                "version.\n",
                pDrive->strFirmwareRev);
}

void ReportDowngradeHigher(PCOMMONINFO pInfo, PDRIVE_INFO pDrive) {
  UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                "\n%s firmware update failed. Downgrade firmware version is %s higher than the current firmware "
                "version %s\n",
                pDrive->strDriveId, pInfo->strDowngradeVersion, pDrive->strFirmwareRev);
}

// The downgrade needs the target among the stage folders of the package.
QPX_STATUS FindDowngradeStage(PCOMMONINFO pInfo, bool* pbNeeded) {
  // The list is released with free() on every way out; the null start keeps that valid if the call
  // fails before it sets the pointer.
  PFIRMWAREREV pStages = nullptr;
  int nStages = 0;
  const QPX_STATUS status = GetFirmwareList(pInfo->strFwdir, &pStages, &nStages);
  if (status != QPX_STATUS_SUCCESS) {
    free(pStages);
    UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to get firmware list from folder %s\n", pInfo->strFwdir);
    return status;
  }
  for (int i = 0; i < nStages; ++i) {
    // The stage revision is the prefix here, so a folder revision shorter than the target still
    // matches: target "ABCD120" is found by a stage "ABCD12".
    if (StartsWith(pInfo->strDowngradeVersion, pStages[i].strFirmwareRev)) {
      free(pStages);
      *pbNeeded = true;
      return QPX_STATUS_SUCCESS;
    }
  }
  free(pStages);
  UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to find either current or downgrade firmware in the folder!\n");
  return QPX_STATUS_INVALID_PARAMETER;
}

// Gives the exact length IsDowngradeNeeded demands of the target text. The SATA test relies on the
// order of the DRIVE_MODEL values: models outside K260 to S6V80BOOT take 4, as do the listed ones
// inside it, and the rest take 7. A model inserted into that span changes length without an edit
// here.
int DowngradeLength(PDRIVE_INFO pDrive) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  if (pDrive->eDriveType == SATA) {
    if (IsModelInRanges(eModel, {{K260, JV310}, RK130, RK280, RK350}) ||
        !IsModelInRanges(eModel, {{K260, S6V80BOOT}}))
      return 4;
    return 7;
  }
  if (pDrive->eDriveType == NVME) {
    if (IsEightCharacterNvme(eModel)) return 8;
    if (IsModelInRanges(eModel, {Y3W2, P1X90})) return RevisionLength(pDrive->strFirmwareRev) == 8 ? 8 : 7;
  }
  return 7;
}

// Number of leading characters a stage must share with the current revision before IsUpgradeNeeded
// lets their numbers be compared; without it, a higher number from another firmware line would
// count as an upgrade.
int FamilyPrefixLength(PDRIVE_INFO pDrive) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  if (pDrive->eDriveType != SATA) return 4;
  // Tested before the customer, so these models compare four characters even on a UZR or ZORVEK
  // drive.
  if (IsModelInRanges(eModel, {JV470, {S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, JV880}, {S6T50MAX, S6T50BOOT},
                               {S6V80MAX, S6V80BOOT}}))
    return 4;
  if (IsUzrOrZorvek(pDrive)) return 2;
  if (eModel == H930 && StartsWith(pDrive->strFirmwareRev, "MC")) return 2;
  return 3;
}

// Downgrade on a JX revision of the JX-layout models (no package look-up).
QPX_STATUS DecideJxDowngrade(PDRIVE_INFO pDrive, PCOMMONINFO pInfo, bool* pbNeeded) {
  const char* T = pInfo->strDowngradeVersion;
  const char* D = pDrive->strFirmwareRev;
  // Positions 5 and 6 must be identical in both revisions; a target that differs there is refused
  // as another format, not ranked as higher or lower.
  if (!IsJxRevision(T) || At(T, 5) != At(D, 5) || At(T, 6) != At(D, 6)) {
    ReportFormatDiffers(pInfo, pDrive, LOG_DISPLAY);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Position 4 ranks first, but a higher position 3 in the target refuses the downgrade even when
  // position 4 is lower. With position 4 equal, a higher 7 or 3 refuses, and a lower 7 or 3 makes
  // the downgrade needed. If all three are equal the flag stays false and the result is a success
  // with nothing to do.
  bool bHigher = false;
  if (At(T, 4) > At(D, 4)) {
    bHigher = true;
  } else if (At(T, 4) < At(D, 4)) {
    bHigher = At(T, 3) > At(D, 3);
    *pbNeeded = !bHigher;
  } else if (At(T, 7) > At(D, 7) || At(T, 3) > At(D, 3)) {
    bHigher = true;
  } else {
    *pbNeeded = At(T, 7) < At(D, 7) || At(D, 3) > At(T, 3);
  }
  if (!bHigher) return QPX_STATUS_SUCCESS;
  ReportDowngradeHigher(pInfo, pDrive);
  return QPX_STATUS_INVALID_PARAMETER;
}

}  // namespace

bool ReadRevisionNumber(const char* strFormat, const char* strText, int* pnValue) {
  // GetFirmwareVersionString yields an empty format for drive types it has no case for; it has to
  // stop here, since the look at the last character below would otherwise index before the start
  // of the string.
  if (strFormat == nullptr || strFormat[0] == '\0' || strText == nullptr) return false;
  unsigned int uiValue = 0;
  int nValue = 0;
  // The last letter of the format selects the variable, because sscanf needs a signed int for "d"
  // and an unsigned one for "X".
  const bool bDecimal = strFormat[strlen(strFormat) - 1] == 'd';
  const int nRead = bDecimal ? sscanf(strText, strFormat, &nValue) : sscanf(strText, strFormat, &uiValue);
  // Suppressed fields such as "%*4c" are not counted by sscanf, so one number read means a result
  // of exactly 1. "%*4c%03X" on "ABCD1F0" skips "ABCD" and reads hexadecimal 1F0, that is 496. On
  // failure *pnValue is left as it was.
  if (nRead != 1) return false;
  *pnValue = bDecimal ? nValue : static_cast<int>(uiValue);
  return true;
}

// An empty text is fine: the first comparison fails and the second character is not read.
bool IsJxRevision(const char* strText) { return strText[0] == 'J' && strText[1] == 'X'; }

bool IsJxLayoutModel(DRIVE_MODEL eModel) {
  return eModel == JV470 || IsModelInRanges(eModel, {{S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, RK710, S3W50, JV880});
}

bool IsG620Family(DRIVE_MODEL eModel) { return IsModelInRanges(eModel, {G620M, H820DC, H840DC}); }

// The empty text is excluded first because strchr also finds the terminator, which would make an
// empty revision match.
bool OpensB0E(const char* strText) { return strText[0] != '\0' && strchr("B0E", strText[0]) != nullptr; }

// Writes the scan format for ReadRevisionNumber: how many characters to skip, then how many
// hexadecimal digits to read. False means that no format fits the model or its revision. The
// longest format takes nine bytes with its terminator, which the callers' 16-byte buffers hold.
bool GetFirmwareVersionString(PDRIVE_INFO pDrive, char* strFirmwareString) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  const char* strRev = pDrive->strFirmwareRev;
  const char* strFormat = nullptr;
  strFirmwareString[0] = '\0';
  switch (pDrive->eDriveType) {
    case SATA:
      // The customer is tested before the models, so a UZR or ZORVEK drive reads two digits after
      // two characters whatever its model.
      if (IsUzrOrZorvek(pDrive))
        strFormat = "%*2c%02X";
      else if (IsModelInRanges(eModel, {K260, H820, H820IT, H820ITL, H840, H870, H930, JV240, JV310, RK130, RK280}))
        strFormat = "%*3c%01X";
      else if (eModel == G620M)
        strFormat = OpensB0E(strRev) ? "%*1c%03X" : nullptr;
      else if (IsModelInRanges(eModel, {H820DC, H840DC}))
        strFormat = (OpensB0E(strRev) || strRev[0] == 'J') ? "%*1c%03X" : nullptr;
      else if (eModel == JV470 || IsModelInRanges(eModel, {{S3R60, S6N31}, {RK710, RK594}}))
        strFormat = "%*4c%03X";
      break;
    case SAS:
      if (IsModelInRanges(eModel, {{W724DC, W759DC}})) strFormat = "%*2c%02X";
      break;
    case NVME:
      // Skipped characters and digits add up to 8 in the first three formats and to 7 in the last.
      // An eight-character P1X80 revision takes the last one, so its eighth character has no part
      // in the number.
      if (IsModelInRanges(eModel, {Y3W2, P1X90}) && RevisionLength(strRev) == 8)
        strFormat = "%*4c%04X";
      else if (IsModelInRanges(eModel, {P4G10ECO, P4G10MAX}))
        strFormat = "%*6c%02X";
      else if (IsModelInRanges(eModel, {P8P70ECO, P8P70MAX, P8P70PRO, P8S90PRO, P8S90MAX, P8S90ECO, P4J30ECO, P4J30MAX,
                                        P4J30PRO}))
        strFormat = "%*5c%03X";
      else
        strFormat = "%*4c%03X";
      break;
    default:
      return true;
  }
  if (strFormat == nullptr) return false;
  strcpy(strFirmwareString, strFormat);
  return true;
}

bool GetFirmwareVersion(PDRIVE_INFO pDrive, char* strFirmwareString) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  const char* strRev = pDrive->strFirmwareRev;
  // Copies at most nLength characters, stops at a shorter text's end and terminates the result;
  // the caller's buffer needs nine bytes for the longest copy. It returns true so that each case
  // can return it directly.
  auto copy = [&](size_t nLength) {
    const size_t nCopy = strnlen(strRev, nLength);
    memcpy(strFirmwareString, strRev, nCopy);
    strFirmwareString[nCopy] = '\0';
    return true;
  };
  if (pDrive->eDriveType == SAS) {
    if (eModel == UNSUPPORTED_MODEL) {
      strcpy(strFirmwareString, "UNKNOWN");
      return true;
    }
    return IsModelInRanges(eModel, {{W724DC, W759DC}}) ? copy(4) : false;
  }
  // For the remaining types the buffer is not written although the result is true, so the caller
  // must have set it beforehand. NVMe revisions are read by GetFirmwareVersionNvme.
  if (pDrive->eDriveType != SATA) return true;
  if (IsUzrOrZorvek(pDrive)) {
    const bool bZorLine = IsModelInRanges(eModel, {{S6K20ECO, S6K20MAX}, {S6N30ECO, S6N30MAX}});
    const bool bMarked = strstr(pDrive->strModelNumber, "ZOR") != nullptr || strstr(strRev, "MC") != nullptr ||
                         strstr(strRev, "MD") != nullptr || strstr(strRev, "ZR") != nullptr;
    if (bZorLine && bMarked && RevisionLength(strRev) == 2 && strcmp(strRev, "MC") == 0) return copy(2);
    // A seven-character revision with "ZR" as its third and fourth characters, such as "01ZR123",
    // is kept whole; other revisions of these customers are cut to four characters.
    if (bZorLine && bMarked && RevisionLength(strRev) == 7 && strncmp(strRev + 2, "ZR", 2) == 0) return copy(7);
    return copy(4);
  }
  if (IsModelInRanges(eModel, {K260, H820, H820IT, H820ITL, H840, {H870, JV310}, RK130, RK280}))
    return copy(4);
  if (eModel == G620M) return OpensB0E(strRev) ? copy(4) : false;
  if (IsModelInRanges(eModel, {H820DC, H840DC})) return (OpensB0E(strRev) || strRev[0] == 'J') ? copy(4) : false;
  if (eModel == JV470 || IsModelInRanges(eModel, {{S3R60, DASK1}})) return copy(8);
  if (eModel == UNSUPPORTED_MODEL) {
    strcpy(strFirmwareString, "UNKNOWN");
    return true;
  }
  return false;
}

bool GetFirmwareVersionNvme(PDRIVE_INFO pDrive, char* strFirmwareString, PCOMMONINFO pClientUpdaterInfo) {
  if (pDrive->eDriveType != NVME) return false;
  // Zeroed first, so that a read that fills nothing shows slot 0 as active and empty revisions.
  unsigned char ucLog[kSlotLogSize] = {};
  const int nStatus = NVMEGetLogPage(pDrive, 3, ucLog, kSlotLogSize, 0, 0);
  if (!pClientUpdaterInfo->bIsFirmwareSlotSet) {
    // The low three bits of byte 0 hold the active slot: 0x21 gives slot 1. The slot is written
    // back to the request, so later users of nFWSlot see it too; on P8M60MAX and P8M60PRO slot 1
    // is replaced by 2.
    int nSlot = ucLog[0] & 0x07;
    if (IsModelInRanges(pDrive->eModel, {P8M60MAX, P8M60PRO}) && nSlot == 1) nSlot = 2;
    pClientUpdaterInfo->nFWSlot = nSlot;
  }
  const int nSlot = pClientUpdaterInfo->nFWSlot;
  // The slot has to be checked before the offset is formed: it must lie within the drive's slot
  // count and within the seven entries of the log.
  if (nStatus != QPX_STATUS_SUCCESS || nSlot < 1 || nSlot > pDrive->NVMEDriveInfo.ucNumFirmwareSlots || nSlot > 7)
    return false;
  // Each entry is eight bytes long, so slot 3 starts at 8 + 8 * 2 = 24. A zero first byte marks a
  // slot without an image.
  const char* strSlotRev = reinterpret_cast<const char*>(ucLog + kSlotRevisionOffset + 8 * (nSlot - 1));
  if (strSlotRev[0] == '\0') return false;
  if (pDrive->eModel == UNSUPPORTED_MODEL) {
    strcpy(strFirmwareString, "UNKNOWN");
    return true;
  }
  const size_t nLength = NvmeSlotRevisionLength(pDrive);
  // An entry can fill all eight bytes with no terminator, so the length comes from the model rules
  // and the terminator is added by hand. The destination needs at least nine bytes.
  memcpy(strFirmwareString, strSlotRev, nLength);
  strFirmwareString[nLength] = '\0';
  return true;
}

// Reorders the array in place and keeps the count: JX revisions first, then the others, each group
// sorted by its own rule. IsUpgradeNeeded relies on the JX group coming first. The two vectors
// hold copies, so overwriting the array loses no entry.
QPX_STATUS GetSortedFirmwareList(PDRIVE_INFO, PFIRMWAREREV pFirmwareList, int* pnFwCount) {
  std::vector<FIRMWAREREV> jx;
  std::vector<FIRMWAREREV> others;
  for (int i = 0; i < *pnFwCount; ++i)
    (IsJxRevision(pFirmwareList[i].strFirmwareRev) ? jx : others).push_back(pFirmwareList[i]);
  ExchangeSort(&jx, true);
  ExchangeSort(&others, false);
  int n = 0;
  for (const FIRMWAREREV& s : jx) pFirmwareList[n++] = s;
  for (const FIRMWAREREV& s : others) pFirmwareList[n++] = s;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS IsUpdateNeeded(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool bMultiStage,
                          bool* bDriveNeedsUpdated) {
  // A single-stage or forced update is needed without any comparison. A forced downgrade coming
  // this way therefore skips the length check of IsDowngradeNeeded.
  if (bMultiStage && !pClientUpdaterInfo->bIsForceSet) {
    if (pClientUpdaterInfo->bIsDowngradeSet) return IsDowngradeNeeded(pDrive, pClientUpdaterInfo, bDriveNeedsUpdated);
    return IsUpgradeNeeded(pDrive, pClientUpdaterInfo, bDriveNeedsUpdated);
  }
  *bDriveNeedsUpdated = true;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS IsDowngradeNeeded(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool* bDriveNeedsDowngrade) {
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  const char* T = pInfo->strDowngradeVersion;
  const char* D = pDrive->strFirmwareRev;
  const DRIVE_MODEL eModel = pDrive->eModel;
  *bDriveNeedsDowngrade = false;
  // The length is checked before the force flag, so a direct call with force set still needs a
  // target of the right length.
  const int nLength = DowngradeLength(pDrive);
  if (static_cast<int>(strlen(T)) != nLength) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nInvalid downgrade version %s, must be %d characters in length!\n", T,
                  nLength);
    return QPX_STATUS_BAD_DOWNGRADE_REVISION;
  }
  if (pInfo->bIsForceSet) {
    *bDriveNeedsDowngrade = true;
    return QPX_STATUS_SUCCESS;
  }
  char strFormat[16];
  if (!GetFirmwareVersionString(pDrive, strFormat)) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to get format of firmware version string for model %s\n",
                  GetDriveModelStringFromEnum(eModel));
    return QPX_STATUS_DRIVE_NOT_VALID;
  }
  if (pDrive->eDriveType == NVME && pInfo->bIsFirmwareSlotSet) {
    char strSlot[16] = "";
    int nSlot = 0;
    int nTarget = 0;
    if (!GetFirmwareVersionNvme(pDrive, strSlot, pInfo) || !ReadRevisionNumber(strFormat, strSlot, &nSlot) ||
        !ReadRevisionNumber(strFormat, T, &nTarget)) {
      ReportFormatDiffers(pInfo, pDrive, LOG_DISPLAY);
      return QPX_STATUS_INVALID_PARAMETER;
    }
    // With a slot given, a target above the slot's number is no error: like an equal one, it
    // returns success with the flag still false. Without a slot, a higher target is refused
    // further down.
    if (strncmp(strSlot, T, strlen(T)) == 0 || nSlot < nTarget) return QPX_STATUS_SUCCESS;
    return FindDowngradeStage(pInfo, bDriveNeedsDowngrade);
  }
  // Compares only as many characters as the target has, so a four-character target equals a longer
  // current revision that opens with it.
  if (strncmp(D, T, strlen(T)) == 0) return QPX_STATUS_SUCCESS;
  if (eModel == H820DC) {
    // On H820DC the JX revisions rank below those opening with "B", "0" or "E". A JX target is
    // thus accepted from such a revision, or from a JX one that is higher at position 3 or 4,
    // while a target that is not JX is refused on a JX drive. JX cases end in this block, since
    // the "X" could not be read as a hexadecimal digit below.
    const bool bHigherRefusal =
        IsJxRevision(T) ? !(OpensB0E(D) || (IsJxRevision(D) && (At(D, 3) > At(T, 3) || At(D, 4) > At(T, 4))))
                        : IsJxRevision(D);
    if (bHigherRefusal) {
      UpdaterReport(pInfo, DEFAULT_ACT, __func__,
                    "\n%s firmware update failed. Downgrade firmware version is %s is invalid or higher than the "
                    "current firmware version %s\n",
                    pDrive->strDriveId, T, D);
      return QPX_STATUS_INVALID_PARAMETER;
    }
    if (IsJxRevision(T)) return FindDowngradeStage(pInfo, bDriveNeedsDowngrade);
  }
  if (pDrive->eDriveType == SATA && IsJxRevision(D) && IsJxLayoutModel(eModel))
    return DecideJxDowngrade(pDrive, pInfo, bDriveNeedsDowngrade);
  int nCurrent = 0;
  int nTarget = 0;
  if (!ReadRevisionNumber(strFormat, D, &nCurrent) || !ReadRevisionNumber(strFormat, T, &nTarget)) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to read the current/target firmware version.\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  bool bMismatch = false;
  // The target may keep the character at position 2 or go one step down: from "3" to "3" or "2",
  // but not to "1".
  if (IsG620Family(eModel) && OpensB0E(D)) bMismatch = !(At(T, 2) == At(D, 2) || At(T, 2) == At(D, 2) - 1);
  if (!bMismatch && IsUzrOrZorvek(pDrive)) bMismatch = strncmp(T, D, 2) != 0;
  if (!bMismatch && eModel == H930) {
    if (StartsWith(D, "MC"))
      bMismatch = strncmp(T, D, 2) != 0;
    else if (At(D, 2) != 'C')
      bMismatch = strncmp(T, D, 3) != 0;
  }
  if (bMismatch) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                  "\nInvalid downgrade firmware version %s.Specified firmware version does not match with the current "
                  "firmware version %s\n",
                  T, D);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // In the G620 family equal numbers are told apart by position 1: there the target passes only if
  // its character is higher than the current one, the reverse of the upgrade rule in
  // IsUpgradeNeeded.
  if (nCurrent < nTarget || (IsG620Family(eModel) && OpensB0E(D) && nCurrent == nTarget && At(D, 1) >= At(T, 1))) {
    ReportDowngradeHigher(pInfo, pDrive);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return FindDowngradeStage(pInfo, bDriveNeedsDowngrade);
}

QPX_STATUS IsUpgradeNeeded(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool* bNeedUpdate) {
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  const DRIVE_MODEL eModel = pDrive->eModel;
  const char* D = pDrive->strFirmwareRev;
  char strFormat[16];
  // This failure returns before *bNeedUpdate is written, so a caller has to look at the status
  // first.
  if (!GetFirmwareVersionString(pDrive, strFormat)) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to get format of firmware version string for model %s\n",
                  GetDriveModelStringFromEnum(eModel));
    return QPX_STATUS_DRIVE_NOT_VALID;
  }
  *bNeedUpdate = false;
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  PFIRMWAREREV pStages = nullptr;
  int nStages = 0;
  QPX_STATUS status = GetFirmwareList(pInfo->strFwdir, &pStages, &nStages);
  if (status != QPX_STATUS_SUCCESS) {
    free(pStages);
    UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to get firmware list from folder %s\n", pInfo->strFwdir);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Frees the list on each return below. Sorting works in place, so the pointer held here stays
  // the right one; it must not be freed by hand after this point.
  struct Freer {
    PFIRMWAREREV p;
    ~Freer() { free(p); }
  } freer{pStages};
  // When both revisions open with "16" and the first stage has "H" or "B" third, the update is
  // needed without comparing numbers, even for an equal revision.
  if (eModel == S3W50 && nStages > 0 && StartsWith(D, "16") && StartsWith(pStages[0].strFirmwareRev, "16") &&
      (pStages[0].strFirmwareRev[2] == 'H' || pStages[0].strFirmwareRev[2] == 'B')) {
    *bNeedUpdate = true;
    return QPX_STATUS_SUCCESS;
  }
  if (eModel != S3W50 && IsG620Family(eModel)) {
    status = GetSortedFirmwareList(pDrive, pStages, &nStages);
    if (status != QPX_STATUS_SUCCESS) {
      UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to get sorted firmware list from folder %s\n",
                    pInfo->strFwdir);
      return status;
    }
    if (eModel == H820DC && IsJxRevision(D)) {
      if (nStages == 0) return QPX_STATUS_SUCCESS;
      // JX stages are sorted to the front, so a first stage of this kind means that the package
      // holds no JX stage, and it ranks above the drive's JX revision.
      if (OpensB0E(pStages[0].strFirmwareRev)) {
        *bNeedUpdate = true;
        return QPX_STATUS_SUCCESS;
      }
      bool bSeenJxHigher = false;
      for (int i = 0; i < nStages; ++i) {
        const char* S = pStages[i].strFirmwareRev;
        if (IsJxRevision(S) && (At(S, 3) > At(D, 3) || At(S, 4) > At(D, 4))) bSeenJxHigher = true;
        if (bSeenJxHigher || (i > 0 && OpensB0E(S))) {
          *bNeedUpdate = true;
          return QPX_STATUS_SUCCESS;
        }
      }
      return QPX_STATUS_SUCCESS;
    }
  }
  if (pDrive->eDriveType == SATA && IsJxRevision(D) && IsJxLayoutModel(eModel)) {
    for (int i = 0; i < nStages; ++i) {
      const char* S = pStages[i].strFirmwareRev;
      // Position 7 counts only when position 4 is equal, but a higher position 3 is enough by
      // itself. One stage that is higher suffices.
      if (At(S, 4) > At(D, 4) || (At(S, 4) == At(D, 4) && At(S, 7) > At(D, 7)) || At(S, 3) > At(D, 3)) {
        *bNeedUpdate = true;
        break;
      }
    }
    return QPX_STATUS_SUCCESS;
  }
  bool bSlot = false;
  char strCurrent[16] = "";
  int nCurrent = 0;
  if (!CurrentRevision(pDrive, pInfo, strCurrent, &bSlot) || !ReadRevisionNumber(strFormat, strCurrent, &nCurrent)) {
    ReportFormatDiffers(pInfo, pDrive, LOG_DISPLAY);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The cast matches the length type of strncmp; the helper gives 2, 3 or 4.
  const size_t nPrefix = static_cast<size_t>(FamilyPrefixLength(pDrive));
  for (int i = 0; i < nStages; ++i) {
    const FIRMWAREREV& R = pStages[i];
    const char* S = R.strFirmwareRev;
    const bool bNotLast = i + 1 < nStages;
    // With the format "%*4c%03X", a current "ABCD100" reads as 256: a stage opening with "ABCD"
    // and id 288 fits, one with id 256 does not.
    const bool bSameLine = strncmp(S, strCurrent, nPrefix) == 0 && R.nFwRevId > nCurrent;
    bool bFits;
    if (eModel == H930 && (eCustomer == JXI || eCustomer == JXE)) {
      bFits = strncmp(S, D, 3) == 0 && R.nFwRevId > nCurrent;
    } else if (bSlot) {
      bFits = (bNotLast && StartsWith(strCurrent, S)) || bSameLine;
    } else {
      // A drive that stands on a stage with another one after it still has to go on, so the match
      // alone is enough; on the last stage only a higher id counts.
      bFits = (bNotLast && StartsWith(D, S)) || bSameLine;
      if (!bFits && IsG620Family(eModel) && OpensB0E(D))
        bFits = (At(S, 2) == At(D, 2) || At(S, 2) == At(D, 2) + 1) &&
                (R.nFwRevId > nCurrent || (R.nFwRevId == nCurrent && At(D, 1) > At(S, 1)));
      if (!bFits && eModel == W758DC && eCustomer == UZR && D[0] == '5')
        bFits = At(S, 2) > At(D, 2) || (At(S, 2) == At(D, 2) && At(S, 3) > At(D, 3)) ||
                (At(S, 2) == At(D, 2) && At(S, 3) == At(D, 3) && At(S, 4) > At(D, 4));
    }
    if (bFits) {
      *bNeedUpdate = true;
      break;
    }
  }
  return QPX_STATUS_SUCCESS;
}
