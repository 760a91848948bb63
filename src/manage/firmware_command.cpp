// The firmware command's choice of operation and its refusals.
#include "manage/firmware_command.h"

#include <string>

#include "base/log.h"
#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "drive/sata_sas_discovery.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"

namespace {

constexpr int kSelectAllComponents = 26;

// Passes the status through, so a caller can print the refusal and return in one statement.
QPX_STATUS RefuseDrive(QPX_STATUS eStatus) {
  DisplayResultCommon(kNotSupportedForDrive, gbIsSuppressSet, gfp);
  return eStatus;
}

// The two ranges rely on the order of the DRIVE_MODEL values: a model added between their ends is
// accepted without a change here.
bool IsComponentSelectModel(DRIVE_MODEL eModel) {
  return (eModel >= P8P70ECO && eModel <= P8P70PRO) || (eModel >= P4J30ECO && eModel <= P4J30PRO) ||
         eModel == P8S90PRO || eModel == P8S90MAX || eModel == P8S90ECO;
}

bool IsP8S90(DRIVE_MODEL eModel) { return eModel == P8S90PRO || eModel == P8S90MAX || eModel == P8S90ECO; }

bool IsBootPartitionModel(DRIVE_MODEL eModel) { return eModel == P3H30 || eModel == P1U70IT; }

// A reset (-R) is refused on SATA drives and on the boot drive.
bool RefusesReset(PDRIVE_INFO pDrive, QPX_STATUS* pStatus) {
  // SATA is refused outright, with no boot query; types other than SATA and NVMe pass without one.
  if (pDrive->eDriveType == SATA) {
    *pStatus = RefuseDrive(QPX_STATUS_COMMAND_NOT_SUPPORTED);
    return true;
  }
  // pStatus is written only when the result is true, so the caller must not read a refusal from it
  // otherwise.
  if (pDrive->eDriveType != NVME) return false;
  bool bIsBoot = false;
  if (IsBootDrive(pDrive, -1, &bIsBoot) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to determine if drive %s is the boot drive!", pDrive->strDriveId);
  }
  if (!bIsBoot) return false;
  *pStatus = RefuseDrive(QPX_STATUS_BOOT_DEVICE_REFUSED);
  return true;
}

// The refusals run from the drive's model to its driver to the user's choice, and the image work
// starts only after all have passed.
QPX_STATUS SelectComponents(PCOMMONVARIABLES pRecord, PDRIVE_INFO pDrive) {
  // This refusal prints nothing here; only the status reports it.
  if (pDrive->eDriveType != NVME || !IsComponentSelectModel(pDrive->eModel)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if (pDrive->NVMEDriveInfo.eDriverType == STORELIB_DRIVER) {
    PrintErrorMessageCommon(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, pDrive->strDriveId, nullptr, gbIsSuppressSet, gfp);
    return QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER;
  }
  // Asks only for a selection marked destructive. Suppressed output counts as consent, and any
  // answer other than 0 from the prompt stops before the drive is touched.
  if (pRecord->nFWSelectDestruct && !gbIsSuppressSet) {
    const std::string strLine = std::string("\nTrying to update current firmware for ") + pDrive->strDriveId + ". \n";
    DisplayResultCommon(strLine.c_str(), gbIsSuppressSet, gfp);
    if (AreYouSurePrompt() != 0) return QPX_STATUS_ABORTED_BY_USER;
  }
  // These models take part in component select but not with choice 26; choice 25, for example,
  // would go on to the upgrade.
  if (IsP8S90(pDrive->eModel) && pRecord->nHolvSuperTarSelect == kSelectAllComponents) {
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_NOT_SUPPORTED, pDrive->strDriveId,
                            "This command is not supported by the drive!", gbIsSuppressSet, gfp);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  return HolvenarkSuperTarUpgrade(pRecord);
}

}  // namespace

// The tests form a priority order and the first match runs: update, then activation, then slot,
// then boot partition. The refusals for reset and for the SATA-only options come first, so they
// apply whichever operation was asked for.
QPX_STATUS DisplayFirmwareOption(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (pRecord->bIsReset && RefusesReset(pDrive, &eStatus)) return eStatus;
  // Saving for later and activating need a SATA drive of a known model.
  if ((pRecord->bSaveForLater || pRecord->bActivateFirmware) &&
      (pDrive->eDriveType != SATA || pDrive->eModel == UNSUPPORTED_MODEL)) {
    return RefuseDrive(QPX_STATUS_COMMAND_NOT_SUPPORTED);
  }
  if (pRecord->bIsUpdateSet) {
    // Component select needs the update option without activation; with activation also set, the
    // ordinary update path takes over.
    if (pRecord->bHolvSuperTar && !pRecord->bActivateFirmware) return SelectComponents(pRecord, pDrive);
    return UpgradeFirmware(pRecord);
  }
  if (pRecord->bActivateFirmware) return UpgradeFirmware(pRecord);
  if (pRecord->bIsFirmwareSlotSet) return SetFirmwareSlot(pRecord);
  if (pRecord->bIsBootPartitionSet || pRecord->bActivateBootImage) {
    if (pDrive->eDriveType != NVME || !IsBootPartitionModel(pDrive->eModel)) {
      return RefuseDrive(QPX_STATUS_COMMAND_NOT_SUPPORTED);
    }
    return UpgradeBootPartition(pRecord);
  }
  // With none of the operations selected, the command lists the revisions.
  return GetFirmwareVersionDetails(pRecord->nDriveIndex);
}
