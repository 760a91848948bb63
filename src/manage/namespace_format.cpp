// Formatting (or listing the supported LBA formats of) one or all
// namespaces, and the resize that shares the format's checks.
//
// The checks before a format run in this order: controller state, mounted
// namespaces, the confirmation, and only then the in-use checks, because
// the in-use check frees the namespace's host path: a refused or declined
// format leaves the host's paths as they were (an in-use refusal gives back
// the paths freed before it).
#include "manage/namespace_command.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/log.h"
#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_format_sanitize.h"
#include "cmdset/nvme_namespace_commands.h"
#include "drive/mount_check.h"
#include "drive/nvme_namespace_paths.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "manage/namespace_common.h"
#include "cli/progress_dots.h"
#include "transport/nvme_admin.h"
#include "transport/nvme_operation_lock.h"

namespace {

constexpr QPX_STATUS kControllerNotSuitable = static_cast<QPX_STATUS>(106);
const char kFormatFailure[] = "Failed to format namespace";
const char kDriverRefused[] = "Format namespace is not supported by this driver!";
const char kNoNamespace[] = "The specified namespace ID does not exist. Could not format namespace!";

// The ids an operation on uiId touches: every valid namespace for 0, else uiId.
std::vector<int> TargetIds(const DRIVE_INFO* pDrive, uint32_t uiId) {
  // A given id is passed on without a lookup, so the result can name a namespace that has no row;
  // finding out is left to the caller.
  if (uiId != 0) return {static_cast<int>(uiId)};
  std::vector<int> ids;
  for (int i = 0; i < NamespaceRows(pDrive); ++i) {
    const NVME_NAMESPACE& ns = pDrive->NVMEDriveInfo.aNamespaces[i];
    if (ns.bisValid) ids.push_back(ns.ucNamespaceID);
  }
  return ids;
}

// Passes only when the query succeeds and answers CONTROLLER_OFFLINE. A failed query refuses the
// operation too, and prints the same line as an online controller.
bool ControllerIsSuitable(PDRIVE_INFO pDrive) {
  VMWARE_CONTROLLER_STATUS eState = CONTROLLER_ONLINE;
  if (GetVMwareControllerStatus(pDrive, eState) == QPX_STATUS_SUCCESS && eState == CONTROLLER_OFFLINE) return true;
  PrintNamespaceText(
      "Cannot perform format operation on device %s because controller is not in a suitable state for this "
      "operation\n",
      pDrive->strDriveId);
  return false;
}

// Sends the same text to the printer and the log, then hands nStatus back so that a check can
// refuse in one return statement. strFormat must take the drive name as %s and then the id as %d,
// in that order.
int RefuseWithText(const char* strFormat, PDRIVE_INFO pDrive, int nId, int nStatus) {
  PrintNamespaceText(strFormat, pDrive->strDriveId, nId);
  LogMessage("FormatNamespace", LOGLEVEL_ERROR, strFormat, pDrive->strDriveId, nId);
  return nStatus;
}

// Stops at the first id whose check fails and returns that check's own status. The caller supplies
// the text because format and resize word the refusal differently.
int CheckMounted(PDRIVE_INFO pDrive, const std::vector<int>& ids, const char* strMounted) {
  for (int nId : ids) {
    const int nStatus = CheckIsDriveMounted(pDrive, nId);
    if (nStatus != QPX_STATUS_SUCCESS) return RefuseWithText(strMounted, pDrive, nId, nStatus);
  }
  return QPX_STATUS_SUCCESS;
}

// Must run after the confirmation, since each successful check may already have taken a path away
// from the host. With ids 1, 2 and 3 and a busy 2, the path of 1 is given back and 3 is not
// examined.
int CheckNotBusy(PDRIVE_INFO pDrive, const std::vector<int>& ids) {
  for (int nId : ids) {
    const int nStatus = CheckIsVMwareNSBusy(pDrive, static_cast<unsigned int>(nId));
    if (nStatus != QPX_STATUS_SUCCESS) {
      ReclaimVMwareNSPaths();  // the namespaces freed before this one
      return RefuseWithText("\nUnable to proceed on drive %s, namespace %d is in use\n", pDrive, nId, nStatus);
    }
  }
  return QPX_STATUS_SUCCESS;
}

// True when the user agrees (or the console is silenced).
bool Confirmed(uint32_t uiId, const char* strAll, const char* strOne) {
  // A silenced run has nobody to ask, so it counts as agreed and neither the warning nor the
  // prompt appears. Otherwise 0 from the prompt means yes.
  if (gbIsSuppressSet) return true;
  PrintNamespaceText("%s", uiId == 0 ? strAll : strOne);
  return AreYouSurePrompt() == 0;
}

void PrintSupportedPairs(const DRIVE_INFO* pDrive, const NVME_IDD_NS_DATA& identify) {
  puts("\nThis device only supports the following LBA/Metadata pairs:\n");
  const int nFormats = std::min<int>(pDrive->NVMEDriveInfo.aNamespaces[0].ucNumLBAFormats, NVME_LBA_FORMAT_COUNT);
  for (int i = 0; i < nFormats; ++i) {
    const NVME_NS_LBA_FORMAT& f = identify.lba_formats[i];
    // The data size is stored as a power of two: 9 prints 512 and 12 prints 4096. Exponents from
    // 31 up would not fit a signed int when shifted, so they print as 0.
    PrintNamespaceText("LBA Data Size: %d,  MetaData Size: %d\n", f.ucLBADataSize < 31 ? 1 << f.ucLBADataSize : 0,
                       f.usMetadataSize);
  }
}

// The index of the first format of nLbaDataSize bytes with nMetaDataSize
// bytes of metadata, or -1.
int MatchingFormat(const NVME_IDD_NS_DATA& identify, uint32_t uiLbaDataSize, uint32_t uiMetaDataSize) {
  for (int i = 0; i < NVME_LBA_FORMAT_COUNT; ++i) {
    const NVME_NS_LBA_FORMAT& f = identify.lba_formats[i];
    // The requested size is in bytes while the format holds an exponent, so a request for 4096
    // with 8 bytes of metadata matches an entry of 12 and 8. The limit of 32 keeps the shifted
    // value within the 32-bit request it is compared with. Both sizes must match, because a drive
    // may offer the same data size with different metadata.
    if (f.ucLBADataSize < 32 && (1ull << f.ucLBADataSize) == uiLbaDataSize && f.usMetadataSize == uiMetaDataSize)
      return i;
  }
  return -1;
}

}  // namespace

// Works in two stages: it first resolves the requested sizes to a format index using Identify
// data, which changes nothing on the drive, and then runs the host checks and sends the format. It
// writes the index, and for id 0 the broadcast id, back into pRecord, so the record does not hold
// the original request afterwards.
QPX_STATUS FormatNamespace(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const char* strName = pDrive->strDriveId;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  if (IsLimitedHostDriver(pDrive)) return FinishNamespaceOperation(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, strName, nullptr, kDriverRefused);
  // A valid first row is required here because the search below ends at the first row that is not
  // valid.
  if (nvme.ucNumNamespaces == 0 || !nvme.aNamespaces[0].bisValid) {
    return FinishNamespaceOperation(QPX_STATUS_INVALID_PARAMETER, strName, nullptr, kNoNamespace);
  }
  // Picks the namespace whose Identify data supplies the format list. Id 0 takes the first row, so
  // one namespace's formats stand for all of them; any other id must match a row, or the command
  // ends as nonexistent.
  const NVME_NAMESPACE* pTaken = nullptr;
  for (int i = 0; i < NamespaceRows(pDrive) && nvme.aNamespaces[i].bisValid; ++i) {
    if (pRecord->nNameSpaceID != 0 && nvme.aNamespaces[i].ucNamespaceID != pRecord->nNameSpaceID) continue;
    pTaken = &nvme.aNamespaces[i];
    break;
  }
  if (!pTaken) return FinishNamespaceOperation(QPX_STATUS_INVALID_PARAMETER, strName, nullptr, kNoNamespace);
  NVME_IDD_NS_DATA identify{};
  int nStatus = NVMEIdentifyNamespace(pDrive, pTaken->ucNamespaceID, reinterpret_cast<unsigned char*>(&identify));
  if (nStatus == QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER) return FinishNamespaceOperation(nStatus, strName, nullptr, kDriverRefused);
  if (nStatus != QPX_STATUS_SUCCESS) return FinishNamespaceOperation(nStatus, strName, nullptr, kFormatFailure);
  // Listing ends here, ahead of the controller, mount and in-use checks, so it works on a
  // namespace that is mounted and asks for no confirmation.
  if (pRecord->bListLBA) {
    PrintSupportedPairs(pDrive, identify);
    return FinishNamespaceOperation(QPX_STATUS_SUCCESS, strName, "Successfully listed supported namespace formats", nullptr);
  }
  const int nFormat = MatchingFormat(identify, pRecord->nLbaDataSize, pRecord->nMetaDataSize);
  // An unsupported pair is answered with the list of pairs, so the user can choose another without
  // a second command.
  if (nFormat < 0) {
    PrintSupportedPairs(pDrive, identify);
    return FinishNamespaceOperation(QPX_STATUS_INVALID_PARAMETER, strName, nullptr, kFormatFailure);
  }
  pRecord->lbaFormat = static_cast<uint32_t>(nFormat);
  if (!ControllerIsSuitable(pDrive)) return FinishNamespaceOperation(kControllerNotSuitable, strName, nullptr, kFormatFailure);
  // The ids must be collected while 0 still stands for all namespaces. After the change to
  // NVME_ALL_NAMESPACES below, TargetIds would return that one value instead of the valid rows,
  // and the mount and in-use checks would not see the real ids.
  const std::vector<int> ids = TargetIds(pDrive, pRecord->nNameSpaceID);
  nStatus = CheckMounted(pDrive, ids, "\nUnable to proceed on drive %s, namespace %d is mounted");
  if (nStatus != QPX_STATUS_SUCCESS) return FinishNamespaceOperation(nStatus, strName, nullptr, kFormatFailure);
  if (!Confirmed(pRecord->nNameSpaceID, "Formatting the namespaces will erase all data stored on the namespaces.\n",
                 "Formatting the namespace will erase all data stored on that namespace.\n")) {
    return FinishNamespaceOperation(QPX_STATUS_ABORTED_BY_USER, strName, nullptr, kFormatFailure);
  }
  nStatus = CheckNotBusy(pDrive, ids);
  if (nStatus != QPX_STATUS_SUCCESS) return FinishNamespaceOperation(nStatus, strName, nullptr, kFormatFailure);
  PrintNamespaceText("%s", pRecord->nNameSpaceID == 0 ? "Formatting all the namespaces will take a while to complete.\n"
                                                       : "Formatting the namespace may take a while to complete.\n");
  ProgressDots dots;
  // The command line's 0 becomes the broadcast id, with which one format command covers all
  // namespaces.
  if (pRecord->nNameSpaceID == 0) pRecord->nNameSpaceID = NVME_ALL_NAMESPACES;
  nStatus = QPXFormatNVM(pDrive, pRecord->nNameSpaceID, pRecord->nSecEraseSetting, pRecord->bProtectionInfoLoc,
                         pRecord->nProtectionInfo, pRecord->bMetaDataSettings, pRecord->lbaFormat);
  // The dots end before the status block is printed, so the two do not mix in the output.
  dots.Stop();
  if (nStatus == QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER) return FinishNamespaceOperation(nStatus, strName, nullptr, kDriverRefused);
  return FinishNamespaceOperation(nStatus, strName, "Successfully formatted namespace. Please reboot or restart driver.",
                                  kFormatFailure);
}

// Shares the controller, mount, confirmation and in-use steps with FormatNamespace, in the same
// order. Unlike the format it sends no Identify command and derives no index from the sizes: it
// takes lbaFormat from pRecord as it stands.
QPX_STATUS ResizeNamespace(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const char* strName = pDrive->strDriveId;
  const char kResizeFailure[] = "Failed to resize namespace";
  if (!ControllerIsSuitable(pDrive)) return FinishNamespaceOperation(kControllerNotSuitable, strName, nullptr, kResizeFailure);
  const std::vector<int> ids = TargetIds(pDrive, pRecord->nNameSpaceID);
  int nStatus = CheckMounted(pDrive, ids, "\nUnable to proceed on drive %s, namespace %d is mounted or does not exist\n");
  if (nStatus != QPX_STATUS_SUCCESS) return FinishNamespaceOperation(nStatus, strName, nullptr, kResizeFailure);
  if (!Confirmed(pRecord->nNameSpaceID, "Resizing the namespaces will erase all data stored on the namespaces.\n",
                 "Resizing the namespace will erase all data stored on that namespace.\n")) {
    return FinishNamespaceOperation(QPX_STATUS_ABORTED_BY_USER, strName, nullptr, kResizeFailure);
  }
  nStatus = CheckNotBusy(pDrive, ids);
  if (nStatus != QPX_STATUS_SUCCESS) return FinishNamespaceOperation(nStatus, strName, nullptr, kResizeFailure);
  if (pRecord->nNameSpaceID == 0) pRecord->nNameSpaceID = NVME_ALL_NAMESPACES;
  // Taken only after the prompt, so the lock is not held while waiting for an answer. The object
  // lives until the function returns and so spans the resize command.
  NVME_OPERATION_LOCK lock(pDrive);
  if (lock.Status() != QPX_STATUS_SUCCESS)
    return FinishNamespaceOperation(lock.Status(), strName, nullptr, kResizeFailure);
  const uint32_t uiId = pRecord->nNameSpaceID;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  for (int i = 0; i < NamespaceRows(pDrive); ++i) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[i];
    if (!ns.bisValid || (uiId != NVME_ALL_NAMESPACES && ns.ucNamespaceID != uiId)) continue;
    if (pRecord->nSecEraseSetting > 1 || pRecord->nProtectionInfo > 3 || pRecord->lbaFormat >= ns.ucNumLBAFormats)
      continue;
    // Packs the settings as Dword 10 of an NVMe format: format index from bit 0, metadata setting
    // at bit 4, protection type from bit 5, its location at bit 8 and secure erase from bit 9.
    // Format 2 with protection type 1 and erase setting 1 gives 2 + 32 + 512 = 546, or 0x222.
    const uint32_t uiDword10 = pRecord->nProtectionInfo * 32 | pRecord->nSecEraseSetting * 512 |
                               (pRecord->bProtectionInfoLoc ? 256u : 0u) | (pRecord->bMetaDataSettings ? 16u : 0u) |
                               pRecord->lbaFormat;
    // Carries uiId and not the row's own id, so a request for all namespaces goes out once with
    // the broadcast id. The row serves to check the parameters, and the loop ends after this one
    // command whatever its status.
    nStatus = NVMEResizeTOSK(pDrive, uiId, uiDword10, pRecord->ullNameSpaceSize);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "\nResize failed for drive %s namespace %d", strName, static_cast<int>(uiId));
    }
    break;
  }
  return FinishNamespaceOperation(nStatus, strName, "Successfully resized namespace", kResizeFailure);
}
