/*
 * Brings the firmware of a package onto the drives of the table and reports each outcome.
 * ClientFirmwareUpdater reads the package and passes it to RunTable, which filters the drives,
 * asks the user once and sends each remaining drive down one of three ways: MultiStageUpdate,
 * MultiStageDowngrade or PerformUpdates. These three meet in UpdateFirmware, which writes the
 * images of one folder and waits for the drive to settle. Results go out per drive through
 * ReportDriveResult, while KeepFirstFailure condenses them into one status for the run. The
 * request pInfo is shared by the whole path.
 */
#include "manage/package_update_drivers.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "catalogue/model_catalogue.h"
#include "cli/prompts.h"
#include "cli/terminal_input.h"
#include "drive/customer_detection.h"
#include "base/file_utils.h"
#include "drive/mount_check.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/firmware_revision.h"
#include "manage/model_checks.h"
#include "manage/package_catalogue.h"
#include "manage/package_matching.h"
#include "manage/package_update_json.h"
#include "manage/updater_report.h"
#include "platform/platform.h"

namespace {

constexpr unsigned int kNotReadyWaitMs = 10 * 1000;
// With ten seconds between attempts, one call of UpdateFirmware spends at most a minute waiting
// for drives that are not ready.
constexpr int kNotReadyRepeats = 6;

// The progress dots of the request's thread routine around one operation.
class ProgressDots {
 public:
  ProgressDots(PCOMMONINFO pInfo, bool bWanted, bool bReportWithLog) {
    // Without a thread routine in the request the object does nothing, and a thread that fails to
    // start costs only the dots, not the operation.
    if (!bWanted || pInfo->FpThread == nullptr) return;
    m_bStarted = pthread_create(&m_thread, nullptr, pInfo->FpThread, &m_stop) == 0;
    if (!m_bStarted) {
      if (bReportWithLog)
        DisplayLog(pInfo, DEFAULT_ACT, "Error in Creating progress bar thread \n", "ProgressDots");
      else
        printf("Error in Creating progress bar thread ");
    }
  }
  ~ProgressDots() {
    if (m_bStarted) {
      // The thread holds the address of m_stop, so it must be joined before the object goes away.
      // Its last output is then finished as well, and a result line cannot land among the dots.
      m_stop = 1;
      pthread_join(m_thread, nullptr);
    }
    fflush(stdout);
  }
  // A copy would have its own m_stop, which the running thread does not watch, and would join the
  // same thread a second time.
  ProgressDots(const ProgressDots&) = delete;
  ProgressDots& operator=(const ProgressDots&) = delete;

 private:
  std::atomic<int> m_stop{0};
  pthread_t m_thread{};
  bool m_bStarted = false;
};

// Dots on the console would break up the JSON output, so they are shown only for the command line
// in text mode.
bool DownloadDots(PCOMMONINFO pInfo) { return pInfo->eModule == KVR_CLI && !pInfo->bIsJSONConsoleSet; }

// Pause after one download, in milliseconds. The model is tested before the RAID controller, so a
// SATA G620M behind a controller waits 30 seconds, not 20. NVMe drives outside the two listed
// cases go on at once.
unsigned int SettleWaitMs(PDRIVE_INFO pDrive) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  switch (pDrive->eDriveType) {
    case SATA:
      if (IsModelInRanges(eModel, {G620M, H820})) return 30 * 1000;
      return pDrive->SataDriveInfo.eRAIDController != NONE ? 20 * 1000 : 5 * 1000;
    case SAS:
      if (IsModelInRanges(eModel, {G620M, H820})) return 30 * 1000;
      return 5 * 1000;
    case NVME:
      if (IsModelInRanges(eModel, {R7, Y3}) && pDrive->NVMEDriveInfo.eDriverType == QUVERA_NVME_DRIVER)
        return 15 * 1000;
      if (IsModelInRanges(eModel, {P8S90PRO, P8S90MAX, P8S90ECO})) return 10 * 1000;
      return 0;
    default:
      return 0;
  }
}

// Current number of a drive for the stage walks.
bool StageWalkCurrent(PDRIVE_INFO pDrive, PCOMMONINFO pInfo, const char* strFormat, int* pnCurrent) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  const char* D = pDrive->strFirmwareRev;
  *pnCurrent = 1;
  if (IsJxRevision(D)) {
    if (pDrive->eDriveType == SATA && IsJxLayoutModel(eModel)) {
      *pnCurrent = StageRevisionId(D);
      return true;
    }
    // Among Jx revisions outside the Jx layout, only those of these SATA models are parsed with
    // the format; the others keep 1.
    const bool bFormatRead = pDrive->eDriveType == SATA &&
                             (IsModelInRanges(eModel, {RK130, RK280, RK350, JV620, RK590, RK591, {JV621, DASK1}}) ||
                              (IsModelInRanges(eModel, {{K260, JV310}}) && !IsG620Family(eModel)));
    if (!bFormatRead) return true;
  } else if (pInfo->bIsForceSet) {
    return true;
  }
  return ReadRevisionNumber(strFormat, D, pnCurrent);
}

// Gives the number of leading characters in which a stage name and the drive's revision must agree
// before their numbers may be compared. With 3, "ABC12" and "ABC20" belong together and "ABD20"
// does not.
size_t StagePrefixLength(PDRIVE_INFO pDrive) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  if (pDrive->eDriveType == NVME) return 4;
  if (pDrive->eDriveType == SAS) return 3;
  if (IsJxLayoutModel(eModel)) return IsJxRevision(pDrive->strFirmwareRev) ? 2 : 4;
  // The customer is looked up only for SATA models outside the Jx layout, since the earlier
  // returns have settled the rest.
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  if (eCustomer == UZR || eCustomer == ZORVEK) return 2;
  if (eModel == H930 && StartsWith(pDrive->strFirmwareRev, "MC")) return 2;
  return 3;
}

// The stage list of the package, sorted for the models that need it.
QPX_STATUS ReadStages(PDRIVE_INFO pDrive, PCOMMONINFO pInfo, KVRDISPLAY eListMode, std::vector<FIRMWAREREV>* pStages) {
  PFIRMWAREREV pList = nullptr;
  int nCount = 0;
  QPX_STATUS status = GetFirmwareList(pInfo->strFwdir, &pList, &nCount);
  if (status != QPX_STATUS_SUCCESS) {
    free(pList);
    UpdaterReport(pInfo, eListMode, __func__, "\nFailed to get firmware list from folder %s\n", pInfo->strFwdir);
    return status;
  }
  // The sort gets the address of the count and may change it, so the copy below has to come after
  // it.
  if (IsG620Family(pDrive->eModel)) status = GetSortedFirmwareList(pDrive, pList, &nCount);
  pStages->assign(pList, pList + nCount);
  free(pList);
  if (status != QPX_STATUS_SUCCESS)
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFailed to get sorted firmware list from folder %s\n",
                  pInfo->strFwdir);
  return status;
}

// A stage's folder bears the name of its revision, which is why the list entry is enough to find
// the images.
std::string StagePath(PCOMMONINFO pInfo, const FIRMWAREREV& sStage) {
  return std::string(pInfo->strFwdir) + "/" + sStage.strFirmwareRev;
}

QPX_STATUS ReportNoFormat(PCOMMONINFO pInfo, PDRIVE_INFO pDrive) {
  UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFailed to get format of firmware version string for model %s\n",
                GetDriveModelStringFromEnum(pDrive->eModel));
  return QPX_STATUS_DRIVE_NOT_VALID;
}

QPX_STATUS ReportFormatDiffers(PCOMMONINFO pInfo, PDRIVE_INFO pDrive) {
  UpdaterReport(pInfo, DEFAULT_ACT, __func__,
                "\nFirmware version format differs between the current firmware version %s and the specified firmware "
                "version.\n",
                pDrive->strFirmwareRev);
  return QPX_STATUS_INVALID_PARAMETER;
}

// The result line of one drive, reported and (with JSON) recorded.
void ReportDriveResult(PDRIVE_INFO pDrive, PCOMMONINFO pInfo, QPX_STATUS status) {
  const char* M = pInfo->strModel;
  // A required restart counts as a success: the line says "Succeeded", and the exit status still
  // carries the restart.
  const bool bFailed = status != QPX_STATUS_SUCCESS && status != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
  const char* strNote = " ";
  if (!bFailed) {
    const bool bAdaptecSas = pDrive->eDriveType == SAS && pDrive->SASDriveInfo.eRAIDController == ADAPTEC;
    // The 8P70 models and 1X80 get the reboot note after either kind of success, the 8M60 models
    // only after a plain one.
    if (strcmp(M, "8P70PRO") == 0 || strcmp(M, "8P70ECO") == 0 || strcmp(M, "8P70MAX") == 0 ||
        strcmp(M, "1X80") == 0 || (status == QPX_STATUS_SUCCESS && (strcmp(M, "8M60PRO") == 0 || strcmp(M, "8M60MAX") == 0)))
      strNote = "\nReboot the system for Firmware update to take effect\n";
    else if (status == QPX_STATUS_SUCCESS && bAdaptecSas)
      strNote = "\nPower cycle the system for Firmware update to take effect\n";
  }
  char strLine[1024];
  // The busy text is a complete message and replaces the usual line with its drive name.
  if (status == QPX_STATUS_DRIVE_IS_BUSY)
    snprintf(strLine, sizeof strLine, "%s", kUpdateDriveBusyText);
  else
    snprintf(strLine, sizeof strLine, "Firmware Update on %s %s! %s", pDrive->strDriveId,
             bFailed ? "Failed" : "Succeeded", strNote);
  if (pInfo->eModule == KVR_CLI) {
    PrintErrorMessageCommon(status, pDrive->strDriveId, strLine, pInfo->bIsSuppressSet, pInfo->fpLog);
    if (pInfo->bIsJSONConsoleSet) AddUpdateFirmwareResult(pDrive, pDrive->strSerialNumber, status, strLine);
  } else if (pInfo->eModule == KVR_JNI) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s", strLine);
  }
}

// For outcomes that concern the run as a whole; the entry carries neither a drive nor a serial
// number.
void AddRunResult(PCOMMONINFO pInfo, QPX_STATUS status, const char* strMessage) {
  if (!pInfo->bIsJSONConsoleSet) return;
  std::string strCopy = strMessage != nullptr ? strMessage : "";
  AddUpdateFirmwareResult(nullptr, nullptr, status, strMessage != nullptr ? &strCopy[0] : nullptr);
}

void AddDriveResult(PCOMMONINFO pInfo, PDRIVE_INFO pDrive, QPX_STATUS status, const char* strMessage) {
  if (!pInfo->bIsJSONConsoleSet) return;
  std::string strCopy = strMessage != nullptr ? strMessage : "";
  AddUpdateFirmwareResult(pDrive, pDrive->strSerialNumber, status, strMessage != nullptr ? &strCopy[0] : nullptr);
}

// A drive the run cannot update: its failure joins the run's status and,
// with JSON, becomes the drive's entry.
void FailDrive(PCOMMONINFO pInfo, PDRIVE_INFO pDrive, QPX_STATUS status, QPX_STATUS* pRunStatus) {
  *pRunStatus = KeepFirstFailure(*pRunStatus, status);
  AddDriveResult(pInfo, pDrive, status, nullptr);
}

// Removes the folder the archive was extracted into.
void RemoveExtraction(PCOMMONINFO pInfo) {
  // strFwdir is the extraction folder only for an archive. Without this test the user's own
  // package folder would be deleted.
  if (!pInfo->bIsZipFileSet) return;
  if (RemoveExtractedDirectory(pInfo->strFwdir) != 1)
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to remove the directory %s", pInfo->strFwdir);
}

// Guards the format unit, which erases the drive, against a drive in use or one with TCG
// activated.
bool IsMountedOrLocked(PDRIVE_INFO pDrive) {
  return CheckIsDriveMounted(pDrive, -1) != 0 || pDrive->eTCGStatus >= TCG_STATUS_ACTIVATED;
}

// Takes the drives in table order, and one failed drive does not keep the next from its turn. Only
// an unreadable NVMe version format, a bad downgrade revision or a refusal at the prompt ends the
// run early.
QPX_STATUS RunTable(PALL_DRIVE_INFO pAll, PCOMMONINFO pInfo, bool bMultiStage, const char* strPrompt) {
  QPX_STATUS R = QPX_STATUS_SUCCESS;
  bool bAsked = false;
  int nCandidates = 0;
  std::vector<PDRIVE_INFO> upToDate;
  PDRIVE_INFO pLast = nullptr;
  const int nDrives = pInfo->nNumDrives < pAll->nDriveCount ? pInfo->nNumDrives : pAll->nDriveCount;
  for (int i = 0; i < nDrives; ++i) {
    PDRIVE_INFO pDrive = &pAll->aDriveInfo[i];
    const bool bModelMatches = pInfo->bIsDriveNameSet || IsModelMatch(pDrive, pInfo->strModel);
    // Asked before the model filter, because a drive that could not be read may have no known
    // model and would otherwise drop out without a word.
    const QPX_STATUS unread = ReportUnreadDrive(pAll, i, pInfo, bModelMatches);
    if (unread != QPX_STATUS_SUCCESS) {
      R = KeepFirstFailure(R, unread);
      continue;
    }
    if (!bModelMatches) continue;
    pLast = pDrive;
    const QPX_STATUS match = IsDriveMatch(pDrive, pInfo, bMultiStage);
    if (match != QPX_STATUS_SUCCESS) {
      // A package made for other drives passes a drive of the table over;
      // for the drive named with -n it is a failure.
      if (match != QPX_STATUS_INVALID_PARAMETER || pInfo->bIsDriveNameSet) FailDrive(pInfo, pDrive, match, &R);
      continue;
    }
    if (pDrive->eDriveType == NVME) {
      char strSlot[16] = "";
      if (!GetFirmwareVersionNvme(pDrive, strSlot, pInfo)) {
        char strText[256];
        snprintf(strText, sizeof strText, "Failed to get format of firmware version string for model %s",
                 GetDriveModelStringFromEnum(pDrive->eModel));
        UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\n%s\n", strText);
        AddDriveResult(pInfo, pDrive, QPX_STATUS_DRIVE_NOT_VALID, strText);
        return QPX_STATUS_DRIVE_NOT_VALID;
      }
    }
    // Counts the drives the package fits, including those that turn out to be up to date. The
    // comparison after the loop depends on this.
    ++nCandidates;
    if (bMultiStage && !pInfo->bIsForceSet) {
      bool bNeeded = false;
      const QPX_STATUS decision = IsUpdateNeeded(pDrive, pInfo, bMultiStage, &bNeeded);
      // The downgrade revision belongs to the request and is the same for the whole table, so a
      // bad one ends the run instead of just this drive.
      if (decision == QPX_STATUS_BAD_DOWNGRADE_REVISION) {
        AddDriveResult(pInfo, pDrive, QPX_STATUS_BAD_DOWNGRADE_REVISION, nullptr);
        return QPX_STATUS_BAD_DOWNGRADE_REVISION;
      }
      if (!bNeeded) {
        // A refused decision (a downgrade above the current revision, an
        // unreadable revision) is a failure, not an up-to-date drive.
        if (decision != QPX_STATUS_SUCCESS)
          FailDrive(pInfo, pDrive, decision, &R);
        else
          upToDate.push_back(pDrive);
        continue;
      }
    }
    // The question comes right before the first write, so a refusal leaves the drives untouched,
    // and a run with nothing to update does not ask at all.
    if (pInfo->eModule == KVR_CLI && !bAsked && !pInfo->bIsSuppressSet && !pInfo->bSkipPrompt) {
      DisplayLog(pInfo, DEFAULT_ACT, strPrompt, __func__);
      // Keys pressed earlier must not answer a question that was not yet on the screen.
      DiscardPendingInput();
      if (AreYouSurePrompt() != 0) {
        PrintErrorMessageCommon(QPX_STATUS_ABORTED_BY_USER, pDrive->strDriveId,
                                "Firmware update/overwrite/downgrade/Activate operation failed",
                                pInfo->bIsSuppressSet, pInfo->fpLog);
        return QPX_STATUS_ABORTED_BY_USER;
      }
    }
    bAsked = true;
    QPX_STATUS status;
    // Downgrade is tested first, so it takes the stage walk downwards whether or not the package
    // has several stages.
    if (pInfo->bIsDowngradeSet) {
      status = MultiStageDowngrade(pDrive, pInfo);
    } else if (bMultiStage) {
      status = MultiStageUpdate(pDrive, pInfo);
    } else {
      UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nUpdating firmware on drive %s (Serial No. %s)\n",
                    pDrive->strDriveId, pDrive->strSerialNumber);
      status = PerformUpdates(pDrive, pInfo, pInfo->strFwdir);
    }
    ReportDriveResult(pDrive, pInfo, status);
    R = KeepFirstFailure(R, status);
    // Only a plain success leads on to the format. A drive that still needs a restart is not
    // formatted.
    if (status == QPX_STATUS_SUCCESS && pInfo->bFormatUnit && !IsMountedOrLocked(pDrive))
      R = KeepFirstFailure(R, FormatUnitSASDrive(pDrive, pInfo));
  }
  // Three candidates with two up to date mean that one was updated or refused, so R is the answer.
  // A refused drive counts as a candidate without entering upToDate, which keeps its failure from
  // being reported as nothing to update.
  if (nCandidates > static_cast<int>(upToDate.size())) {
    for (PDRIVE_INFO pDrive : upToDate)
      UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nDevice %s is up to date!\n", pDrive->strDriveId);
    return R;
  }
  // If no drive got as far as being a candidate and something failed, the failure stands without a
  // claim that the drives are up to date.
  if (R != QPX_STATUS_SUCCESS && nCandidates == 0) return R;
  if (pInfo->bIsDriveNameSet && pLast != nullptr)
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nDevice %s is up to date!\n", pLast->strDriveId);
  else
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nNo drives needing update discovered!\n");
  AddRunResult(pInfo, QPX_STATUS_NOTHING_TO_UPDATE, "No drives needing update discovered!");
  // The JNI caller gets a status of its own for an idle run, while the command line keeps R,
  // normally success.
  return pInfo->eModule == KVR_JNI ? QPX_STATUS_NOTHING_TO_UPDATE : R;
}

}  // namespace

// ReportDriveResult copies this text into a line of 1024 bytes, which it must continue to fit.
const char kUpdateDriveBusyText[] =
    "\nThe firmware update process was interrupted because a drive was reported as\nbusy during update "
    "process. You will need to perform the firmware update\nprocess again to fully complete the update. To "
    "prevent the update process from\nbeing interrupted, do not perform any management operations on the "
    "drive\nwhile updating the firmware.\n";

// strEveryDriveFormat is used only without a drive name and without a format, and must contain a
// single %s for the model. Text beyond 255 characters is cut.
std::string UpdatePromptText(PCOMMONINFO pInfo, const char* strEveryDriveFormat) {
  const char* M = pInfo->strModel;
  char strPrompt[256];
  if (pInfo->bIsDriveNameSet)
    snprintf(strPrompt, sizeof strPrompt,
             pInfo->bFormatUnit ? "This will update and format unit the %s drive in the system\n"
                                : "This will update the %s drive in the system\n",
             M);
  else
    snprintf(strPrompt, sizeof strPrompt,
             pInfo->bFormatUnit ? "This will update and format unit all the %s drives in the system\n"
                                : strEveryDriveFormat,
             M);
  return strPrompt;
}

QPX_STATUS ReportUnreadDrive(PALL_DRIVE_INFO pAll, int nRow, PCOMMONINFO pInfo, bool bModelMatches) {
  const QPX_STATUS status = pAll->aDriveStatus[nRow];
  PDRIVE_INFO pDrive = &pAll->aDriveInfo[nRow];
  // A drive of another known model is none of this run's business, even when it could not be read.
  // One whose model is unknown might have been a target and is reported.
  if (status == QPX_STATUS_SUCCESS || (pDrive->eModel != UNSUPPORTED_MODEL && !bModelMatches)) {
    return QPX_STATUS_SUCCESS;
  }
  char strLine[512];
  if (status == QPX_STATUS_DRIVE_IS_BUSY)
    snprintf(strLine, sizeof strLine, "Drive %s was not updated: it is busy with another operation.",
             pDrive->strDriveId);
  else
    snprintf(strLine, sizeof strLine, "Drive %s was not updated: it could not be read (status %d).",
             pDrive->strDriveId, status);
  LogMessage(__func__, LOGLEVEL_ERROR, "%s", strLine);
  // Callers other than the command line get just the log entry and the status; the console line
  // and the JSON entry are left out.
  if (pInfo->eModule != KVR_CLI) return status;
  PrintErrorMessageCommon(status, pDrive->strDriveId, strLine, pInfo->bIsSuppressSet, pInfo->fpLog);
  AddDriveResult(pInfo, pDrive, status, strLine);
  return status;
}

// A required restart ranks between success and failure: it replaces success, a later success does
// not erase it, and a later failure replaces it. Among failures the earliest stays, so busy
// followed by an invalid parameter remains busy.
QPX_STATUS KeepFirstFailure(QPX_STATUS runStatus, QPX_STATUS driveStatus) {
  if (driveStatus == QPX_STATUS_SUCCESS) return runStatus;
  const bool bRunFailed = runStatus != QPX_STATUS_SUCCESS && runStatus != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
  return bRunFailed ? runStatus : driveStatus;
}

QPX_STATUS UpdateFirmware(PDRIVE_INFO pDrive, const char* strFwdir, PCOMMONINFO pClientUpdaterInfo) {
  PIMAGEFILE pImages = nullptr;
  int nImages = 0;
  QPX_STATUS status = GetFileList(strFwdir, &pImages, &nImages);
  if (status != QPX_STATUS_SUCCESS) {
    free(pImages);
    return status;
  }
  // Copied into a vector so that the list can be freed here and the early return further down has
  // nothing to release.
  const std::vector<IMAGEFILE> images(pImages, pImages + nImages);
  free(pImages);
  const bool bNvme = pDrive->eDriveType == NVME;
  const int nSlot = bNvme ? pClientUpdaterInfo->nFWSlot : 0;
  // 255 (no -C) reaches the drive API as -1, its default.
  const int nCommit = bNvme ? static_cast<int>(static_cast<signed char>(pClientUpdaterInfo->ucCommitAction)) : -1;
  // Counted over the whole call, not per image: if the first image uses up four repeats, two are
  // left for the others.
  int nRepeats = 0;
  status = QPX_STATUS_SUCCESS;
  for (const IMAGEFILE& sImage : images) {
    const std::string strPath = std::string(strFwdir) + "/" + sImage.strFileName;
    // An image may have to be written several times; a count of 0 or less still means one
    // download.
    for (int n = 0; n < (sImage.nDownloadCount < 1 ? 1 : sImage.nDownloadCount); ++n) {
      while (true) {
        status = QPXFirmwareUpdate(pDrive, strPath.c_str(), nSlot, 0, nCommit, false, false);
        if (status != QPX_STATUS_DEVICE_NOT_READY || nRepeats >= kNotReadyRepeats) break;
        ++nRepeats;
        PlatformSleepMs(kNotReadyWaitMs);
      }
      // Other failures end the work on this folder at once, so no later image is written after a
      // failed one.
      if (status != QPX_STATUS_SUCCESS && status != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED &&
          status != QPX_STATUS_DEVICE_NOT_READY) {
        UpdaterReport(pClientUpdaterInfo, DEFAULT_ACT, __func__, "Firmware Update on %s failed with status %d\n",
                      pDrive->strDriveId, status);
        return status;
      }
      // The wait follows the last image too, because the next stage or a format unit may address
      // the drive straight afterwards.
      const unsigned int uiWait = SettleWaitMs(pDrive);
      if (uiWait != 0) PlatformSleepMs(uiWait);
    }
  }
  return status;
}

// For a single folder. The stage walks call UpdateFirmware directly, since they keep one set of
// dots running over their stages and would otherwise start a second thread.
QPX_STATUS PerformUpdates(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, const char* strTempPath) {
  ProgressDots dots(pClientUpdaterInfo, DownloadDots(pClientUpdaterInfo), false);
  return UpdateFirmware(pDrive, strTempPath, pClientUpdaterInfo);
}

// Finds the first stage that lies above the drive's revision and installs it and the ones after it
// in list order. The list therefore has to run from old to new, and its last entry is the revision
// the drive ends up with.
QPX_STATUS MultiStageUpdate(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo) {
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  char strFormat[16];
  if (!GetFirmwareVersionString(pDrive, strFormat)) return ReportNoFormat(pInfo, pDrive);
  int nCurrent = 1;
  if (!StageWalkCurrent(pDrive, pInfo, strFormat, &nCurrent)) return ReportFormatDiffers(pInfo, pDrive);
  std::vector<FIRMWAREREV> stages;
  QPX_STATUS status = ReadStages(pDrive, pInfo, LOG_ONLY, &stages);
  if (status != QPX_STATUS_SUCCESS) return status;
  if (stages.empty()) return QPX_STATUS_SUCCESS;
  const size_t nPrefix = StagePrefixLength(pDrive);
  const char* D = pDrive->strFirmwareRev;
  const DRIVE_MODEL eModel = pDrive->eModel;
  int nStart = -1;
  // Force begins with the first stage whatever the drive runs, and a single stage leaves nothing
  // to choose.
  if (pInfo->bIsForceSet || stages.size() == 1) nStart = 0;
  for (size_t i = 0; nStart < 0 && i < stages.size(); ++i) {
    const char* S = stages[i].strFirmwareRev;
    const int nId = stages[i].nFwRevId;
    // A drive that is exactly on a stage starts with the next one. If that was the last stage,
    // nStart equals the list size and the install loop does not run. Otherwise the first newer
    // stage wins: with the drive at 5 and ids 3, 7 and 9 under the same prefix, the walk starts at
    // 7 and goes on to 9. The G620 family also accepts a stage whose character at position 2 is
    // one higher than the drive's.
    if (StartsWith(D, S))
      nStart = static_cast<int>(i) + 1;
    else if ((strncmp(S, D, nPrefix) == 0 && nId > nCurrent) ||
             (IsG620Family(eModel) && OpensB0E(D) && (At(S, 2) == At(D, 2) || At(S, 2) == At(D, 2) + 1) &&
              (nId > nCurrent || (nId == nCurrent && At(D, 1) > At(S, 1)))) ||
             (eModel == H820DC && IsJxRevision(D) && (OpensB0E(S) || At(S, 3) > At(D, 3) || At(S, 4) > At(D, 4))))
      nStart = static_cast<int>(i);
  }
  if (nStart < 0) {
    LogMessage(__func__, LOGLEVEL_WARNING, "No stage of %s qualifies as the first for drive %s at %s", pInfo->strFwdir,
               pDrive->strDriveId, D);
    return QPX_STATUS_SUCCESS;
  }
  UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nUpgrading drive %s [Serial No. %s] from firmware %s to %s\n",
                pDrive->strDriveId, pDrive->strSerialNumber, D, stages.back().strFirmwareRev);
  ProgressDots dots(pInfo, DownloadDots(pInfo), false);
  for (size_t i = static_cast<size_t>(nStart); i < stages.size(); ++i) {
    status = UpdateFirmware(pDrive, StagePath(pInfo, stages[i]).c_str(), pInfo);
    // A stage is installed on top of the one before, so a failed stage ends the walk. A required
    // restart does not.
    if (status != QPX_STATUS_SUCCESS && status != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) return status;
  }
  return status;
}

// Finds the stage the drive stands on and the target stage, then installs from the first down to
// the second, one stage at a time. Neither is changed on the drive until both are known and in the
// right order.
QPX_STATUS MultiStageDowngrade(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo) {
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  const char* T = pInfo->strDowngradeVersion;
  const char* D = pDrive->strFirmwareRev;
  const DRIVE_MODEL eModel = pDrive->eModel;
  char strFormat[16];
  if (!GetFirmwareVersionString(pDrive, strFormat)) return ReportNoFormat(pInfo, pDrive);
  int nCurrent = 0;
  if (pDrive->eDriveType == SATA && IsJxRevision(D) && IsJxLayoutModel(eModel)) {
    // The wanted and the current revision must agree at positions 5 and 6, or they belong to
    // different lines whose numbers cannot be compared.
    if (!IsJxRevision(T) || At(T, 5) != At(D, 5) || At(T, 6) != At(D, 6)) return ReportFormatDiffers(pInfo, pDrive);
    nCurrent = StageRevisionId(D);
  } else if (!ReadRevisionNumber(strFormat, D, &nCurrent)) {
    return ReportFormatDiffers(pInfo, pDrive);
  }
  std::vector<FIRMWAREREV> stages;
  QPX_STATUS status = ReadStages(pDrive, pInfo, DEFAULT_ACT, &stages);
  if (status != QPX_STATUS_SUCCESS) return status;
  const size_t nPrefix = StagePrefixLength(pDrive);
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  int nTarget = -1;
  int nCurrentStage = -1;
  bool bExactlyOn = false;
  // The loop has no early exit, so the last fitting stage wins. That yields the highest stage not
  // above the drive: at 8 with ids 3, 5 and 9, the current stage is the one with id 5.
  for (size_t i = 0; i < stages.size(); ++i) {
    const char* S = stages[i].strFirmwareRev;
    const int nId = stages[i].nFwRevId;
    if (StartsWith(T, S)) nTarget = static_cast<int>(i);
    const bool bOn = StartsWith(D, S);
    // Mirrors the choice in MultiStageUpdate with the comparisons turned downwards. For ZORVEK
    // drives under force a lower number is enough, without a common prefix.
    const bool bCurrent =
        bOn || (strncmp(S, D, nPrefix) == 0 && nId < nCurrent) ||
        (IsG620Family(eModel) && OpensB0E(D) && (At(S, 2) == At(D, 2) || At(S, 2) == At(D, 2) - 1) &&
         (nCurrent > nId || (nCurrent == nId && At(D, 1) < At(S, 1)))) ||
        (eModel == H820DC && ((OpensB0E(D) && IsJxRevision(S)) ||
                              (IsJxRevision(D) && (At(D, 3) > At(S, 3) || At(D, 4) > At(S, 4))))) ||
        (eCustomer == ZORVEK && pInfo->bIsForceSet && nCurrent > nId);
    if (bCurrent) {
      nCurrentStage = static_cast<int>(i);
      // Follows the last fitting stage, so it tells whether the drive runs precisely that stage or
      // something above it.
      bExactlyOn = bOn;
    }
  }
  if (nTarget < 0 || nCurrentStage < 0) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFailed to find either current or downgrade firmware in the folder!\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // A target further up the list would be an upgrade.
  if (nTarget > nCurrentStage) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                  "\n%s firmware update failed. Downgrade firmware version is %s higher than the current firmware "
                  "version %s\n",
                  pDrive->strDriveId, T, D);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nDowngrading drive %s [Serial No. %s] from firmware %s to %s\n",
                pDrive->strDriveId, pDrive->strSerialNumber, D, T);
  ProgressDots dots(pInfo, DownloadDots(pInfo), true);
  int nFrom = nCurrentStage;
  // The stage the drive already runs is not installed again on the way down. At id 5 with target 3
  // only 3 is written; at 8, between stages, 5 is written and then 3. If the current stage is
  // itself the target, it is written once more.
  if (bExactlyOn && nCurrentStage > nTarget) --nFrom;
  for (int i = nFrom; i >= nTarget; --i) {
    status = UpdateFirmware(pDrive, StagePath(pInfo, stages[static_cast<size_t>(i)]).c_str(), pInfo);
    if (status != QPX_STATUS_SUCCESS && status != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) return status;
  }
  return status;
}

QPX_STATUS FormatUnitSASDrive(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo) {
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  if (pInfo->bFormatUnit)
    DisplayLog(pInfo, DEFAULT_ACT, "\nFormat Unit will take a few minutes to complete.Please wait\n", __func__);
  FORMAT_UNIT_REQUEST sRequest = {};
  QPX_STATUS status;
  {
    // The inner block ends the dots before the result is printed, since the destructor joins the
    // thread.
    ProgressDots dots(pInfo, true, false);
    status = QPXFormatUnit(pDrive, &sRequest);
  }
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Format unit command failed with status %d!\n", status);
    PrintErrorMessageCommon(status, pDrive->strDriveId, "Format Unit Failed", pInfo->bIsSuppressSet, pInfo->fpLog);
  } else if (pInfo->eModule == KVR_CLI) {
    PrintErrorMessageCommon(status, pDrive->strDriveId, "Format Unit Succeeded", pInfo->bIsSuppressSet, pInfo->fpLog);
  } else {
    LogMessage(__func__, LOGLEVEL_INFO, "Format Unit Succeeded");
  }
  return status;
}

// Entry for packages without sections. The folder must be valid and its properties read before a
// drive is looked at, and a failure in either becomes one entry for the run instead of one per
// drive.
QPX_STATUS ClientFirmwareUpdater(PALL_DRIVE_INFO pAllQuveraDrives, PCOMMONINFO pClientUpdaterInfo) {
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  const char* M = pInfo->strModel;
  if (strcmp(M, "K260") == 0) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFirmware Update is not supported for  %s drives.\n", M);
    char strText[128];
    snprintf(strText, sizeof strText, "Firmware Update is not supported for %s drives", M);
    AddRunResult(pInfo, QPX_STATUS_INVALID_PARAMETER, strText);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  bool bMultiStage = false;
  // Sets bMultiStage, which the property reader and RunTable need, so it has to come first.
  QPX_STATUS status = ValidateFirmwareFolder(pInfo, &bMultiStage);
  if (status == QPX_STATUS_SUCCESS) status = GetFirmwareProperties(pInfo, bMultiStage);
  if (status != QPX_STATUS_SUCCESS) {
    AddRunResult(pInfo, status, nullptr);
  } else {
    const std::string strPrompt = UpdatePromptText(pInfo, "This will update all the %s drives in the system\n");
    status = RunTable(pAllQuveraDrives, pInfo, bMultiStage, strPrompt.c_str());
  }
  // Reached after a failed validation as well as after the run, so an extracted archive does not
  // stay behind in either case.
  RemoveExtraction(pInfo);
  return status;
}
