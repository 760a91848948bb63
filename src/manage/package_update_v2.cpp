// The version-2 package driver: every drive of the table walks the sections
// of the catalogue in file order; a section that fits the drive's current
// revision is downloaded, and the walk goes on from the revision the drive
// runs afterwards.
//
// The run's status is its first failure (a download, a drive's read, the
// prompt declined), else the outcome of the updates; a section passed over
// for a missing property is shown but decides nothing, so the run then ends
// as if the section were absent. A drive's result line reports that drive's
// own outcome. A run ended by a failure returns that failure, not 102.
#include "manage/package_update_v2.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_utils.h"
#include "base/log.h"
#include "catalogue/model_catalogue.h"
#include "cli/prompts.h"
#include "cli/terminal_input.h"
#include "drive/capacity_part_number.h"
#include "drive/model_detection_sata_sas.h"
#include "drive/mount_check.h"
#include "manage/command_statuses.h"
#include "manage/firmware_revision.h"
#include "manage/model_checks.h"
#include "manage/package_matching.h"
#include "manage/package_update_drivers.h"
#include "manage/package_update_json.h"
#include "manage/updater_report.h"

namespace {

// Sized from the record's own field, so a revision held in a walk also fits when it is copied back
// into the record.
constexpr size_t kRevisionSize = sizeof(DRIVE_INFO::strFirmwareRev);

// SATA models whose sections carry a capacity test.
bool HasSataCapacityTest(DRIVE_MODEL eModel) {
  return IsModelInRanges(eModel, {JV470, S3R60, S3R80, S6K20ECO, S6K20PRO, S6K20MAX, S6N30ECO, S6N30PRO, S6N30MAX,
                                  S6N31, S6N32, S6T50MAX, S6T50PRO, S6T50BOOT});
}

// NVMe models whose result entry carries the revision read after the update,
// each with the prefix its record revision opens with.
struct RevisionOverwriteRow {
  std::initializer_list<MODEL_SPAN> models;
  const char* strPrefix;
};
const RevisionOverwriteRow kRevisionOverwrites[] = {
    {{P1X80, Y8, P1X80S}, "1X80"}, {{P1Z40}, "1Z40"}, {{P2Q60, Y9}, "2Q60"}, {{P1Z40V}, "1Z40V"}};

// How one section ends for a drive, or that the run ends.
enum SECTION_END { SECTION_PASSED, SECTION_UPDATED, SECTION_STOPPED, SECTION_ENDS_RUN };
// The result of one of the section's tests.
enum SECTION_TEST { TEST_GOES_ON, TEST_PASSES_OVER, TEST_ENDS_RUN };

// Shared by all drives of one run. S gathers the status to return, bPromptPending limits the run
// to one question, and the last three flags tell Finish whether "nothing to update" may be
// reported.
struct RUN_STATE {
  PCOMMONINFO pInfo;
  const char* strPrompt;
  QPX_STATUS S = QPX_STATUS_SUCCESS;
  bool bPromptPending = true;
  bool bDriveDone = false;   // some drive was updated or stopped by a download
  bool bDeclined = false;
  bool bEndedByFailure = false;
};

// Starts fresh for each drive. strCur is filled again before each section whose models fit;
// bUpdated or bStopped means that the drive is owed a result line.
struct DRIVE_WALK {
  PDRIVE_INFO pDrive;
  bool bNoMatchShown = false;
  bool bUpdated = false;
  bool bStopped = false;
  QPX_STATUS status = QPX_STATUS_SUCCESS;  // the drive's own outcome
  char strCur[kRevisionSize] = "";
};

// Also called with a success: the merge then leaves an earlier failure in place. Statuses 0, 59
// and 0 in turn leave 59.
void Fail(RUN_STATE* pRun, QPX_STATUS status) { pRun->S = KeepFirstFailure(pRun->S, status); }

// Reasons for passing over a section go to the log alone unless verbose output was asked for.
KVRDISPLAY ByVerbose(PCOMMONINFO pInfo) { return pInfo->bIsVerboseSet ? DEFAULT_ACT : LOG_ONLY; }

// Ends the run with a failure: the message is shown and, with JSON, recorded
// as the drive's outcome.
SECTION_TEST EndRun(RUN_STATE* pRun, PDRIVE_INFO pDrive, QPX_STATUS status, KVRDISPLAY eMode, const char* strText) {
  UpdaterReport(pRun->pInfo, eMode, "CheckForUpdates", "\n%s\n", strText);
  Fail(pRun, status);
  // Keeps Finish from replacing this status with the nothing-to-update one.
  pRun->bEndedByFailure = true;
  if (pRun->pInfo->eModule == KVR_CLI && pRun->pInfo->bIsJSONConsoleSet) {
    // The recording function takes a writable string, hence the copy of the constant text.
    std::string strCopy = strText;
    AddUpdateFirmwareResult(pDrive, pDrive->strSerialNumber, status, &strCopy[0]);
  }
  return TEST_ENDS_RUN;
}

// The revision the drive runs: NVMe drives from the slot log, others from the
// record.
bool ReadCurrent(PDRIVE_INFO pDrive, PCOMMONINFO pInfo, char* strCur) {
  // Emptied first, so that the revision seen at an earlier section does not linger when the read
  // stores nothing.
  strCur[0] = '\0';
  if (pDrive->eDriveType == NVME) return GetFirmwareVersionNvme(pDrive, strCur, pInfo);
  return GetFirmwareVersion(pDrive, strCur);
}

// After a download the revision is read from the drive again, so that the
// next section is judged on the one it runs: SATA and SAS drives into the
// record, NVMe drives from the slot log. The download has succeeded, so a
// failed read is only logged.
void ReadAgain(DRIVE_WALK* pWalk, PCOMMONINFO pInfo) {
  PDRIVE_INFO pDrive = pWalk->pDrive;
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  // For SATA and SAS drives only the record is renewed here; strCur follows when ReadCurrent runs
  // for the next fitting section. The status set for NVMe serves the log line below and goes no
  // further.
  if (pDrive->eDriveType != NVME)
    status = RefreshFirmwareRevision(pDrive);
  else if (!GetFirmwareVersionNvme(pDrive, pWalk->strCur, pInfo))
    status = QPX_STATUS_DRIVE_NOT_VALID;
  if (status != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to read the firmware revision of %s again, status = %d",
               pDrive->strDriveId, status);
}

// Same revision: the folder name or display version opens with the drive's.
bool IsSameRevision(const DRIVE_WALK& walk, const COMMONINFOV2& sSection) {
  // ReadAgain does not renew the record of an NVMe drive, so after a download only strCur has its
  // new revision.
  const char* r = walk.pDrive->eDriveType == NVME ? walk.strCur : walk.pDrive->strFirmwareRev;
  // The comparison runs one way: a drive at "AB1" counts as the same as folder "AB12", but a drive
  // at "AB12" does not match folder "AB1". An empty revision counts as the same, so the section is
  // passed over unless force is set.
  return r[0] == '\0' || StartsWith(sSection.strFolderName, r) || StartsWith(sSection.strDisplayVersion, r);
}

// A section that names no firmware type accepts every drive here. A type that cannot be read ends
// the whole run, while a type that differs passes over this one section.
SECTION_TEST FirmwareTypeTest(RUN_STATE* pRun, DRIVE_WALK* pWalk, const COMMONINFOV2& sSection) {
  if (!sSection.bFirmwareTypeSet) return TEST_GOES_ON;
  PCOMMONINFO pInfo = pRun->pInfo;
  PDRIVE_INFO pDrive = pWalk->pDrive;
  bool bMatch = false;
  const QPX_STATUS status = IsFirmwareTypeMatch(pDrive, sSection.strFirmwareType, &bMatch);
  if (status != QPX_STATUS_SUCCESS) {
    char strText[512];
    snprintf(strText, sizeof strText, "Failed to get the firmware type for the current device %s.", pDrive->strDriveId);
    return EndRun(pRun, pDrive, status, ByVerbose(pInfo), strText);
  }
  if (bMatch) return TEST_GOES_ON;
  UpdaterReport(pInfo, ByVerbose(pInfo), "CheckForUpdates",
                "\nTarget firmware type %s does not match that of the target drive %s\n", sSection.strFirmwareType,
                pDrive->strDriveId);
  return TEST_PASSES_OVER;
}

// Shared ending for a drive whose part number cannot be read; the answer is TEST_ENDS_RUN, so
// callers can return it directly.
SECTION_TEST NoFormFactor(RUN_STATE* pRun, PDRIVE_INFO pDrive) {
  char strText[512];
  snprintf(strText, sizeof strText, "Failed to get form factor from current device %s.", pDrive->strDriveId);
  return EndRun(pRun, pDrive, QPX_STATUS_INVALID_PARAMETER, DEFAULT_ACT, strText);
}

// The drive's own form factor is settled before the section is looked at. An unreadable or unknown
// one therefore ends the run even when the section lists no form factor, which by itself would
// only pass the section over.
SECTION_TEST P4G10FormFactorTest(RUN_STATE* pRun, PDRIVE_INFO pDrive, const COMMONINFOV2& sSection) {
  PCOMMONINFO pInfo = pRun->pInfo;
  std::string strPartNumber;
  if (!GetFormFactorPartNumber(pDrive, &strPartNumber)) return NoFormFactor(pRun, pDrive);
  const char* strDriveForm = FormFactorOfPartNumber(strPartNumber, true);
  if (strDriveForm[0] == '\0') {
    char strText[512];
    snprintf(strText, sizeof strText,
             "Failed to determine form factor of current device %s, unknown form factor code %s", pDrive->strDriveId,
             FormFactorCodeText(strPartNumber));
    return EndRun(pRun, pDrive, QPX_STATUS_INVALID_PARAMETER, DEFAULT_ACT, strText);
  }
  if (sSection.strFormFactor[0] == '\0') {
    UpdaterReport(pInfo, DEFAULT_ACT, "CheckForUpdates",
                  "\nSkipping Firmware Folder:%s Missing property form factor in firmware.properties file %s\n",
                  sSection.strFolderName, pInfo->strFwdir);
    return TEST_PASSES_OVER;
  }
  // The property is searched as plain text, so it may list several form factors: "A,B" accepts a
  // drive of form "B". Case and spelling must agree.
  if (strstr(sSection.strFormFactor, strDriveForm) != nullptr) return TEST_GOES_ON;
  UpdaterReport(pInfo, ByVerbose(pInfo), "CheckForUpdates",
                "\nSkipping Firmware Folder:%s Target form factor %s does not match form factor %s specified in "
                "firmware properties file %s.\n",
                sSection.strFolderName, strDriveForm, sSection.strFormFactor, pInfo->strFwdir);
  return TEST_PASSES_OVER;
}

SECTION_TEST SataFormFactorTest(RUN_STATE* pRun, PDRIVE_INFO pDrive, const COMMONINFOV2& sSection) {
  // For SATA a missing property means no restriction, the reverse of the P4G10 rule. It is checked
  // first, so the part number is not read without need.
  if (sSection.strFormFactor[0] == '\0') return TEST_GOES_ON;
  PCOMMONINFO pInfo = pRun->pInfo;
  std::string strPartNumber;
  if (!GetFormFactorPartNumber(pDrive, &strPartNumber)) return NoFormFactor(pRun, pDrive);
  const char* strDriveForm = FormFactorOfPartNumber(strPartNumber, false);
  if (strstr(sSection.strFormFactor, strDriveForm) != nullptr) return TEST_GOES_ON;
  UpdaterReport(pInfo, ByVerbose(pInfo), "CheckForUpdates",
                "\nTarget form factor %s does not match form factor %s specified in firmware properties file %s.\n",
                strDriveForm, sSection.strFormFactor, pInfo->strFwdir);
  return TEST_PASSES_OVER;
}

// Only the listed values count (the count is one more than them): a drive
// whose capacity is unknown (0) never matches.
SECTION_TEST CapacityTest(RUN_STATE* pRun, PDRIVE_INFO pDrive, const COMMONINFOV2& sSection) {
  PCOMMONINFO pInfo = pRun->pInfo;
  // A first value of 0 stands for a missing property. This is shown without verbose too, because
  // it concerns the package and not the drive.
  if (sSection.nCapacityList[0] == 0) {
    UpdaterReport(pInfo, DEFAULT_ACT, "CheckForUpdates",
                  "\nSkipping Firmware Folder:%s Missing property capacity in firmware.properties file %s\n",
                  sSection.strFolderName, pInfo->strFwdir);
    return TEST_PASSES_OVER;
  }
  // Decimal gigabytes, rounded down: 3840755982336 bytes give 3840. The value is the fallback for
  // the part number's capacity and the one named in the messages.
  const int nRecordGb = static_cast<int>(pDrive->ullTotalCapacity / 1000000000ull);
  int nCapacity = 0;
  const QPX_STATUS status = GetDriveCapacityUsingMPN(pDrive, &nCapacity);
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage("CheckForUpdates", LOGLEVEL_ERROR, "Failed to get drive capacity using MPN, status = %d", status);
    nCapacity = nRecordGb;
  }
  // A count of 4 means three listed values. The clamp keeps the loop inside the array should the
  // count be larger than it.
  int nListed = sSection.nCapacityCount - 1;
  if (nListed > UPDATER_MAX_CAPACITIES) nListed = UPDATER_MAX_CAPACITIES;
  // For these models only the first listed value is compared, however long the list is.
  if (IsP4G10(pDrive->eModel) && nListed > 1) nListed = 1;
  // The test for a positive capacity comes ahead of the cast, so 0 or a negative number is never
  // compared as unsigned.
  for (int i = 0; nCapacity > 0 && i < nListed; ++i)
    if (sSection.nCapacityList[i] == static_cast<uint32_t>(nCapacity)) return TEST_GOES_ON;
  if (sSection.nCapacityCount > 1)
    UpdaterReport(pInfo, ByVerbose(pInfo), "CheckForUpdates",
                  "\nSkipping Firmware Folder:%s Target capacity %d does not match capacity list specified in "
                  "firmware properties file %s.\n",
                  sSection.strFolderName, nRecordGb, pInfo->strFwdir);
  else
    UpdaterReport(pInfo, ByVerbose(pInfo), "CheckForUpdates",
                  "\nSkipping Firmware Folder:%s Target capacity %d does not match capacity %d specified in "
                  "firmware properties file %s.\n",
                  sSection.strFolderName, nRecordGb, sSection.nCapacityList[0], pInfo->strFwdir);
  return TEST_PASSES_OVER;
}

// Form factor and capacity by drive type.
SECTION_TEST FormFactorAndCapacity(RUN_STATE* pRun, PDRIVE_INFO pDrive, const COMMONINFOV2& sSection) {
  // The form factor is tested first and capacity only if it fits. SAS drives have neither test
  // here, and NVMe models outside the two groups below go straight on; SATA drives all get the
  // form factor test, but only the listed models get the capacity one.
  const DRIVE_MODEL eModel = pDrive->eModel;
  bool bCapacity = false;
  if (pDrive->eDriveType == NVME) {
    if (IsP4G10(eModel)) {
      const SECTION_TEST test = P4G10FormFactorTest(pRun, pDrive, sSection);
      if (test != TEST_GOES_ON) return test;
    }
    bCapacity = IsP4G10(eModel) || IsModelInRanges(eModel, {P8S90PRO, P8S90MAX, P8S90ECO});
  } else if (pDrive->eDriveType == SATA) {
    const SECTION_TEST test = SataFormFactorTest(pRun, pDrive, sSection);
    if (test != TEST_GOES_ON) return test;
    bCapacity = HasSataCapacityTest(eModel);
  }
  return bCapacity ? CapacityTest(pRun, pDrive, sSection) : TEST_GOES_ON;
}

// Last of the tests, judging the section against strCur as ReadCurrent left it. The user's force
// option lifts only the first check; the precondition and the exclusion hold even then.
SECTION_TEST RevisionConditions(PCOMMONINFO pInfo, const DRIVE_WALK& walk, const COMMONINFOV2& sSection) {
  const char* strCur = walk.strCur;
  const char* strFolder = sSection.strFolderName;
  // Compares the complete folder name, where IsSameRevision was content with a matching start.
  if (!pInfo->bIsForceSet && strcmp(strFolder, strCur) == 0) {
    UpdaterReport(pInfo, ByVerbose(pInfo), "CheckForUpdates",
                  "\nSkipping Firmware Folder:%s Target firmware version %s and current firmware version %s is same\n",
                  strFolder, strCur, strFolder);
    return TEST_PASSES_OVER;
  }
  // The precondition is a text of accepted current revisions, searched for the drive's: "R1,R2"
  // lets a drive at "R2" through. The exclusion below works the same way with the opposite
  // outcome.
  if (sSection.strPrecondition[0] != '\0' && strstr(sSection.strPrecondition, strCur) == nullptr) {
    UpdaterReport(pInfo, ByVerbose(pInfo), "CheckForUpdates",
                  "\nSkipping Firmware Folder:%s Precondition %s does not match with current firmware version %s\n",
                  strFolder, sSection.strPrecondition, strCur);
    return TEST_PASSES_OVER;
  }
  if (sSection.strExclude[0] != '\0' && strstr(sSection.strExclude, strCur) != nullptr) {
    UpdaterReport(pInfo, ByVerbose(pInfo), "CheckForUpdates",
                  "\nSkipping Firmware Folder:%s Exclude %s match with current firmware version %s\n", strFolder,
                  sSection.strExclude, strCur);
    return TEST_PASSES_OVER;
  }
  return TEST_GOES_ON;
}

// True to go on; false when the user declined.
bool AskOnce(RUN_STATE* pRun) {
  PCOMMONINFO pInfo = pRun->pInfo;
  // Only the command line asks, and only before the first download; later drives and sections go
  // ahead on that one answer.
  if (pInfo->eModule != KVR_CLI || !pRun->bPromptPending) return true;
  // Cleared before the suppress and skip options are looked at, so they settle the question for
  // the rest of the run as well.
  pRun->bPromptPending = false;
  if (pInfo->bIsSuppressSet || pInfo->bSkipPrompt) return true;
  DisplayLog(pInfo, DEFAULT_ACT, pRun->strPrompt, "CheckForUpdates");
  // Drops keys typed earlier, which could otherwise answer the question before the user has read
  // it.
  DiscardPendingInput();
  if (AreYouSurePrompt() == 0) return true;
  PrintErrorMessageCommon(QPX_STATUS_ABORTED_BY_USER, nullptr,
                          "Firmware update/overwrite/downgrade/Activate operation failed", pInfo->bIsSuppressSet,
                          pInfo->fpLog);
  pRun->S = QPX_STATUS_ABORTED_BY_USER;
  // Tells Finish that the run stopped by choice, so the abort status is kept.
  pRun->bDeclined = true;
  return false;
}

// Reached once a section is known to fit or is forced, so a run in which no section does never
// prompts. The status goes both to the run, where it is merged, and to the walk, where it stands
// for this drive alone.
SECTION_END Update(RUN_STATE* pRun, DRIVE_WALK* pWalk, const COMMONINFOV2& sSection) {
  PCOMMONINFO pInfo = pRun->pInfo;
  PDRIVE_INFO pDrive = pWalk->pDrive;
  if (!AskOnce(pRun)) return SECTION_ENDS_RUN;
  UpdaterReport(pInfo, DEFAULT_ACT, "CheckForUpdates", "\nUpgrading drive %s [Serial No. %s] to %s\n",
                pDrive->strDriveId, pDrive->strSerialNumber,
                sSection.strDisplayVersion[0] != '\0' ? sSection.strDisplayVersion : sSection.strFolderName);
  // The images lie in a folder named after the section: "/tmp/pkg" and "R2" give "/tmp/pkg/R2".
  const std::string strFolder = std::string(pInfo->strFwdir) + "/" + sSection.strFolderName;
  const QPX_STATUS status = PerformUpdates(pDrive, pInfo, strFolder.c_str());
  // Has to happen before the next section is judged, or that section would be compared with the
  // revision from before the download.
  if (status == QPX_STATUS_SUCCESS) ReadAgain(pWalk, pInfo);
  Fail(pRun, status);
  pWalk->status = status;
  // Every status but 0 stops this drive's walk, including 59, a success that needs a restart.
  // ReportDrive still words 59 as succeeded.
  if (status != QPX_STATUS_SUCCESS) return SECTION_STOPPED;
  pWalk->bUpdated = true;
  return SECTION_UPDATED;
}

// Judges one section in a fixed order: model, current revision, the section's own force mark, same
// revision, then the remaining tests. A section for other models is dropped before the drive's
// revision is read.
SECTION_END WalkSection(RUN_STATE* pRun, DRIVE_WALK* pWalk, const COMMONINFOV2& sSection) {
  PCOMMONINFO pInfo = pRun->pInfo;
  PDRIVE_INFO pDrive = pWalk->pDrive;
  if (!IsModelMatch(pDrive, sSection.strDriveModels)) {
    // Shown once per drive, however many sections are for other models.
    if (!pWalk->bNoMatchShown)
      UpdaterReport(pInfo, DEFAULT_ACT, "CheckForUpdates", "Skipping %s as not a match\n", pDrive->strDriveId);
    pWalk->bNoMatchShown = true;
    return SECTION_PASSED;
  }
  if (!ReadCurrent(pDrive, pInfo, pWalk->strCur)) {
    // A forced section does not depend on the current revision, so a failed read does not hold it
    // back. For other sections the failure ends the run, and the remaining drives are not visited.
    if (sSection.bIsForceUpdate) return Update(pRun, pWalk, sSection);
    char strText[512];
    snprintf(strText, sizeof strText, "Failed to get format of firmware version string for model %s",
             GetDriveModelStringFromEnum(pDrive->eModel));
    EndRun(pRun, pDrive, QPX_STATUS_DRIVE_NOT_VALID, DEFAULT_ACT, strText);
    return SECTION_ENDS_RUN;
  }
  // The section's force mark skips every test after the model match, whereas the user's force
  // option lifts only the same-revision checks.
  if (sSection.bIsForceUpdate) return Update(pRun, pWalk, sSection);
  if (!pInfo->bIsForceSet && IsSameRevision(*pWalk, sSection)) return SECTION_PASSED;
  SECTION_TEST test = FirmwareTypeTest(pRun, pWalk, sSection);
  // Each test runs only while the earlier ones said to go on, so the first objection decides and
  // is the one reported.
  if (test == TEST_GOES_ON) test = FormFactorAndCapacity(pRun, pDrive, sSection);
  if (test == TEST_GOES_ON) test = RevisionConditions(pInfo, *pWalk, sSection);
  if (test == TEST_ENDS_RUN) return SECTION_ENDS_RUN;
  if (test == TEST_PASSES_OVER) return SECTION_PASSED;
  return Update(pRun, pWalk, sSection);
}

// Used for the outcomes 0 and 59 only, as ReportDrive adds no note to a failure. Some rules look
// at the model text of the request, others at the drive's own model and type.
const char* ResultNote(const DRIVE_WALK& walk, PCOMMONINFO pInfo) {
  const char* M = pInfo->strModel;
  const QPX_STATUS s = walk.status;
  PDRIVE_INFO pDrive = walk.pDrive;
  const bool bRebootModel = strcmp(M, "8P70PRO") == 0 || strcmp(M, "8P70ECO") == 0 || strcmp(M, "8P70MAX") == 0;
  const bool bNvmeR7Y3 = pDrive->eDriveType == NVME && IsModelInRanges(pDrive->eModel, {R7, Y3});
  // The first group gets the note for 0 and 59 alike, the NVMe range only for 59, and the last two
  // names only for 0. The word "Reboot" matters: the JSON entry of a plain success keeps its
  // message only if it is found there.
  if (bRebootModel || (bNvmeR7Y3 && s == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) ||
      (s == QPX_STATUS_SUCCESS && (strcmp(M, "8M60PRO") == 0 || strcmp(M, "8M60MAX") == 0)))
    return "\nReboot the system for Firmware update to take effect\n";
  if (s == QPX_STATUS_SUCCESS && pDrive->eDriveType == SAS && pDrive->SASDriveInfo.eRAIDController == ADAPTEC)
    return "\nPower cycle the system for Firmware update to take effect\n";
  return " ";
}

// The JSON entry of some NVMe models carries the revision read after the
// update.
void CarryCurrentRevision(const DRIVE_WALK& walk) {
  PDRIVE_INFO pDrive = walk.pDrive;
  // Without a revision from the slot log the record keeps the one it has.
  if (pDrive->eDriveType != NVME || walk.strCur[0] == '\0') return;
  for (const RevisionOverwriteRow& row : kRevisionOverwrites) {
    // Both the model and the opening of the recorded revision must fit; a record that starts
    // differently is left alone.
    if (!IsModelInRanges(pDrive->eModel, row.models) || !StartsWith(pDrive->strFirmwareRev, row.strPrefix)) continue;
    snprintf(pDrive->strFirmwareRev, sizeof pDrive->strFirmwareRev, "%s", walk.strCur);
    return;
  }
}

// Gives a drive its one result line after its walk, worded from the walk's status and not the
// run's, so another drive's failure does not show here.
void ReportDrive(RUN_STATE* pRun, const DRIVE_WALK& walk) {
  PCOMMONINFO pInfo = pRun->pInfo;
  PDRIVE_INFO pDrive = walk.pDrive;
  const QPX_STATUS s = walk.status;
  const bool bSucceeded = s == QPX_STATUS_SUCCESS || s == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
  char strLine[1024];
  if (s == QPX_STATUS_DRIVE_IS_BUSY)
    snprintf(strLine, sizeof strLine, "%s", kUpdateDriveBusyText);
  else
    snprintf(strLine, sizeof strLine, "Firmware Update on %s %s!%s", pDrive->strDriveId,
             bSucceeded ? "Succeeded" : "Failed", bSucceeded ? ResultNote(walk, pInfo) : " ");
  if (pInfo->eModule == KVR_CLI) {
    PrintErrorMessageCommon(s, pDrive->strDriveId, strLine, pInfo->bIsSuppressSet, pInfo->fpLog);
    if (pInfo->bIsJSONConsoleSet) {
      // Must come before the entry is made, because the entry takes its firmware version from the
      // record changed here.
      CarryCurrentRevision(walk);
      AddUpdateFirmwareResult(pDrive, pDrive->strSerialNumber, s, strLine);
    }
  } else if (pInfo->eModule == KVR_JNI) {
    LogMessage("CheckForUpdates", LOGLEVEL_ERROR, "%s", strLine);
  }
  // The format unit follows a plain success only, not 59, and needs a mount check that answers 0
  // and a TCG state below activated. The result line and JSON entry are already out, so its
  // failure shows in the run's status but not in them.
  if (s == QPX_STATUS_SUCCESS && pInfo->bFormatUnit && CheckIsDriveMounted(pDrive, -1) == 0 &&
      pDrive->eTCGStatus < TCG_STATUS_ACTIVATED)
    Fail(pRun, FormatUnitSASDrive(pDrive, pInfo));
}

// The nothing-to-update outcome.
void ReportNothingToUpdate(RUN_STATE* pRun) {
  PCOMMONINFO pInfo = pRun->pInfo;
  if (pInfo->bIsVerboseSet || pInfo->eModule == KVR_JNI)
    UpdaterReport(pInfo, DEFAULT_ACT, "CheckForUpdates", "\nNo drives needing update discovered!\n");
  else
    UpdaterReport(pInfo, LOG_DISPLAY, "CheckForUpdates",
                  "\nNo drives needing update found. Use Verbose (-v) Sub-option to get detail information.\n");
  // Set directly, since Finish comes here only when no drive had a result and nothing ended the
  // run early.
  pRun->S = QPX_STATUS_NOTHING_TO_UPDATE;
  if (!pInfo->bIsJSONConsoleSet) return;
  char strText[] = "No drives needing update discovered!";
  // With no drive and this status, the JSON verdict stays pass and only the message changes.
  AddUpdateFirmwareResult(nullptr, nullptr, QPX_STATUS_NOTHING_TO_UPDATE, strText);
}

QPX_STATUS Finish(RUN_STATE* pRun) {
  PCOMMONINFO pInfo = pRun->pInfo;
  // Any one of the flags rules the message out. A single unread drive sets bDriveDone, for
  // example, and the run then returns that drive's failure and not 102.
  if (!pRun->bDriveDone && !pRun->bDeclined && !pRun->bEndedByFailure) ReportNothingToUpdate(pRun);
  // Left until the end because every download takes its folder from below this directory. A failed
  // removal is logged and does not alter the status.
  if (pInfo->bIsZipFileSet && RemoveExtractedDirectory(pInfo->strFwdir) != 1)
    LogMessage("CheckForUpdates", LOGLEVEL_ERROR, "Unable to remove the directory %s", pInfo->strFwdir);
  return pRun->S;
}

// Walks one drive through the sections; false when the run ends.
bool WalkDrive(RUN_STATE* pRun, PDRIVE_INFO pDrive, PCOMMONINFOV2 pSections, int nSectionCount) {
  DRIVE_WALK walk;
  walk.pDrive = pDrive;
  // One pass in catalogue order: with sections R2 and R3, a drive at R1 can go to R2 and then be
  // judged for R3 from there. Earlier sections are not tried again.
  for (int i = 0; i < nSectionCount; ++i) {
    const SECTION_END end = WalkSection(pRun, &walk, pSections[i]);
    if (end == SECTION_ENDS_RUN) {
      // A drive already updated still gets its result line.
      if (walk.bUpdated) {
        pRun->bDriveDone = true;
        ReportDrive(pRun, walk);
      }
      return false;
    }
    if (end == SECTION_STOPPED) {
      walk.bStopped = true;
      // Gives up on this drive alone; the function still returns true, so the next drive gets its
      // turn.
      break;
    }
  }
  // A drive that no section fitted gets no result line and leaves bDriveDone as it was, which is
  // how a run can end with nothing to update.
  if (!walk.bUpdated && !walk.bStopped) return true;
  pRun->bDriveDone = true;
  ReportDrive(pRun, walk);
  return true;
}

// Tells whether the package could concern a drive at all, which the caller needs for a row that
// could not be read.
bool IsInAnySection(PDRIVE_INFO pDrive, PCOMMONINFOV2 pSections, int nSectionCount) {
  for (int i = 0; i < nSectionCount; ++i)
    if (IsModelMatch(pDrive, pSections[i].strDriveModels)) return true;
  return false;
}

}  // namespace

QPX_STATUS CheckForUpdates(PALL_DRIVE_INFO pAllQuveraDrives, PCOMMONINFO pClientUpdaterInfo,
                           PCOMMONINFOV2 pSections, int nSectionCount) {
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  const char* M = pInfo->strModel;
  const std::string strPrompt =
      UpdatePromptText(pInfo, "This will update all drives that match the specified update package.\n");
  RUN_STATE run;
  run.pInfo = pInfo;
  // Points into strPrompt, which therefore has to stay alive as long as the run state does.
  run.strPrompt = strPrompt.c_str();
  // A refused model is a refusal, not "nothing to update".
  if (strcmp(M, "K260") == 0) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFirmware Update is not supported for  %s drives.\n", M);
    run.S = QPX_STATUS_COMMAND_NOT_SUPPORTED;
    run.bEndedByFailure = true;
    if (pInfo->bIsJSONConsoleSet) {
      char strText[128];
      snprintf(strText, sizeof strText, "Firmware Update is not supported for %s drives", M);
      AddUpdateFirmwareResult(nullptr, nullptr, run.S, strText);
    }
    // Leaves through Finish so that an extracted package directory is removed here too.
    return Finish(&run);
  }
  // The smaller count bounds the loop, so a request for more drives than the table holds does not
  // index past its filled rows.
  const int nDrives = pInfo->nNumDrives < pAllQuveraDrives->nDriveCount ? pInfo->nNumDrives
                                                                          : pAllQuveraDrives->nDriveCount;
  // With no sections no drive is visited, not even to report an unread one, and the run ends as
  // nothing to update.
  for (int i = 0; i < nDrives && nSectionCount > 0; ++i) {
    PDRIVE_INFO pDrive = &pAllQuveraDrives->aDriveInfo[i];
    // A drive takes part if no model was given, if a drive was named, or if its model fits the one
    // given.
    const bool bRunModel = M[0] == '\0' || pInfo->bIsDriveNameSet || IsModelMatch(pDrive, M);
    // Comes before the model filter below, because a row that was not read may have no known model
    // and would otherwise be dropped without a word.
    const QPX_STATUS unread = ReportUnreadDrive(pAllQuveraDrives, i, pInfo,
                                                bRunModel && IsInAnySection(pDrive, pSections, nSectionCount));
    if (unread != QPX_STATUS_SUCCESS) {
      // Counted as a drive with a result: not updated, for that reason.
      Fail(&run, unread);
      run.bDriveDone = true;
      continue;
    }
    if (!bRunModel) continue;
    // A declined prompt or a failure that ends the run leaves the remaining drives untouched.
    if (!WalkDrive(&run, pDrive, pSections, nSectionCount)) break;
  }
  return Finish(&run);
}
