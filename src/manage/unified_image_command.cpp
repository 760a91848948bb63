// The unified-image command (-T <image>): one image carrying the firmware
// and the drive's other components, written to an NVMe slot and committed.
#include "manage/unified_image_command.h"

#include <cstdio>

#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/drive_line.h"
#include "manage/firmware_slot_choice.h"
#include "manage/firmware_slot_log.h"
#include "cli/progress_dots.h"

namespace {

const char kUnifiedFailed[] = "Unified image update operation failed";

// Packs the two flags into one number: force makes it negative, and override picks -2 over -1 or 1
// over 0. UpgradeUBIImage later folds -1 into -2 and 0 into 1, so for a unified image only force
// changes the mode.
int ModeOf(const COMMONVARIABLES& r) {
  if (r.bIsForceSet) return r.bIsOverrideSet ? -2 : -1;
  return r.bIsOverrideSet ? 1 : 0;
}

// The slot the image goes to, written back to nFirmwareSlot. 0, or the
// refusal's status after its message and status block.
QPX_STATUS ChooseSlot(PCOMMONVARIABLES pRecord, PDRIVE_INFO pDrive) {
  FIRMWARE_SLOT_INFO_LOG sLog;
  // Choosing a slot needs the active one, which comes from this log. Whatever status the read
  // gives, the caller receives QPX_STATUS_COMMAND_FAILED.
  if (ReadFirmwareSlotLog(pDrive, &sLog) != QPX_STATUS_SUCCESS) {
    DisplayResultCommon("\nGetting the firmware log information log failed.\n", gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_FAILED, pDrive->strDriveId, kUnifiedFailed, gbIsSuppressSet, gfp);
    return QPX_STATUS_COMMAND_FAILED;
  }
  const FIRMWARE_SLOT_REQUEST request = {
      pDrive->eModel, pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucFRMW,
      ActiveFirmwareSlot(sLog), pDrive->NVMEDriveInfo.ucNumFirmwareSlots, pRecord->bIsFirmwareSlotSet,
      pRecord->nFirmwareSlot};
  const FIRMWARE_SLOT_CHOICE choice = ChooseUnifiedImageSlot(request);
  // Stored before the verdict is checked, so the record is changed even on a refusal.
  // UpgradeUBIImage takes the slot from here.
  pRecord->nFirmwareSlot = choice.nSlot;
  if (choice.eVerdict != FIRMWARE_SLOT_ACCEPTED) {
    DisplayResultCommon("\nInvalid FW Slot selected\n", gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_INVALID_FIRMWARE_SLOT, pDrive->strDriveId, kUnifiedFailed, gbIsSuppressSet,
                            gfp);
    return QPX_STATUS_INVALID_FIRMWARE_SLOT;
  }
  PrintDriveLine("\nAbout to update firmware on NVME device %s\n", pDrive->strDriveId);
  return QPX_STATUS_SUCCESS;
}

}  // namespace

// Runs slot choice, confirmation and update in that order. A refusal from ChooseSlot is returned
// as it is, because its message and status block are already printed.
QPX_STATUS DisplayUpdateUnifiedOption(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (pDrive->eDriveType == NVME) {
    const QPX_STATUS eRefusal = ChooseSlot(pRecord, pDrive);
    if (eRefusal != QPX_STATUS_SUCCESS) return eRefusal;
  }
  // Suppress mode skips the prompt and goes straight to the update. A zero answer from the prompt
  // means go on.
  if (!gbIsSuppressSet && AreYouSurePrompt() != 0) {
    PrintErrorMessageCommon(QPX_STATUS_ABORTED_BY_USER, nullptr, kUnifiedFailed, gbIsSuppressSet, gfp);
    return QPX_STATUS_ABORTED_BY_USER;
  }
  const QPX_STATUS eStatus = UpgradeUBIImage(pDrive, ModeOf(*pRecord), pRecord);
  // A required restart counts as success for the message, yet the status returned stays unchanged,
  // so the caller can still tell the two apart.
  const bool bDone = eStatus == QPX_STATUS_SUCCESS || eStatus == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
  PrintErrorMessageCommon(eStatus, pDrive->strDriveId,
                          bDone ? "Unified image update operation completed successfully.\nPower cycle the server "
                                  "for the downloaded Unified Image to take effect.\n"
                                : kUnifiedFailed,
                          gbIsSuppressSet, gfp);
  return eStatus;
}

QPX_STATUS UpgradeUBIImage(PDRIVE_INFO pDrive, int nOverride, PCOMMONVARIABLES pRecord) {
  PrintDriveLine("\nUnified Image update for %s will take a few seconds to complete.\nPlease wait\n",
                pDrive->strDriveId);
  const int nMode = nOverride == -1 || nOverride == -2 ? -2 : 1;
  // ChooseSlot runs only for NVMe drives, so for other types the record's slot has not been
  // checked and 0 is passed instead.
  const int nSlot = pDrive->eDriveType == NVME ? static_cast<int>(pRecord->nFirmwareSlot) : 0;
  ProgressDots dots;
  const QPX_STATUS eStatus = QPXFirmwareUpdate(pDrive, pRecord->strFirmwareName, nSlot, nMode, -1, false, false);
  // Stopped before returning, so the dots end before the caller prints its status block.
  dots.Stop();
  return eStatus;
}
