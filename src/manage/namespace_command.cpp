// The namespace command's choice of operation, the namespace listing,
// creation (also of SLC namespaces) and deletion.
#include "manage/namespace_command.h"

#include <algorithm>
#include <cstdio>

#include "base/log.h"
#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_namespace_commands.h"
#include "drive/nvme_namespace_flows.h"
#include "drive/nvme_namespace_paths.h"
#include "drive/nvme_namespace_records.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "manage/namespace_common.h"
#include "cli/progress_dots.h"
#include "manage/zoned_namespace_command.h"
#include "record/drive_info.h"
#include "transport/nvme_operation_lock.h"

namespace {

const char kCreateSuccess[] =
    "Successfully created namespace. Please reboot or restart driver for new namespace to become available.";
const char kCreateFailure[] = "Failed to create namespace.";
const char kDeleteFailure[] = "Failed to delete namespace.";

// Tests the controller identify data held in the record, so no command is sent. It decides whether
// the format list is printed and whether CreateNamespace checks the format index.
bool HasNamespaceManagement(const DRIVE_INFO* pDrive) {
  return (pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.usOACS & NVME_OACS_NS_MANAGEMENT) != 0;
}

// The mask keeps the index inside the four texts: 1 gives "Better", and so would 5.
const char* PerformanceText(unsigned int uiBits) {
  static const char* const kTexts[] = {"Best", "Better", "Good", "Degraded"};
  return kTexts[uiBits & 3];
}

// Lists one drive's namespaces; false when some of them are not shown.
bool ListDrive(PDRIVE_INFO pDrive) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  int nValid = 0;
  // Rows can be unused, so the count takes only those marked valid, and the loop below skips the
  // same ones.
  for (int i = 0; i < NamespaceRows(pDrive); ++i) nValid += nvme.aNamespaces[i].bisValid ? 1 : 0;
  PrintNamespaceText("\n%-22s : %s\n%-22s : %d\n%-22s : %llu bytes\n%-22s : %llu bytes\n%-22s : %llu bytes\n",
                     "Device Name", pDrive->strDriveId, "Namespace Count", nValid, "Total Space",
                     static_cast<unsigned long long>(pDrive->ullTotalCapacity), "Available Space",
                     static_cast<unsigned long long>(nvme.ullUnAllocatedSpace), "Largest Media Fragment",
                     static_cast<unsigned long long>(nvme.ullLargestMediaFragment));
  for (int i = 0; i < NamespaceRows(pDrive); ++i) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[i];
    if (!ns.bisValid) continue;
    // The record keeps sizes in blocks, and this factor turns them into bytes: 1000 blocks of 512
    // print as 512000.
    const unsigned long long ullBlock = ns.usLBADataSize;
    PrintNamespaceText("\n%-22s : %d\n%-22s : 0x%016llX\n%-22s : %s\n", "Namespace ID", ns.ucNamespaceID,
                       "Namespace EUI", static_cast<unsigned long long>(ns.ullEUI), "OS Device", ns.strOSDevice);
    PrintNamespaceText("%-22s : %llu bytes\n%-22s : %llu bytes\n%-22s : %llu bytes\n", "Total Size",
                       ns.ullTotalSize * ullBlock, "Max Capacity", ns.ullMaxCapacity * ullBlock, "Total Allocated",
                       ns.ullAllocatedSize * ullBlock);
    PrintNamespaceText("%-22s : %u bytes\n%-22s : %u bytes\n", "LBA Data Size", ns.usLBADataSize, "Metadata Size",
                       ns.usMetaDataSize);
  }
  // Undescribed namespaces do not stop the listing. The note is printed and the result goes up, so
  // that ListNamespaces can end with a status other than success.
  const bool bAllShown = !HasUndescribedNamespaces(pDrive);
  if (!bAllShown) {
    PrintNamespaceText("\nNot every namespace of %s is shown: the drive has namespaces whose ID is above 255 or "
                       "whose identify data could not be read\n",
                       pDrive->strDriveId);
  }
  if (!HasNamespaceManagement(pDrive)) return bAllShown;
  PrintNamespaceText("\nSupported LBA Format List:\nIndex    -    LBA Format\n-----         ----------\n");
  // The formats come from the first namespace row and stand for the whole drive. Without a
  // namespace only the heading is printed.
  if (nvme.ucNumNamespaces == 0) return bAllShown;
  const NVME_NAMESPACE& first = nvme.aNamespaces[0];
  // The drive reports the number of formats itself; the limit keeps the index inside lba_formats.
  for (int i = 0; i < std::min<int>(first.ucNumLBAFormats, NVME_LBA_FORMAT_COUNT); ++i) {
    const NVME_NS_LBA_FORMAT& f = first.lba_formats[i];
    // The data size is a power of two: 9 prints 512 and 12 prints 4096. From 31 on the shift would
    // not fit an int, so 0 is printed instead.
    PrintNamespaceText("    %d    -    LBA Data Size: %d,  MetaData Size: %d,  Relative Performance: %s\n", i,
                       f.ucLBADataSize < 31 ? 1 << f.ucLBADataSize : 0, f.usMetadataSize,
                       PerformanceText(f.ucRelativePerformance));
  }
  return bAllShown;
}

}  // namespace

QPX_STATUS ListNamespaces(PCOMMONVARIABLES pRecord) {
  bool bAllShown = true;
  if (pRecord->bIsDriveNameSet) {
    // A named drive that is not NVMe has nothing to list and still ends as success.
    if (gpQuveraDrive->eDriveType == NVME) bAllShown = ListDrive(gpQuveraDrive);
  } else {
    // Bounded by both the run's count and the table's. Without a table the bound is at most 0 and
    // no row is read.
    const int nRows = std::min(pRecord->nDriveIndex, gpAllQuveraDrives ? gpAllQuveraDrives->nDriveCount : 0);
    for (int i = 0; i < nRows; ++i) {
      PDRIVE_INFO pDrive = &gpAllQuveraDrives->aDriveInfo[i];
      // ListDrive runs for every NVMe row, even after an incomplete one; a single incomplete drive
      // makes the whole listing incomplete.
      if (pDrive->eDriveType == NVME && !ListDrive(pDrive)) bAllShown = false;
    }
  }
  // The records hold not every namespace: the listing is incomplete.
  return FinishNamespaceOperation(bAllShown ? QPX_STATUS_SUCCESS : QPX_STATUS_INSUFFICIENT_BUFFER,
                                  pRecord->bIsDriveNameSet ? gpQuveraDrive->strDriveId : nullptr,
                                  "Successfully listed namespace details", "Listing the namespace details failed");
}

QPX_STATUS CreateNamespace(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  const int nFormats = nvme.ucNumNamespaces > 0 ? nvme.aNamespaces[0].ucNumLBAFormats : 0;
  // Formats count from 0, so with 5 formats index 4 is the last one accepted. The signed 64-bit
  // cast keeps the comparison signed, as nFormats - 1 can be -1.
  if (HasNamespaceManagement(pDrive) && static_cast<long long>(pRecord->nFLBAS) > nFormats - 1) {
    puts("LBA Format specified is not supported. Please use -N -l to list Supported LBA Formats.");
    return FinishNamespaceOperation(QPX_STATUS_NVME_ERROR_INVALID_FIELD, pDrive->strDriveId, nullptr, kCreateFailure);
  }
  const int nStatus = CreateNVMeNamespace(pDrive, pRecord->bSLCMode, pRecord->ullNameSpaceSize,
                                          static_cast<int>(pRecord->nFLBAS));
  return FinishNamespaceOperation(nStatus, pDrive->strDriveId, kCreateSuccess, kCreateFailure);
}

QPX_STATUS CreateSLCNamespace(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // The model and driver refusals stand before the validation. They can return directly because no
  // host path has been freed yet.
  if (pDrive->eDriveType != NVME || pDrive->eModel != P1U70IT) {
    return FinishNamespaceOperation(QPX_STATUS_COMMAND_NOT_SUPPORTED, pDrive->strDriveId, nullptr,
                  "This command is not supported by the drive!");
  }
  if (IsLimitedHostDriver(pDrive)) {
    return FinishNamespaceOperation(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, pDrive->strDriveId, nullptr,
                  "\nCreate namespace operation is not supported by this driver!\n");
  }
  // The checks free the namespaces' host paths: a refusal gives them back.
  int nStatus = ValidateCreateSLCNamespace(pDrive, pRecord->nPercentage);
  if (nStatus != QPX_STATUS_SUCCESS) {
    ReclaimVMwareNSPaths();
    return FinishNamespaceOperation(nStatus, pDrive->strDriveId, nullptr, kCreateFailure);
  }
  // Only -r skips this question; bSkipPrompt, which DeleteNamespace honours, is not consulted
  // here.
  if (!gbIsSuppressSet) {
    PrintNamespaceText("Creating SLC namespaces will erase all data stored on the namespaces.\n");
    if (AreYouSurePrompt() != 0) {
      ReclaimVMwareNSPaths();
      return FinishNamespaceOperation(QPX_STATUS_ABORTED_BY_USER, pDrive->strDriveId, nullptr, kCreateFailure);
    }
  }
  // Started after the prompt and stopped before the result is printed, so the dots do not run into
  // either text.
  ProgressDots dots;
  // The last argument is the inverse of the option: bSLCWOLock set passes false.
  nStatus = CreateNVMESLCNamespace(pDrive, static_cast<short>(pRecord->nPercentage), !pRecord->bSLCWOLock);
  dots.Stop();
  return FinishNamespaceOperation(nStatus, pDrive->strDriveId, kCreateSuccess, kCreateFailure);
}

QPX_STATUS DeleteNamespace(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // Held unsigned so that 0xFFFFFFFF compares equal to NVME_ALL_NAMESPACES.
  const uint32_t uiId = pRecord->nNameSpaceID;
  unsigned long long ullEUI = 0;
  // The checks free the namespaces' host paths: a refusal gives them back.
  int nStatus = ValidateDeleteNamespace(pDrive, static_cast<int>(uiId), &ullEUI);
  if (nStatus != QPX_STATUS_SUCCESS) {
    ReclaimVMwareNSPaths();
    return FinishNamespaceOperation(nStatus, pDrive->strDriveId, nullptr, kDeleteFailure);
  }
  if (!gbIsSuppressSet && !pRecord->bSkipPrompt) {
    if (uiId == NVME_ALL_NAMESPACES) {
      PrintNamespaceText("Deleting all namespaces(0xFFFFFFFF) will erase all the data stored on these namespaces.\n");
    } else {
      PrintNamespaceText("Deleting namespace %d (EUI 0x%016llX) will erase all of the data\nstored on that namespace.\n",
                         static_cast<int>(uiId), ullEUI);
    }
    if (AreYouSurePrompt() != 0) {
      ReclaimVMwareNSPaths();
      return FinishNamespaceOperation(QPX_STATUS_ABORTED_BY_USER, pDrive->strDriveId, nullptr, kDeleteFailure);
    }
  }
  // Taken after the prompt, so a user who is slow to answer does not hold it. The object stays in
  // scope until the function returns and so spans both the detaches and the delete.
  NVME_OPERATION_LOCK lock(pDrive);
  if (lock.Status() != QPX_STATUS_SUCCESS) {
    ReclaimVMwareNSPaths();
    return FinishNamespaceOperation(lock.Status(), pDrive->strDriveId, nullptr, kDeleteFailure);
  }
  PrintNamespaceText("Deleting namespace will take a while to complete\n");
  ProgressDots dots;
  // Counts the detaches that took, so that a failed delete can tell the user what state the drive
  // was left in.
  int nDetached = 0;
  // For all namespaces a failed detach is only logged and the loop goes on. The delete is sent
  // once, with the all-namespaces ID, and its status alone decides the result.
  if (uiId == NVME_ALL_NAMESPACES) {
    const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
    for (int i = 0; i < NamespaceRows(pDrive); ++i) {
      if (!nvme.aNamespaces[i].bisValid) continue;
      const int nDetach = NVMENamespaceAttach(pDrive, nvme.aNamespaces[i].ucNamespaceID, false);
      if (nDetach != QPX_STATUS_SUCCESS) {
        LogMessage(__func__, LOGLEVEL_ERROR, "%s: Namespace detach failed with status %d\n", pDrive->strDriveId,
                   nDetach);
      } else {
        ++nDetached;
      }
    }
    nStatus = NVMEDeleteNamespace(pDrive, uiId);
  } else {
    // A single namespace is deleted only after its detach succeeded; otherwise the detach status
    // is the one reported and no detach message appears.
    nStatus = NVMENamespaceAttach(pDrive, uiId, false);
    if (nStatus == QPX_STATUS_SUCCESS) {
      ++nDetached;
      nStatus = NVMEDeleteNamespace(pDrive, uiId);
    }
  }
  dots.Stop();
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s: Namespace delete failed with status %d\n", pDrive->strDriveId, nStatus);
    // The detach took: the drive is left with the namespaces detached.
    if (nDetached > 0 && uiId == NVME_ALL_NAMESPACES)
      PrintNamespaceText("\nThe namespaces were detached but not deleted.\n");
    else if (nDetached > 0)
      PrintNamespaceText("\nNamespace %u was detached but not deleted.\n", uiId);
  }
  return FinishNamespaceOperation(nStatus, pDrive->strDriveId, "Successfully deleted namespace. Please reboot or restart driver.",
                kDeleteFailure);
}

// The zoned flag wins over eNSFlag: with it set, no case below is looked at.
QPX_STATUS DisplayManageNameSpaceOption(PCOMMONVARIABLES pRecord) {
  if (pRecord->bIsZNSFlagSet) return DisplayZonedNamespaceOption(pRecord);
  switch (pRecord->eNSFlag) {
    case LIST_NAMESPACE: return ListNamespaces(pRecord);
    // bSLCNS picks the SLC variant, which has its own model check, percentage and prompt.
    case CREATE_NAMESPACE: return pRecord->bSLCNS ? CreateSLCNamespace(pRecord) : CreateNamespace(pRecord);
    case FORMAT_NAMESPACE: return pRecord->bResize ? ResizeNamespace(pRecord) : FormatNamespace(pRecord);
    case DELETE_NAMESPACE: return DeleteNamespace(pRecord);
    case SELFTEST_NAMESPACE: return RunNVMESelfTest(pRecord);
    // bSLCNS without a listed operation also creates SLC namespaces; without it nothing is done
    // and success is returned.
    default: return pRecord->bSLCNS ? CreateSLCNamespace(pRecord) : QPX_STATUS_SUCCESS;
  }
}
