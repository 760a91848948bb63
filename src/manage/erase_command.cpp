// The -X handler: refusals by interface, model, TCG state, RAID placement
// and driver, the warning and confirmation, then the operation.
#include "manage/erase_command.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "cli/usage_texts.h"
#include "drive/mount_check.h"
#include "drive/nvme_namespace_paths.h"
#include "drive/sata_erase.h"
#include "manage/command_statuses.h"
#include "manage/erase_messages.h"
#include "manage/erase_operations.h"
#include "manage/manage_common.h"
#include "transport/device_handle.h"
#include "vu/nvme_vs_catalogue.h"

namespace {

// Answers a NOR sector erase on a SATA drive whose TCG state is activated or locked.
constexpr QPX_STATUS kNorEraseTcgEnabled = static_cast<QPX_STATUS>(130);
// Size of the text buffers on the stack; snprintf cuts a longer line, a long file path included.
constexpr size_t kTextSize = 1024;

// A check's verdict: go on, or end the command with eStatus.
struct CHECK {
  bool bStop;
  // Read only when bStop is true; the success in kGoOn is not the result of the command.
  QPX_STATUS eStatus;
};
constexpr CHECK kGoOn = {false, QPX_STATUS_SUCCESS};

// Compares as int, so that the callers can list plain model numbers.
bool IsModelIn(DRIVE_MODEL eModel, std::initializer_list<int> models) {
  for (int m : models) {
    if (m == static_cast<int>(eModel)) return true;
  }
  return false;
}

// Locked counts as enabled too, because a locked drive has been activated before; every other
// state gives false.
bool IsTcgEnabled(const DRIVE_INFO* pDrive) {
  return pDrive->eTCGStatus == TCG_STATUS_ACTIVATED || pDrive->eTCGStatus == TCG_STATUS_LOCKED;
}

// Types other than SATA and SAS, NVMe among them, give NONE and so get no RAID line from
// RaidWarning.
RAID_CONTROLLER RaidKind(const DRIVE_INFO* pDrive) {
  if (pDrive->eDriveType == SATA) return pDrive->SataDriveInfo.eRAIDController;
  if (pDrive->eDriveType == SAS) return pDrive->SASDriveInfo.eRAIDController;
  return NONE;
}

CHECK NotSupported() { return {true, ReportNotSupportedForDrive()}; }

// Prints strLine (a format with the drive's name, or null), then the
// operation's failure block.
CHECK Fail(QPX_STATUS eStatus, const char* strLine, PDRIVE_INFO pDrive, FORMATOPTIONS eOption) {
  if (strLine != nullptr) {
    char strText[kTextSize];
    snprintf(strText, sizeof strText, strLine, pDrive->strDriveId);
    DisplayResultCommon(strText, gbIsSuppressSet, gfp);
  }
  // The return value of DisplayMessage is dropped here: the command ends with the eStatus that the
  // caller chose.
  DisplayMessage(eStatus, eOption, 0, pDrive);
  return {true, eStatus};
}

CHECK CheckSata(PDRIVE_INFO pDrive, FORMATOPTIONS eOption) {
  // Stands before the list of permitted operations because that list lacks the NOR erase and would
  // answer with the general refusal instead of the encryption reason.
  if (eOption == SSD_ERASE_NOR_SECTOR && IsTcgEnabled(pDrive)) {
    return Fail(kNorEraseTcgEnabled,
                "\nCannot perform NOR sector Erase on %s because encryption has been enabled on the drive.\n", pDrive,
                eOption);
  }
  if (eOption != SSD_SECURE_ERASE && eOption != SSD_SANITIZE_BLOCKERASE && eOption != SSD_PSID_REVERT &&
      eOption != SSD_CRYPTO_SCRAMBLE) {
    return NotSupported();
  }
  // PSID revert and drives attached over USB are exempt from the AHCI requirement.
  if (eOption != SSD_PSID_REVERT && !pDrive->SataDriveInfo.bUSBSATADevice) {
    bool bAhci = false;
    // A failed query is treated like IDE mode: the operation is refused unless AHCI is confirmed.
    if (CheckForAhciMode(pDrive, bAhci) != 0 || !bAhci) {
      // Only three operations can arrive here, so the last arm needs no test of its own: it is the
      // crypto scramble.
      const char* strLine =
          eOption == SSD_SECURE_ERASE
              ? "\nCannot perform secure erase on %s because the system is in IDE mode.\nThe system must be in AHCI "
                "mode to perform secure erase operation.\n"
          : eOption == SSD_SANITIZE_BLOCKERASE
              ? "\nCannot perform sanitize on %s because the system is in IDE mode.\nThe system must be in AHCI "
                "mode to perform sanitize operation.\n"
              : "\nCannot perform crypto scramble on %s because the system is in IDE mode.\nThe system must be in "
                "AHCI mode to perform crypto scramble operation.\n";
      return Fail(QPX_STATUS_COMMAND_NOT_SUPPORTED, strLine, pDrive, eOption);
    }
  }
  // Of the four operations still possible, PSID revert alone reaches the default and goes on with
  // encryption enabled; the others each end with their own status.
  if (IsTcgEnabled(pDrive)) {
    switch (eOption) {
      case SSD_SANITIZE_BLOCKERASE:
        return Fail(QPX_STATUS_SANITIZE_FAIL_TCG_ENABLED,
                    "\nCannot perform sanitize on %s because encryption has been enabled on the drive.\n", pDrive,
                    eOption);
      case SSD_SECURE_ERASE:
        return Fail(QPX_STATUS_SECURE_ERASE_FAIL_TCG_ENABLED,
                    "\nCannot perform secure erase on %s because encryption has been enabled on the drive.\n", pDrive,
                    eOption);
      case SSD_CRYPTO_SCRAMBLE:
        return Fail(QPX_STATUS_CRYPTO_SCRAMBLE_FAIL_TCG_ENABLED,
                    "\nCannot perform Crypto Scramble on %s because encryption has been enabled on the drive.\n",
                    pDrive, eOption);
      default:
        break;
    }
  }
  // The counterpart for SATA of the first test in CheckOperation, which covers SAS and NVMe.
  if (eOption == SSD_PSID_REVERT && pDrive->eTCGStatus == TCG_STATUS_NOT_SUPPORTED) {
    return Fail(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, pDrive, eOption);
  }
  if (eOption == SSD_CRYPTO_SCRAMBLE) {
    // For SATA the support is queried per drive, while NVMe goes by the model list in
    // IsCryptoModel. A failed query and an answer of 0 both refuse.
    int nSupported = 0;
    if (CheckCryptoScrambleSupport(pDrive, &nSupported) != QPX_STATUS_SUCCESS || nSupported == 0) {
      return Fail(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, pDrive, eOption);
    }
  }
  return kGoOn;
}

// NVMe models with crypto scramble (and the error-log clear).
bool IsCryptoModel(DRIVE_MODEL eModel) {
  return IsModelIn(eModel, {3008, 3013, 3016, 3018, 3019, 3023, 3024, 3025, 3026, 3028, 3029, 3030, 3031, 3032,
                            3034, 3035, 3036, 3037, 3038, 3041});
}

// Steps that apply to SAS and NVMe drives, in order.
CHECK CheckSasNvme(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  const FORMATOPTIONS eOption = pRecord->eFormatFlag;
  const bool bNvme = pDrive->eDriveType == NVME;
  // These two models accept nothing but PSID revert: a secure erase on model 3000 ends here.
  if (bNvme && IsModelIn(pDrive->eModel, {3000, 3001}) && eOption != SSD_PSID_REVERT) return NotSupported();
  if (bNvme && (eOption == SSD_CRYPTO_SCRAMBLE || eOption == SSD_CLEAR_ERROR_LOG) && !IsCryptoModel(pDrive->eModel)) {
    return NotSupported();
  }
  // SAS and NVMe drives never get past this point with bSkipPrompt set: the usage text is shown
  // and the command ends. In ConfirmOperation the flag therefore matters for SATA alone.
  if (pRecord->bSkipPrompt) {
    DisplayEraseUsage();
    return {true, QPX_STATUS_COMMAND_NOT_SUPPORTED};
  }
  // The remaining tests read NVMe data or NVMe model lists, so a SAS drive is done here.
  if (!bNvme) return kGoOn;
  // Only the sanitize family is refused under this driver; a secure erase, for example, goes on.
  if (pDrive->NVMEDriveInfo.eDriverType == WINDOWS10_INBOX_DRIVER &&
      (eOption == SSD_SANITIZE_BLOCKERASE || eOption == SSD_CRYPTO_SCRAMBLE || eOption == SSD_OVERWRITE)) {
    PrintErrorMessageCommon(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, pDrive->strDriveId,
                            "Sanitize command is not supported by this driver.", gbIsSuppressSet, gfp);
    return {true, QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER};
  }
  // The lists for clearing and causing a panic differ: model 3018 is in both, 3008 can only be
  // cleared and 3024 can only be triggered.
  if (eOption == SSD_CLEAR_PANIC &&
      !IsModelIn(pDrive->eModel, {3008, 3013, 3018, 3019, 3023, 3029, 3030, 3032})) {
    return NotSupported();
  }
  if (eOption == SSD_CAUSE_PANIC && !IsModelIn(pDrive->eModel, {3018, 3024, 3025, 3034, 3035, 3036, 3037})) {
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_NOT_SUPPORTED, pDrive->strDriveId,
                            "Initiate panic not supported by Specified drive.", gbIsSuppressSet, gfp);
    return {true, QPX_STATUS_COMMAND_NOT_SUPPORTED};
  }
  return kGoOn;
}

// The refusals, in order; the first that fires ends the command.
CHECK CheckOperation(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  // The tests shared between interfaces come first, then one of the two interface functions gives
  // the final verdict. A new refusal placed after that dispatch would never run.
  const FORMATOPTIONS eOption = pRecord->eFormatFlag;
  const DRIVE_TYPE eType = pDrive->eDriveType;
  if ((eType == SAS || eType == NVME) && eOption == SSD_PSID_REVERT &&
      pDrive->eTCGStatus == TCG_STATUS_NOT_SUPPORTED) {
    return Fail(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, pDrive, eOption);
  }
  // Behind MegaRAID only secure erase and PSID revert pass, and for SAS the second test leaves
  // secure erase alone.
  if (pDrive->sAvagoRaidInfo.bIsMegaRAID) {
    if (eOption != SSD_SECURE_ERASE && eOption != SSD_PSID_REVERT) return NotSupported();
    if (eType == SAS && eOption == SSD_PSID_REVERT) {
      return Fail(QPX_STATUS_COMMAND_NOT_SUPPORTED,
                  "\nCannot perform PSID revert on %s because drive is behind RAID Controller\n", pDrive, eOption);
    }
  }
  // Covers SAS only; SATA has the same refusal inside CheckSata, after its AHCI test.
  if (eType == SAS && eOption == SSD_SANITIZE_BLOCKERASE && IsTcgEnabled(pDrive)) {
    return Fail(QPX_STATUS_SANITIZE_FAIL_TCG_ENABLED,
                "\nCannot perform sanitize on %s because encryption has been enabled on the drive.\n", pDrive,
                eOption);
  }
  if (eType == SATA) return CheckSata(pDrive, eOption);
  return CheckSasNvme(pDrive, pRecord);
}

// The result is used as a printf format with the drive's name as its one argument. A text may hold
// a single %s or none, and a literal percent sign would have to be doubled.
const char* Warning(FORMATOPTIONS eOption, const DRIVE_INFO* pDrive) {
  switch (eOption) {
    case SSD_SECURE_ERASE: return "Secure Erase will remove all the user data.\n";
    case SSD_SANITIZE_BLOCKERASE: return "Sanitizing the drive will erase all of it's saved data.\n";
    case SSD_PSID_REVERT:
      return "PSID Revert will permanently erase ALL user data! Please backup all data from the drive before "
             "proceeding!\n";
    case SSD_CRYPTO_SCRAMBLE: return "Performing crypto scramble operation will render all user data unreadable.\n";
    case SSD_OVERWRITE:
      return "Sanitize Overwrite operation will write a pattern to all userdata blocks then erase all user data "
             "blocks.\n";
    case SSD_DATASET_MGMT: return nullptr;  // names the file, see ConfirmOperation
    case SSD_LL_FORMAT:
      return "Low Level Format will erase all blocks and format all the bad blocks into the FTL data structures.\n";
    case SSD_ERASE_ALL_LOG_DATA: return "Erase All Log Data will erase all log data.\n";
    case SSD_CLEAR_ERROR_LOG:
      return "Clear Event Log will clear the event log and reset its counter and total counter to 0.\n";
    case SSD_ERASE_NOR_SECTOR:
      return pDrive->eDriveType == SATA && pDrive->SataDriveInfo.eRAIDController != NONE
                 ? "%s is part of a RAID volume, performing NOR erase on the drive will corrupt the RAID.\n"
                 : "Performing NOR Erase operation will render user data unreadable.\n";
    case SSD_CLEAR_PANIC: return "Clearing panic dump will result in loss of any panic data.\n";
    case SSD_CAUSE_PANIC:
      return "WARNING: Triggering a panic can cause the system to crash. Tarvex may not return properly. \n";
    // An option without a text gives an empty line, so the user still gets the question.
    default: return "";
  }
}

// The RAID line that replaces the warning of a sanitize or PSID revert on a
// drive behind a RAID controller, or null.
const char* RaidWarning(FORMATOPTIONS eOption, const DRIVE_INFO* pDrive) {
  const RAID_CONTROLLER eKind = RaidKind(pDrive);
  if (eKind == NONE || (eOption != SSD_SANITIZE_BLOCKERASE && eOption != SSD_PSID_REVERT)) return nullptr;
  const bool bSanitize = eOption == SSD_SANITIZE_BLOCKERASE;
  // Only ADAPTEC gets the "may be" wording; for every other kind the drive is stated to be part of
  // a volume.
  if (eKind == ADAPTEC) {
    return bSanitize ? "%s may be part of a RAID volume, sanitizing the drive may corrupt the RAID.\n"
                     : "%s may be part of a RAID volume, performing PSID may corrupt the RAID volume.\n";
  }
  return bSanitize ? "%s is part of a RAID volume, sanitizing the drive will corrupt the RAID.\n"
                   : "%s is part of a RAID volume, performing PSID will corrupt the RAID volume.\n";
}

// The warning and the question; true when the user agreed (or was not
// asked).
bool ConfirmOperation(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  // Either flag counts as consent: no warning is shown, no question is asked and the operation
  // starts at once.
  if (gbIsSuppressSet || pRecord->bSkipPrompt) return true;
  const FORMATOPTIONS eOption = pRecord->eFormatFlag;
  char strText[kTextSize];
  // Kept apart from the general case because Warning returns null for this option, and null must
  // not reach snprintf as a format.
  if (eOption == SSD_DATASET_MGMT) {
    snprintf(strText, sizeof strText, "Dataset Management De-allocate will discard the data in the LBA ranges listed in %s.\n",
             pRecord->strDataSetConfFilePath);
  } else {
    snprintf(strText, sizeof strText, Warning(eOption, pDrive), pDrive->strDriveId);
  }
  // The general warning is printed before the buffer is reused for the RAID line, so the user sees
  // both: the first here, the second at the end of the function.
  if (const char* strRaid = RaidWarning(eOption, pDrive)) {
    DisplayResultCommon(strText, gbIsSuppressSet, gfp);
    snprintf(strText, sizeof strText, strRaid, pDrive->strDriveId);
  }
  const RAID_CONTROLLER eKind = RaidKind(pDrive);
  if ((pDrive->sAvagoRaidInfo.bIsMegaRAID || eKind == ADAPTEC) &&
      CheckIsDriveMounted(pDrive, -1) == QPX_STATUS_SUCCESS) {
    // Array membership is tested first, so an ADAPTEC drive known to be in an array gets the firm
    // wording. A MegaRAID drive outside an array gets nothing appended.
    const char* strAppend =
        pDrive->sAvagoRaidInfo.bIsInArray
            ? "WARNING: This drive is part of a logical device, performing this operation may result in corruption "
              "of the logical device!\n"
        : eKind == ADAPTEC
            ? "WARNING: This drive may be a part of a logical device, performing this operation may result in "
              "corruption of the logical device!\n"
            : "";
    // The bound of strncat leaves out the terminator it adds, hence the extra 1: with 100
    // characters in the 1024-byte buffer at most 923 more fit, which leaves the last byte for the
    // zero.
    strncat(strText, strAppend, sizeof strText - strlen(strText) - 1);
  }
  DisplayResultCommon(strText, gbIsSuppressSet, gfp);
  // The prompt answers 0 for yes; anything else declines.
  return AreYouSurePrompt() == 0;
}

// Any option but SSD_CLEAR_PANIC triggers a panic, so the caller must pass only the two panic
// options.
QPX_STATUS RunPanicOperation(PDRIVE_INFO pDrive, FORMATOPTIONS eOption) {
  if (eOption == SSD_CLEAR_PANIC) {
    const QPX_STATUS eStatus = static_cast<QPX_STATUS>(ClearPanicDumpNVME(pDrive));
    PrintErrorMessageCommon(eStatus, pDrive->strDriveId,
                            eStatus == QPX_STATUS_SUCCESS ? "Successfully cleared panic dump."
                                                          : "Command to clear panic dump failed.",
                            gbIsSuppressSet, gfp);
    return eStatus;
  }
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(VUCausePanicDump(pDrive));
  PrintErrorMessageCommon(eStatus, pDrive->strDriveId, nullptr, gbIsSuppressSet, gfp);
  return eStatus;
}

// Runs after the checks and the confirmation and repeats neither, so it must not be called ahead
// of them.
QPX_STATUS RunOperation(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  switch (pRecord->eFormatFlag) {
    // strPassword serves both this operation and the PSID revert, but the two functions take their
    // arguments in opposite order.
    case SSD_SECURE_ERASE: return PerformSecureErase(pRecord->strPassword, pDrive);
    case SSD_PSID_REVERT: return PerformPSIDRevert(pDrive, pRecord->strPassword);
    case SSD_DATASET_MGMT: {
      const QPX_STATUS eStatus = DataSetMgmtDeallocate(pDrive, pRecord);
      PrintErrorMessageCommon(eStatus, pDrive->strDriveId,
                              eStatus == QPX_STATUS_SUCCESS ? "Command Successful." : "Command failed.",
                              gbIsSuppressSet, gfp);
      return eStatus;
    }
    case SSD_CLEAR_PANIC: case SSD_CAUSE_PANIC: return RunPanicOperation(pDrive, pRecord->eFormatFlag);
    // Everything not listed above, such as sanitize, crypto scramble, overwrite and low level
    // format, goes to FormatDrive, which reads the option from pRecord itself.
    default: return FormatDrive(pDrive, pRecord);
  }
}

}  // namespace

QPX_STATUS DisplayFormatOption(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // Both pointers are tested before the checks, which read through them without a test of their
  // own.
  if (pRecord == nullptr || pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const CHECK check = CheckOperation(pDrive, pRecord);
  // A refusal leaves here and skips the path reclaim below; a declined prompt or a failed
  // operation does not return early.
  if (check.bStop) return check.eStatus;
  QPX_STATUS eStatus;
  if (!ConfirmOperation(pDrive, pRecord)) {
    // Here the value returned by DisplayMessage becomes the status, and so also decides whether
    // the paths are reclaimed.
    eStatus = DisplayMessage(QPX_STATUS_ABORTED_BY_USER, pRecord->eFormatFlag, 0, pDrive);
  } else {
    eStatus = RunOperation(pDrive, pRecord);
  }
  // Paths freed for an erase that did not happen go back to the host; a
  // sanitize still running keeps them.
  if (eStatus != QPX_STATUS_SUCCESS && eStatus != QPX_STATUS_SANITIZE_IN_PROGRESS) ReclaimVMwareNSPaths();
  return eStatus;
}
