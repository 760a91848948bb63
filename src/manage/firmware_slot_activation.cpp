// Slot activation (-F -S <slot>) and the component-select update (-F -U -m)
// of NVMe drives: both end in a Firmware Commit of a slot that holds an
// image.
#include "base/printer.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_firmware.h"
#include "drive/firmware_image_update.h"
#include "manage/firmware_command.h"
#include "manage/firmware_slot_choice.h"
#include "manage/firmware_slot_log.h"
#include "cli/progress_dots.h"
#include "record/nvme_layouts.h"

namespace {

const char kSlotSet[] = "Active FW Slot set successfully!";
const char kSlotSetReboot[] = "Active FW Slot set successfully! Reboot the system for change to take effect.";
const char kSlotSetFailed[] = "Active FW Slot set Failed.";
const char kSettingSlot[] = "\nSetting Active FW slot will take a few seconds to complete. \nPlease wait.\n";
// Download and commit in HolvenarkSuperTarUpgrade must name the same slot, so both use this
// constant.
constexpr int kComponentSlot = 2;
constexpr int kCommitReplaceAndActivateAtReset = 1;
// For a slot that already holds its image: SetFirmwareSlot downloads nothing, so it must not use
// the replacing action above, which expects a downloaded image.
constexpr int kCommitActivateAtReset = 2;
constexpr int kDefaultCommitAction = -1;

}  // namespace

// Works on the global drive and takes only the slot from the record: reads the slot log, checks
// the slot against it, then commits. Each way out prints a result and returns the matching status.
QPX_STATUS SetFirmwareSlot(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  FIRMWARE_SLOT_INFO_LOG sLog;
  // Without the slot log nothing is known of the slots: the change fails.
  const QPX_STATUS eRead = static_cast<QPX_STATUS>(ReadFirmwareSlotLog(pDrive, &sLog));
  if (eRead != QPX_STATUS_SUCCESS) {
    PrintErrorMessageCommon(eRead, pDrive->strDriveId, kSlotSetFailed, gbIsSuppressSet, gfp);
    return eRead;
  }
  const uint32_t nSlot = pRecord->nFirmwareSlot;
  // Checked before the commit is sent, so an empty slot or one beyond the drive's count is refused
  // without a command that changes the drive.
  if (!IsActivatableSlot(sLog, nSlot, pDrive->NVMEDriveInfo.ucNumFirmwareSlots)) {
    DisplayResultCommon("\nInvalid FW Slot selected\n", gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, pDrive->strDriveId, kSlotSetFailed, gbIsSuppressSet, gfp);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  DisplayResultCommon(kSettingSlot, gbIsSuppressSet, gfp);
  ProgressDots dots;
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(
      NVMEFirmwareActivate(pDrive, static_cast<int>(nSlot), kCommitActivateAtReset, 0, kDefaultCommitAction));
  dots.Stop();
  // Starts as the failure text, so a status other than the two below is reported as failed.
  // Restart required is a success that takes effect at the reset.
  const char* strText = kSlotSetFailed;
  if (eStatus == QPX_STATUS_SUCCESS) strText = kSlotSet;
  if (eStatus == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) strText = kSlotSetReboot;
  PrintErrorMessageCommon(eStatus, pDrive->strDriveId, strText, gbIsSuppressSet, gfp);
  return eStatus;
}

QPX_STATUS HolvenarkSuperTarUpgrade(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  DisplayResultCommon(kSettingSlot, gbIsSuppressSet, gfp);
  ProgressDots dots;
  // Download only: the commit below carries the selected components.
  const QPX_STATUS eDownload = UpdateImageNVME(pDrive, pRecord->strFirmwareName, kComponentSlot, 0, false, 0,
                                               false, false);
  // Without a complete download there is nothing to commit, so the function ends here. The dots
  // are stopped first to keep them out of the printed message.
  if (eDownload != QPX_STATUS_SUCCESS) {
    dots.Stop();
    PrintErrorMessageCommon(eDownload, pDrive->strDriveId, "Firmware update operation failed", gbIsSuppressSet, gfp);
    return eDownload;
  }
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMEFirmwareActivate(
      pDrive, kComponentSlot, kCommitReplaceAndActivateAtReset, pRecord->nHolvSuperTarSelect, kDefaultCommitAction));
  dots.Stop();
  // Restart required also means that the commit was accepted, so it goes on to the success
  // message.
  if (eStatus != QPX_STATUS_SUCCESS && eStatus != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) {
    PrintErrorMessageCommon(eStatus, pDrive->strDriveId, kSlotSetFailed, gbIsSuppressSet, gfp);
    return eStatus;
  }
  // The restart line is left out only if the status is a plain success and the controller can
  // activate without a reset. A plain success with this bit clear still asks for a restart.
  const bool bNoReset =
      (pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucFRMW & NVME_FRMW_ACTIVATE_NO_RESET) != 0;
  PrintErrorMessageCommon(eStatus, pDrive->strDriveId,
                          eStatus == QPX_STATUS_SUCCESS && bNoReset
                              ? "Firmware update operation completed successfully.\n"
                              : "Firmware update operation completed successfully.\nRestart the server for the "
                                "downloaded microcode to take effect.\n",
                          gbIsSuppressSet, gfp);
  return eStatus;
}
