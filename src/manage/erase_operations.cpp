/*
 * Carries out the operations that erase or revert a drive, from the checks beforehand to the
 * result text. FormatDrive is the main path: it checks that the drive is free, announces the work,
 * takes the operation lock, lets ORBXFormatDrive choose the API call by drive type, and on NVMe
 * waits for a sanitize to end. Secure erase and PSID revert run their one API call directly and
 * word their results by status. Dataset deallocation shares the namespace checks with FormatDrive
 * but leaves the result to its caller. Order matters throughout: the checks must pass before a
 * command is sent, since the erased data can't be brought back.
 */
#include "manage/erase_operations.h"

#include <cstdio>

#include "base/log.h"
#include "base/printer.h"
#include "drive/mount_check.h"
#include "drive/nvme_namespace_paths.h"
#include "drive/qpx_api.h"
#include "drive/sata_sas_discovery.h"
#include "manage/command_statuses.h"
#include "manage/drive_line.h"
#include "manage/erase_messages.h"
#include "manage/nvme_sanitize_wait.h"
#include "cli/progress_dots.h"
#include "platform/platform.h"
#include "transport/nvme_operation_lock.h"

namespace {

// Size of the local text buffers; snprintf cuts longer text at 511 characters plus the terminator.
constexpr size_t kLineSize = 512;

// Reads strDriveId without a test, so pDrive must not be null, unlike in DisplayMessage.
void PrintBlock(QPX_STATUS eStatus, PDRIVE_INFO pDrive, const char* strText) {
  PrintErrorMessageCommon(eStatus, pDrive->strDriveId, strText, gbIsSuppressSet, gfp);
}

bool IsMegaRaidMember(const DRIVE_INFO* pDrive) { return pDrive->sAvagoRaidInfo.bIsMegaRAID; }

// The two refusals which, on a MegaRAID member, are answered by naming the logical device instead
// of the single drive.
bool IsMountedOrBoot(QPX_STATUS eStatus) {
  return eStatus == QPX_STATUS_BOOT_DEVICE_REFUSED || eStatus == QPX_STATUS_DRIVE_IS_MOUNTED;
}

void PrintLogicalDeviceLine(const DRIVE_INFO* pDrive) {
  PrintDriveLine("Drive is part of a logical device whose Device is %s, please unmount the RAID volume\n",
                 pDrive->sAvagoRaidInfo.strLDOSDev);
}

// The host and the usable namespaces of an NVMe drive.
bool IsCheckedNamespace(const NVME_NAMESPACE& ns) { return ns.bisValid && ns.strOSDevice[0] != '\0'; }

// Folds two outcomes into one status: a failed query keeps its own status, and a boot drive
// becomes QPX_STATUS_BOOT_DEVICE_REFUSED. The caller goes on only on success, so a drive whose
// boot state can't be determined is not erased.
QPX_STATUS BootDriveCheck(PDRIVE_INFO pDrive) {
  bool bIsBoot = false;
  QPX_STATUS eStatus = IsBootDrive(pDrive, -1, &bIsBoot);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to determine if drive %s is the boot drive!", pDrive->strDriveId);
  } else if (bIsBoot) {
    eStatus = QPX_STATUS_BOOT_DEVICE_REFUSED;
  }
  // A MegaRAID member that is mounted or the boot drive gets no line here, because FormatDrive
  // prints the logical device line for that same case and the user would otherwise see two.
  if (eStatus != QPX_STATUS_SUCCESS && !(IsMegaRaidMember(pDrive) && IsMountedOrBoot(eStatus))) {
    PrintDriveLine("\nUnable to proceed on drive %s", pDrive->strDriveId);
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is in mounted state!\n", pDrive->strDriveId);
  }
  return eStatus;
}

// The options for which FormatDrive runs the boot check on SATA and SAS drives. An option that
// changes the drive's data has to be listed here, or it would skip that check.
bool SendsDriveErase(FORMATOPTIONS eOption) {
  return eOption == SSD_LL_FORMAT || eOption == SSD_SANITIZE_BLOCKERASE || eOption == SSD_CRYPTO_SCRAMBLE ||
         eOption == SSD_ERASE_NOR_SECTOR || eOption == SSD_OVERWRITE;
}

// Must match the cases in which ORBXFormatDrive calls QPXSanitizeNVME: an option left out here
// would be reported as finished without waiting for the sanitize to end.
bool IsNvmeSanitize(FORMATOPTIONS eOption) {
  return eOption == SSD_SANITIZE_BLOCKERASE || eOption == SSD_CRYPTO_SCRAMBLE || eOption == SSD_OVERWRITE;
}

// Gives null for an option that has no announcement.
const char* ProgressText(FORMATOPTIONS eOption) {
  switch (eOption) {
    case SSD_SANITIZE_BLOCKERASE:
      return "\nSanitizing in progress. This process may take several minutes or up to an hour, depending on how "
             "much data is stored on the drive. Do not turn off your computer until the sanitization process is "
             "complete\n";
    case SSD_CRYPTO_SCRAMBLE: return "\nCrypto scramble is in progress. This process will take a few moments.\n";
    case SSD_OVERWRITE: return "Sanitize Overwrite operation will a take a long time, please wait\n";
    case SSD_LL_FORMAT: return "\nLow Level Format will take a few minutes to complete. Please wait\n";
    case SSD_ERASE_ALL_LOG_DATA: return "Erase All Log Data will take a few minutes to complete. Please wait\n";
    case SSD_CLEAR_ERROR_LOG: return "Clear Error Log will take a few minutes to complete. Please wait\n";
    case SSD_ERASE_NOR_SECTOR: return "\nNOR Erase is in progress. This process will take a few moments.\n";
    default: return nullptr;
  }
}

// The pause after a security operation (250 microseconds; the seam sleeps
// whole milliseconds).
void PauseAfterSecurityCommand() { PlatformSleepMs(1); }

}  // namespace

// Both passes skip the same namespaces and stop at the first one that fails, so at most one
// refusal is printed per call.
QPX_STATUS CheckNamespacesFree(PDRIVE_INFO pDrive) {
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The count comes from the drive's record, so it is capped at MAX_NVME_NAMESPACES to keep both
  // loops within the namespace table.
  const unsigned int uiCount = nvme.ucNumNamespaces < MAX_NVME_NAMESPACES ? nvme.ucNumNamespaces : MAX_NVME_NAMESPACES;
  char strLine[kLineSize];
  for (unsigned int i = 0; i < uiCount; ++i) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[i];
    if (!IsCheckedNamespace(ns)) continue;
    const QPX_STATUS eStatus = CheckIsDriveMounted(pDrive, ns.ucNamespaceID);
    if (eStatus == QPX_STATUS_SUCCESS) continue;
    snprintf(strLine, sizeof strLine, "\nUnable to proceed on drive %s, namespace %d is mounted", pDrive->strDriveId,
             ns.ucNamespaceID);
    DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
    LogMessage(__func__, LOGLEVEL_ERROR, "Namespace %d on %s is still in mounted state!\n", ns.ucNamespaceID,
               pDrive->strDriveId);
    return eStatus;
  }
  for (unsigned int i = 0; i < uiCount; ++i) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[i];
    if (!IsCheckedNamespace(ns)) continue;
    const QPX_STATUS eStatus = CheckIsVMwareNSBusy(pDrive, ns.ucNamespaceID);
    if (eStatus == QPX_STATUS_SUCCESS) continue;
    snprintf(strLine, sizeof strLine, "\nUnable to proceed on drive %s, namespace %d is in use\n", pDrive->strDriveId,
             ns.ucNamespaceID);
    DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
    LogMessage(__func__, LOGLEVEL_ERROR, "%s", strLine);
    return eStatus;
  }
  return QPX_STATUS_SUCCESS;
}

// Makes no mount or boot check of its own; such refusals arrive as the status of QPXSecureErase
// and are worded in the switch. The status is returned unchanged.
QPX_STATUS PerformSecureErase(char* strPassword, PDRIVE_INFO pDrive) {
  DisplayResultCommon("Secure Erase will take a few minutes to complete. Please wait\n", gbIsSuppressSet, gfp);
  const QPX_STATUS eStatus = RunWithProgressDots([&] { return QPXSecureErase(pDrive, strPassword); });
  PauseAfterSecurityCommand();
  switch (eStatus) {
    case QPX_STATUS_SUCCESS: {
      // SATA drives on a RAID controller, whether MegaRAID members or with eRAIDController other
      // than NONE, get the text that asks for a reboot. The type test comes first so that the SATA
      // fields are read only for SATA drives.
      const bool bBehindRaid = pDrive->eDriveType == SATA &&
                               (IsMegaRaidMember(pDrive) || pDrive->SataDriveInfo.eRAIDController != NONE);
      PrintBlock(eStatus, pDrive,
                 bBehindRaid ? "Secure Erase operation completed successfully. Please reboot the system."
                             : "Secure Erase operation completed successfully.");
      break;
    }
    case QPX_STATUS_DRIVE_IN_STORAGE_POOL:
      PrintBlock(eStatus, pDrive,
                 "\nSecure Erase is not allowed for drives that are part of a Storage Pool.\nThese drives are "
                 "controlled by Storage Spaces and Secure Erase of the drive\ncan result in undesirable behavior. "
                 "Please remove the drive from the storage\npool before proceeding with a Secure Erase.\n");
      break;
    case QPX_STATUS_SECURITY_FROZEN:
      PrintBlock(eStatus, pDrive, "Drive is in frozen state, Security commands cannot be issued");
      break;
    default:
      // For a RAID member it is the logical volume that has to be unmounted, so the line names
      // that device; other failures name the drive. The status block follows in both cases.
      if (IsMegaRaidMember(pDrive) && IsMountedOrBoot(eStatus)) {
        PrintLogicalDeviceLine(pDrive);
      } else {
        PrintDriveLine("Unable to perform secure erase on drive %s", pDrive->strDriveId);
      }
      PrintBlock(eStatus, pDrive, "Secure Erase operation failed");
  }
  return eStatus;
}

QPX_STATUS PerformPSIDRevert(PDRIVE_INFO pDrive, char* strPSID) {
  // Tested before the progress text, so a locked drive is refused without any command being sent.
  if (pDrive->eDriveStatus == DRIVE_STATUS_IN_SECURITY_LOCK) {
    PrintBlock(QPX_STATUS_COMMAND_NOT_SUPPORTED, pDrive,
               "Attention! Drive in security lock state.PSID Revert operation failed");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  DisplayResultCommon("PSID Revert will take a few seconds to complete.\n", gbIsSuppressSet, gfp);
  const QPX_STATUS eStatus = RunWithProgressDots([&] { return QPXPSIDRevert(pDrive, strPSID); });
  PauseAfterSecurityCommand();
  // This extra line comes ahead of the status text of the switch below, which still runs for the
  // same status.
  if (IsMountedOrBoot(eStatus)) {
    if (IsMegaRaidMember(pDrive)) {
      PrintLogicalDeviceLine(pDrive);
    } else {
      PrintDriveLine("\n%s", "PSID Revert operation failed");
    }
  }
  switch (eStatus) {
    case QPX_STATUS_SUCCESS:
      PrintBlock(eStatus, pDrive, "PSID Revert completed successfully");
      break;
    case QPX_STATUS_DRIVE_IS_MOUNTED: {
      char strBlock[kLineSize];
      // The block is laid out by hand: %-12s pads both labels to 12 characters, so CMD_STATUS (10)
      // gets two extra blanks, STATUS_CODE (11) gets one, and the colons line up.
      snprintf(strBlock, sizeof strBlock, "\n%-12s : %s \n%-12s : %d \n", "CMD_STATUS",
               "Drive is in mounted state!. Please unmount the drive and try again.", "STATUS_CODE",
               static_cast<int>(QPX_STATUS_DRIVE_IS_MOUNTED));
      DisplayResultCommon(strBlock, gbIsSuppressSet, gfp);
      break;
    }
    case QPX_STATUS_COMMAND_NOT_SUPPORTED:
      PrintBlock(eStatus, pDrive, "Encryption operations are not supported in this drive. PSID Revert operation failed");
      break;
    default:
      PrintBlock(eStatus, pDrive, "PSID Revert operation failed");
  }
  return eStatus;
}

// Sends one command chosen by option and drive type. It does no checks and doesn't wait for an
// NVMe sanitize to end; both are the work of FormatDrive. The two unsupported combinations return
// early without a line of their own.
QPX_STATUS ORBXFormatDrive(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  const DRIVE_TYPE eType = pDrive->eDriveType;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  const char* strFailure = nullptr;
  switch (pRecord->eFormatFlag) {
    case SSD_SANITIZE_BLOCKERASE:
      strFailure = "Unable to perform sanitize block erase on drive %s";
      // The zeros and false stand where the overwrite case passes its count, inversion and
      // pattern, which a block erase doesn't use. Drives other than NVMe, SAS included, take the
      // other call.
      eStatus = eType == NVME ? QPXSanitizeNVME(pDrive, 0, false, 0, NVME_SANITIZE_BLOCKERASE)
                              : QPXSanitizeBlockErase(pDrive);
      break;
    case SSD_CRYPTO_SCRAMBLE:
      if (eType == SATA) {
        strFailure = "Unable to perform crypto scramble on drive %s\n";
        eStatus = QPXCryptoScramble(pDrive);
      } else if (eType == NVME) {
        strFailure = "Unable to perform crypto scramble on drive %s";
        eStatus = QPXSanitizeNVME(pDrive, 0, false, 0, NVME_CRYPTO_SCRAMBLE);
      } else {
        return QPX_STATUS_COMMAND_NOT_SUPPORTED;
      }
      break;
    case SSD_OVERWRITE: {
      if (eType != NVME) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
      strFailure = "Unable to perform overwrite erase on drive %s";
      // Without a count from the user one pass is made. A given count keeps only its low 16 bits,
      // so 65539 would go on as 3.
      const unsigned short usPasses =
          pRecord->bIsOverWriteCountSet ? static_cast<unsigned short>(pRecord->nOverWriteCount & 0xFFFF) : 1;
      eStatus = QPXSanitizeNVME(pDrive, usPasses, pRecord->bIsOverWriteInvertionSet, pRecord->nOverWritePattern,
                                NVME_OVERWRITE);
      break;
    }
    default:
      return QPX_STATUS_SUCCESS;
  }
  // Each case that gets this far has set strFailure before its API call, so the format string is
  // not null here. A new case must do the same.
  if (eStatus != QPX_STATUS_SUCCESS) PrintDriveLine(strFailure, pDrive->strDriveId);
  return eStatus;
}

// Check failures and erase failures share the exit at the end, so each refusal also gets the
// operation's failure text and block.
QPX_STATUS FormatDrive(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  const FORMATOPTIONS eOption = pRecord->eFormatFlag;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  // Clearing the error log leaves the namespaces' data alone, so it is the one option that NVMe
  // drives run without the namespace checks.
  if (pDrive->eDriveType == NVME && eOption != SSD_CLEAR_ERROR_LOG) {
    eStatus = CheckNamespacesFree(pDrive);
  } else if ((pDrive->eDriveType == SATA || pDrive->eDriveType == SAS) && SendsDriveErase(eOption) &&
             pDrive->eDriveStatus != DRIVE_STATUS_IN_SECURITY_LOCK) {
    // Reached only for options that erase the drive, and not for a drive in security lock, which
    // goes on without the boot check.
    eStatus = BootDriveCheck(pDrive);
  }
  if (eStatus == QPX_STATUS_SUCCESS) {
    DisplayResultCommon(ProgressText(eOption), gbIsSuppressSet, gfp);
    eStatus = RunWithProgressDots([&] {
      // An NVMe erase holds the drive from its start to the end of its wait.
      NVME_OPERATION_LOCK lock(pDrive);
      // A lock that can't be taken ends the operation before any erase is sent, and its status
      // becomes the result.
      if (lock.Status() != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(lock.Status());
      const QPX_STATUS eErase = ORBXFormatDrive(pDrive, pRecord);
      // An NVMe controller completes the sanitize command while the sanitize itself goes on in the
      // background, so success here means only that it has started. The wait below supplies the
      // real result; a failed erase, another drive type or another option has nothing to wait for.
      if (eErase != QPX_STATUS_SUCCESS || pDrive->eDriveType != NVME || !IsNvmeSanitize(eOption)) return eErase;
      return WaitForNvmeSanitizeEnd(pDrive, eOption);
    });
    if (eStatus == QPX_STATUS_SUCCESS) return DisplayMessage(QPX_STATUS_SUCCESS, eOption, 1, pDrive);
  }
  // Covers both sources of the status, the boot check above, which stayed silent for this case,
  // and the erase itself.
  if (IsMegaRaidMember(pDrive) && IsMountedOrBoot(eStatus)) PrintLogicalDeviceLine(pDrive);
  return DisplayMessage(eStatus, eOption, 0, pDrive);
}

// Doesn't test the drive type although the checks read the NVMe part of the record, so the caller
// must pass an NVMe drive. A refusal by the checks has already printed its reason when it is
// returned.
QPX_STATUS DataSetMgmtDeallocate(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  const QPX_STATUS eChecks = CheckNamespacesFree(pDrive);
  if (eChecks != QPX_STATUS_SUCCESS) return eChecks;
  DisplayResultCommon("\nDataset management deallocate request is sent to the controller. Please wait for status!\n",
                      gbIsSuppressSet, gfp);
  return RunWithProgressDots([&] { return QPXDataSetMgmtNVME(pDrive, pRecord->strDataSetConfFilePath); });
}
