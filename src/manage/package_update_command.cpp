/*
 * Carries out the package update command from the run's options to the final status.
 * DisplayClientUpdaterOption checks model, slots and drive states, unpacks an archive, fills the
 * request and hands it to CheckForUpdates when the package has sections, or to
 * ClientFirmwareUpdater when it has none. The order matters: the pre-check may change the slot in
 * the run's options and extraction changes the package path, and InitCommonInfo copies both into
 * the request. From the creation of the CommandEnd object on, the command leaves through
 * CommandEnd::End, which prints the JSON result and releases what the run holds.
 */
#include "manage/package_update_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "catalogue/model_catalogue.h"
#include "cli/package_extraction.h"
#include "cli/progress_thread.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_log_page.h"
#include "drive/mount_check.h"
#include "manage/command_statuses.h"
#include "manage/erase_messages.h"
#include "manage/model_checks.h"
#include "manage/package_catalogue.h"
#include "manage/package_matching.h"
#include "manage/package_update_drivers.h"
#include "manage/package_update_json.h"
#include "manage/package_update_v2.h"
#include "transport/device_handle.h"

namespace {

// A relative name, so the folder is made in and removed from the current working directory.
constexpr char kExtractionFolder[] = "QPX_firmware";
constexpr char kFailedText[] = "Firmware update operation failed";
constexpr char kUsage[] =
    "qpxcli -U -i <fw-folder-path> -S <firmware-slot> [ -m <model-number> | -n <device-name> ] [-v] [-j] [-J] [-r] "
    "[-s <out-filename>]\n";
constexpr char kVersionOneText[] =
    "Unable to find firmware.properties file,please mention the valid path or Specify either -m <Model-Number> or -n "
    "<Device-name> for firmware package Version1.";

// The command checks the widths first; this never writes past the field.
void CopyBounded(char* strField, size_t nSize, const char* strValue) {
  // nSize must be at least 1, since nSize - 1 would wrap around for 0. One byte is kept back for
  // the terminator.
  const size_t nCopy = strnlen(strValue, nSize - 1);
  memcpy(strField, strValue, nCopy);
  strField[nCopy] = '\0';
}

void Show(const std::string& strText) { DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp); }

// The endings of the command: the JSON document, the section array and the
// extraction folder (when this run made it and no driver removed it yet).
class CommandEnd {
 public:
  // The array is created here because RunLevel and the update drivers add entries to it, and End
  // prints and deletes it.
  explicit CommandEnd(PCOMMONVARIABLES pRecord) : m_pRecord(pRecord) {
    if (m_pRecord->bIsJSONConsoleSet) CreateUpdateFirmwareResultJSONArray();
  }
  // Adds an entry that belongs to no drive. The text is copied because the JSON call takes a
  // writable pointer, and a missing message is passed on as null rather than as an empty text.
  void RunLevel(QPX_STATUS status, const char* strMessage) {
    if (!m_pRecord->bIsJSONConsoleSet) return;
    std::string strCopy = strMessage != nullptr ? strMessage : "";
    AddUpdateFirmwareResult(nullptr, nullptr, status, strMessage != nullptr ? &strCopy[0] : nullptr);
  }
  // Extracted makes End responsible for the folder, and DriverRan passes that duty on to the
  // update driver. Both only set the flag.
  void Extracted() { m_bExtracted = true; }
  void DriverRan() { m_bExtracted = false; }
  void Sections(PCOMMONINFOV2 pSections) { m_pSections = pSections; }
  // Returns its argument so that the command can leave with one statement. The JSON document goes
  // out before it is deleted, and a folder that cannot be removed is logged without changing the
  // status.
  QPX_STATUS End(QPX_STATUS status) {
    if (m_pRecord->bIsJSONConsoleSet) {
      Display_UpdateFirmwareResultJSONArray(gfp);
      DeleteUpdateFirmwareResultJSONArray();
    }
    free(m_pSections);
    // Cleared so that another call would not free the array twice.
    m_pSections = nullptr;
    if (m_bExtracted && RemoveExtractedDirectory(kExtractionFolder) != 1)
      LogMessage("DisplayClientUpdaterOption", LOGLEVEL_ERROR, "Unable to remove the directory %s", kExtractionFolder);
    m_bExtracted = false;
    return status;
  }

 private:
  PCOMMONVARIABLES m_pRecord;
  PCOMMONINFOV2 m_pSections = nullptr;
  bool m_bExtracted = false;
};

// Copies a command value into a narrower request field; false when it does
// not fit (the value is never cut).
bool CopyField(char* strField, size_t nSize, const char* strValue, const char* strName) {
  // The terminator needs a place too: a field of 20 bytes takes 19 characters, and a value of 20
  // is refused.
  if (strlen(strValue) >= nSize) {
    Show(std::string("\nThe ") + strName + " is longer than " + std::to_string(nSize - 1) + " characters.\n");
    return false;
  }
  strcpy(strField, strValue);
  return true;
}

// The slot rule of an NVMe model: the slot without -S (from the active slot
// A) and the lowest slot accepted.
int SlotFor(DRIVE_MODEL eModel, int nActive, int nCurrent, int* pnLowest) {
  if (IsModelInRanges(eModel, {P8M60PRO, P8M60MAX})) {
    *pnLowest = 2;
    return nActive == 1 ? 2 : nActive;
  }
  if (IsModelInRanges(eModel, {P4G10ECO, P4G10MAX, P8P70ECO, P8P70MAX, P8P70PRO, P8S90PRO, P8S90MAX, P8S90ECO, P4J30ECO,
                               P4J30MAX, P4J30PRO})) {
    *pnLowest = 1;
    return nActive;
  }
  *pnLowest = 0;
  return nCurrent;
}

bool Matches(PCOMMONVARIABLES pRecord, PDRIVE_INFO pDrive) {
  return IsModelMatch(pDrive, pRecord->strClientUpdateFwModel);
}

// The slot and mode pre-check; true when the command is to end with *pStatus.
bool PreCheckDrives(PCOMMONVARIABLES pRecord, bool bModelGiven, CommandEnd* pEnd, QPX_STATUS* pStatus) {
  QPX_STATUS L = QPX_STATUS_SUCCESS;
  int nExamined = 0;
  int nRefused = 0;
  // The smaller of the two counts keeps the index inside the drive table.
  const int nRows = pRecord->nDriveIndex < gpAllQuveraDrives->nDriveCount ? pRecord->nDriveIndex
                                                                           : gpAllQuveraDrives->nDriveCount;
  for (int i = 0; i < nRows; ++i) {
    // With a named drive the loop looks at that drive in each pass, and the index serves only as a
    // counter.
    PDRIVE_INFO pDrive = pRecord->bIsDriveNameSet ? gpQuveraDrive : &gpAllQuveraDrives->aDriveInfo[i];
    // The base model is written into the drive record, so later steps that read the record see
    // JV620 or RK590 instead of the variant.
    if (IsModelInRanges(pDrive->eModel, {JV624, JV621})) pDrive->eModel = JV620;
    if (IsModelInRanges(pDrive->eModel, {RK592, RK593, RK594})) pDrive->eModel = RK590;
    // Without a drive name or a slot the model decides which drives are looked at. A slot from the
    // user lets the others through to be examined as well.
    if (!pRecord->bIsDriveNameSet && !pRecord->bIsFirmwareSlotSet && !Matches(pRecord, pDrive)) continue;
    if (pDrive->eDriveType == NVME) {
      ++nExamined;
      // The buffer starts at zero, so a read that fills nothing yields active slot 0. Models whose
      // lowest slot is 1 or 2 refuse that unless the user gave a slot.
      unsigned char ucLog[512] = {};
      // Log page 3 holds the firmware slot information. The low three bits of its first byte give
      // the active slot: 0x21 & 0x07 is 1.
      L = static_cast<QPX_STATUS>(NVMEGetLogPage(pDrive, 3, ucLog, sizeof ucLog, 0, 0));
      int nLowest = 0;
      // Each drive's slot comes from its own log and model.
      int nSlot = SlotFor(pDrive->eModel, ucLog[0] & 0x07, static_cast<int>(pRecord->nFirmwareSlot), &nLowest);
      // The user's slot wins over the derived one. A derived slot goes back into the options, from
      // where InitCommonInfo takes it for the request.
      if (pRecord->bIsFirmwareSlotSet) nSlot = static_cast<int>(pRecord->nFirmwareSlot);
      else pRecord->nFirmwareSlot = static_cast<uint32_t>(nSlot);
      if ((pRecord->bIsDriveNameSet || bModelGiven) && !Matches(pRecord, pDrive)) continue;
      if (nSlot < nLowest || nSlot > pDrive->NVMEDriveInfo.ucNumFirmwareSlots) {
        Show("\nInvalid FW Slot selected\n");
        PrintErrorMessageCommon(QPX_STATUS_INVALID_FIRMWARE_SLOT, pDrive->strDriveId, kFailedText, gbIsSuppressSet,
                                gfp);
        L = QPX_STATUS_INVALID_FIRMWARE_SLOT;
        ++nRefused;
      }
    } else if (pDrive->eModel == G620M) {
      bool bAhci = false;
      L = static_cast<QPX_STATUS>(CheckForAhciMode(pDrive, bAhci));
      if (L != QPX_STATUS_SUCCESS) {
        const char* strText = "\nFailed to determine if G620M device is in AHCI mode. Cannot proceed.\n";
        Show(strText);
        pEnd->RunLevel(L, strText);
        *pStatus = L;
        return true;
      }
      if (!bAhci) {
        const char* strText = QPXGetErrorString(QPX_STATUS_FIRMWARE_UPDATE_FAILED_IDE_MODE);
        Show(std::string("\n") + strText + "\n");
        pEnd->RunLevel(QPX_STATUS_FIRMWARE_UPDATE_FAILED_IDE_MODE, strText);
        *pStatus = QPX_STATUS_FIRMWARE_UPDATE_FAILED_IDE_MODE;
        return true;
      }
    }
  }
  *pStatus = L;
  // With three drives examined and two refused the command goes on; with two examined and two
  // refused it ends. Without an NVMe drive there is nothing to refuse.
  if (nExamined == 0 || nExamined != nRefused) return false;
  pEnd->RunLevel(L, "Invalid FW Slot selected");
  return true;
}

// A named drive is the only one looked at. Otherwise the first locked drive of the wanted model is
// returned, and null means that no target is locked.
PDRIVE_INFO LockedTarget(PCOMMONVARIABLES pRecord) {
  if (pRecord->bIsDriveNameSet)
    return gpQuveraDrive->eDriveStatus == DRIVE_STATUS_IN_SECURITY_LOCK ? gpQuveraDrive : nullptr;
  for (int i = 0; i < pRecord->nDriveIndex && i < gpAllQuveraDrives->nDriveCount; ++i) {
    PDRIVE_INFO pDrive = &gpAllQuveraDrives->aDriveInfo[i];
    if (Matches(pRecord, pDrive) && pDrive->eDriveStatus == DRIVE_STATUS_IN_SECURITY_LOCK) return pDrive;
  }
  return nullptr;
}

// The format-unit pre-check of -j; false when the user declines to go on.
bool FormatPreCheck(PCOMMONVARIABLES pRecord, PCOMMONINFO pRequest, PDRIVE_INFO* ppDeclined) {
  // The flag in the loop condition is cleared at the first drive that rules the format out, so the
  // user is asked no more than once.
  for (int i = 0; i < pRecord->nDriveIndex && i < gpAllQuveraDrives->nDriveCount && pRecord->bSASUpdateFormatUnit; ++i) {
    PDRIVE_INFO pDrive = pRecord->bIsDriveNameSet ? gpQuveraDrive : &gpAllQuveraDrives->aDriveInfo[i];
    if (!pRecord->bIsDriveNameSet && !Matches(pRecord, pDrive)) continue;
    char strText[512];
    if (pDrive->eDriveType == SAS && pDrive->eTCGStatus >= TCG_STATUS_ACTIVATED)
      snprintf(strText, sizeof strText, "TCG is enabled in %s! can not perform the format unit.\n", pDrive->strDriveId);
    else if (CheckIsDriveMounted(pDrive, -1) != 0)
      snprintf(strText, sizeof strText, "%s is in mounted state! can not perform the format unit.\n",
               pDrive->strDriveId);
    else
      continue;
    Show(std::string(pDrive->eDriveType == SAS && pDrive->eTCGStatus >= TCG_STATUS_ACTIVATED ? "\n " : "\n") + strText);
    LogMessage("DisplayClientUpdaterOption", LOGLEVEL_ERROR, "%s", strText);
    // Both copies of the flag must go, because the request was filled from the options before this
    // check. If the user agrees, the update runs without the format.
    pRecord->bSASUpdateFormatUnit = false;
    pRequest->bFormatUnit = false;
    if (AreYouSurePrompt() != 0) {
      *ppDeclined = pDrive;
      return false;
    }
  }
  return true;
}

}  // namespace

void InitCommonInfo(PCOMMONVARIABLES pCommonVariables, PCOMMONINFO pClientUpdaterInfo) {
  PCOMMONVARIABLES p = pCommonVariables;
  PCOMMONINFO q = pClientUpdaterInfo;
  q->eModule = KVR_CLI;
  q->nNumDrives = p->nDriveIndex;
  q->bIsDriveNameSet = p->bIsDriveNameSet;
  // The path has to be final by now, since an archive path has been replaced by the extraction
  // folder. CopyBounded would cut a long value silently, which is why the command tests the widths
  // beforehand.
  CopyBounded(q->strFwdir, sizeof q->strFwdir, p->strClientUpdateFwDir);
  q->bIsDowngradeSet = p->bClientUpdateDowngrade;
  // Without a downgrade the field is left as the caller set it up; the command starts from a
  // zeroed request.
  if (p->bClientUpdateDowngrade)
    CopyBounded(q->strDowngradeVersion, sizeof q->strDowngradeVersion, p->strDowngradeVersion);
  CopyBounded(q->strModel, sizeof q->strModel, p->strClientUpdateFwModel);
  q->bIsForceSet = p->bClientUpdateForce;
  q->bIsSuppressSet = gbIsSuppressSet;
  // Under JSON the request gets no log file, because End writes the JSON document to gfp and
  // report lines would mix with it.
  q->fpLog = gbIsFileSet && gfp != nullptr && !p->bIsJSONConsoleSet ? gfp : nullptr;
  q->bIsFirmwareSlotSet = p->bIsFirmwareSlotSet;
  q->nFWSlot = static_cast<int32_t>(p->nFirmwareSlot);
  // The value 255 keeps its bit pattern in the char, and UpdateFirmware turns it into -1.
  q->ucCommitAction = static_cast<char>(p->ucCA);
  q->bSkipPrompt = p->bSkipPrompt;
  // The thread routine behind the progress dots; a request that leaves it null runs without them.
  q->FpThread = StartThread;
  q->bFormatUnit = p->bSASUpdateFormatUnit;
  q->bIsZipFileSet = p->bIsZipFileSet;
  q->bIsVerboseSet = p->bIsVerboseSet;
  q->bIsJSONConsoleSet = p->bIsJSONConsoleSet;
}

QPX_STATUS DisplayClientUpdaterOption(PCOMMONVARIABLES pCommonVariables) {
  PCOMMONVARIABLES pRecord = pCommonVariables;
  CommandEnd end(pRecord);
  // Must be read before the next step, which writes the named drive's model into the same field
  // and would make it look as if the user had given a model.
  const bool bModelGiven = pRecord->strClientUpdateFwModel[0] != '\0';
  if (pRecord->bIsDriveNameSet && gpQuveraDrive != nullptr)
    snprintf(pRecord->strClientUpdateFwModel, sizeof pRecord->strClientUpdateFwModel, "%s",
             GetDriveModelStringFromEnum(gpQuveraDrive->eModel));
  const char* T = pRecord->strClientUpdateFwModel;
  if (strcmp(T, "K260") == 0 || strcmp(T, "G620M") == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Cannot perform fw update for K260/G620M drive");
    Show(std::string("\nFirmware Update is not supported for  ") + T + " drives.\n");
    end.RunLevel(QPX_STATUS_COMMAND_NOT_SUPPORTED, "Cannot perform fw update for K260 drive");
    return end.End(QPX_STATUS_COMMAND_NOT_SUPPORTED);
  }
  if (gpAllQuveraDrives == nullptr || (pRecord->bIsDriveNameSet && gpQuveraDrive == nullptr))
    return end.End(QPX_STATUS_INVALID_PARAMETER);
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  if (PreCheckDrives(pRecord, bModelGiven, &end, &status)) return end.End(status);

  COMMONINFO sRequest = {};
  // The request is still empty here. These copies serve as width tests that refuse a long value
  // before InitCommonInfo fills the fields for good.
  if (!CopyField(sRequest.strModel, sizeof sRequest.strModel, pRecord->strClientUpdateFwModel, "model") ||
      (pRecord->bClientUpdateDowngrade &&
       !CopyField(sRequest.strDowngradeVersion, sizeof sRequest.strDowngradeVersion, pRecord->strDowngradeVersion,
                  "downgrade revision"))) {
    end.RunLevel(QPX_STATUS_INVALID_PARAMETER, "Invalid Parameter");
    return end.End(QPX_STATUS_INVALID_PARAMETER);
  }
  if (IsZipPackage(pRecord->strClientUpdateFwDir)) {
    pRecord->bIsZipFileSet = true;
    struct stat sInfo;
    // Looked up before unpacking, so that the command takes charge only of a folder that was not
    // there before.
    const bool bFolderExisted = lstat(kExtractionFolder, &sInfo) == 0;
    status = UnzipAndGetDirectoryPath(pRecord->strClientUpdateFwDir, sizeof pRecord->strClientUpdateFwDir,
                                      kExtractionFolder, FWBIN_ZIP_FILE);
    // Set before the status is tested, so a folder left behind by a failed extraction is removed
    // too.
    if (!bFolderExisted) end.Extracted();
    if (status != QPX_STATUS_SUCCESS) {
      end.RunLevel(status, "Extracting FW update zip file failed");
      return end.End(status);
    }
    snprintf(pRecord->strClientUpdateFwDir, sizeof pRecord->strClientUpdateFwDir, "%s", kExtractionFolder);
  }
  // Tested only after extraction, because a long archive path has by then given way to the short
  // folder name and need not be refused.
  if (strlen(pRecord->strClientUpdateFwDir) >= sizeof sRequest.strFwdir) {
    CopyField(sRequest.strFwdir, sizeof sRequest.strFwdir, pRecord->strClientUpdateFwDir, "package path");
    end.RunLevel(QPX_STATUS_INVALID_PARAMETER, "Invalid Parameter");
    return end.End(QPX_STATUS_INVALID_PARAMETER);
  }
  // A locked drive ends the command for the whole set before an update starts, unless the option
  // to skip the drive check is set.
  if (!pRecord->bClientUpdateWithNoDriveCheck) {
    if (PDRIVE_INFO pLocked = LockedTarget(pRecord)) {
      PrintErrorMessageCommon(QPX_STATUS_ATA_ERROR_CMD_ABORTED, pLocked->strDriveId, kFailedText, gbIsSuppressSet, gfp);
      end.RunLevel(QPX_STATUS_ATA_ERROR_CMD_ABORTED, kFailedText);
      return end.End(QPX_STATUS_ATA_ERROR_CMD_ABORTED);
    }
  }
  InitCommonInfo(pRecord, &sRequest);
  int nCount = 0;
  PCOMMONINFOV2 pSections = GetFWBINDetails(&sRequest, &status, pRecord->strClientUpdateFwDir, &nCount);
  // Handed over at once, so that End frees the array on the later exits, the error exit below
  // included.
  end.Sections(pSections);
  if (status != QPX_STATUS_SUCCESS) {
    end.RunLevel(status, nullptr);
    return end.End(status);
  }
  // Success without sections means a version 1 package.
  if (pSections == nullptr) {
    if (pRecord->bIsVerboseSet) {
      const char* strText = "\nThis Command (-v) is supported for only firmware package Version2.\n";
      Show(strText);
      end.RunLevel(QPX_STATUS_INVALID_PARAMETER, strText);
      return end.End(QPX_STATUS_INVALID_PARAMETER);
    }
    // The two flags are equal when both or neither of model and drive name were given; a version 1
    // package needs exactly one of them.
    if (bModelGiven == pRecord->bIsDriveNameSet) {
      Show(std::string("\n") + kVersionOneText + "\n");
      end.RunLevel(QPX_STATUS_INVALID_PARAMETER, kVersionOneText);
      if (!pRecord->bSkipPrompt) Show(std::string("USAGE:\n") + kUsage);
      return end.End(QPX_STATUS_INVALID_PARAMETER);
    }
  }
  PDRIVE_INFO pDeclined = nullptr;
  // Runs after InitCommonInfo because it may have to clear the format flag in the finished
  // request.
  if (pRecord->bSASUpdateFormatUnit && !FormatPreCheck(pRecord, &sRequest, &pDeclined)) {
    return end.End(DisplayMessage(QPX_STATUS_ABORTED_BY_USER, SSD_UNIT_FORMAT, 0, pDeclined));
  }
  // From here the driver has charge of the extraction folder; ClientFirmwareUpdater removes it
  // after its run.
  end.DriverRan();
  if (pSections != nullptr)
    status = CheckForUpdates(gpAllQuveraDrives, &sRequest, pSections, nCount);
  else
    status = ClientFirmwareUpdater(gpAllQuveraDrives, &sRequest);
  return end.End(status);
}
