// The firmware image update of the firmware command: the mode and its texts,
// the confirmation, the NVMe slot rules, then the update or the activation
// of a kept SATA image.
#include <cstdio>
#include <string>

#include "base/log.h"
#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_microcode.h"
#include "cmdset/nvme_commands.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/drive_line.h"
#include "manage/firmware_command.h"
#include "manage/firmware_slot_choice.h"
#include "manage/firmware_slot_log.h"
#include "cli/progress_dots.h"
#include "record/nvme_layouts.h"

namespace {

// Modes of their own: 0 a plain update, 15 the activation of a kept image.
constexpr int kModePlain = 0;
// Also the value UpgradeFirmwareImage passes on for an ordinary update.
constexpr int kModeOverride = 1;
// A caller may also give -1, which UpgradeFirmwareImage turns into this value.
constexpr int kModeForce = -2;
constexpr int kModeSaveForLater = 14;
constexpr int kModeActivate = 15;

// Chosen when a restart is still needed, or when an update went through the STORELIB driver;
// kUpdateDone serves the other successes.
const char kUpdateDoneRestart[] =
    "Firmware update operation completed successfully.\nRestart the server for the downloaded microcode to take "
    "effect.\n";
const char kUpdateDone[] = "Firmware update operation completed successfully.\n";
const char kUpdateFailed[] = "Firmware update operation failed";

// What one run of the command says and which mode it hands on, fixed once by ModeOf before
// anything is sent.
typedef struct _UPDATE_MODE {
  int nMode;
  const char* strAnnouncement;  // "%s" is the drive's name
  // Shown only for QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED; a plain success uses the fixed
  // texts above.
  const char* strSuccess;
  const char* strFailure;
} UPDATE_MODE;

// When several options are set the first test wins: force, override, save for later, activate.
// With force and override both given, the mode is -2, not 1.
UPDATE_MODE ModeOf(const COMMONVARIABLES& r) {
  const char* strUpdate = "\nTrying to update current firmware for %s. \n";
  if (r.bIsForceSet) return {kModeForce, strUpdate, kUpdateDoneRestart, kUpdateFailed};
  if (r.bIsOverrideSet) return {kModeOverride, strUpdate, kUpdateDoneRestart, kUpdateFailed};
  if (r.bSaveForLater) {
    return {kModeSaveForLater, "\nTrying to download and save current firmware for %s. \n",
            "Firmware download and save operation success", "Firmware download and save operation failed"};
  }
  if (r.bActivateFirmware) {
    return {kModeActivate, "\nTrying to activate recently saved firmware for %s. \n",
            "Activate downloaded firmware operation success", "Activate downloaded firmware operation failed"};
  }
  return {kModePlain, strUpdate, kUpdateDoneRestart, kUpdateFailed};
}

// The slot an NVMe update writes, written back to nFirmwareSlot. 0, or the
// refusal's status after its message and status block.
QPX_STATUS ChooseNvmeSlot(PCOMMONVARIABLES pRecord, PDRIVE_INFO pDrive) {
  NVME_IDD_CNTL_DATA sIdentify;
  // Starts with the value stored in the drive's record, which stays in use if the fresh Identify
  // below fails; that failure alone doesn't stop the update.
  uint8_t ucFRMW = pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucFRMW;
  if (NVMEIdentifyController(pDrive, reinterpret_cast<unsigned char*>(&sIdentify)) == QPX_STATUS_SUCCESS) {
    ucFRMW = sIdentify.admin_command_capabilities.ucFRMW;
  }
  FIRMWARE_SLOT_INFO_LOG sLog;
  // Unlike Identify, the slot log has no stored substitute: without it the active slot is unknown
  // and no slot can be chosen, so the update ends here.
  if (ReadFirmwareSlotLog(pDrive, &sLog) != QPX_STATUS_SUCCESS) {
    DisplayResultCommon("\nGetting the firmware log information log failed.\n", gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_FAILED, pDrive->strDriveId, "Unified image update operation failed",
                            gbIsSuppressSet, gfp);
    return QPX_STATUS_COMMAND_FAILED;
  }
  // Gathers all that the choice depends on, so ChooseFirmwareUpdateSlot is handed the drive's
  // state and the user's wish together. The initializers go by position and must follow the field
  // order of FIRMWARE_SLOT_REQUEST.
  const FIRMWARE_SLOT_REQUEST request = {pDrive->eModel, ucFRMW, ActiveFirmwareSlot(sLog),
                                         pDrive->NVMEDriveInfo.ucNumFirmwareSlots, pRecord->bIsFirmwareSlotSet,
                                         pRecord->nFirmwareSlot};
  const FIRMWARE_SLOT_CHOICE choice = ChooseFirmwareUpdateSlot(request);
  // Written before the verdict is looked at, so the record is changed on a refusal too.
  pRecord->nFirmwareSlot = choice.nSlot;
  if (choice.eVerdict == FIRMWARE_SLOT_ACCEPTED) return QPX_STATUS_SUCCESS;
  DisplayResultCommon(choice.eVerdict == FIRMWARE_SLOT_READ_ONLY ? "Trying to update firmware on read - only FW slot"
                                                                   : "\nInvalid FW Slot selected\n",
                      gbIsSuppressSet, gfp);
  PrintErrorMessageCommon(QPX_STATUS_INVALID_FIRMWARE_SLOT, pDrive->strDriveId, kUpdateFailed, gbIsSuppressSet, gfp);
  return QPX_STATUS_INVALID_FIRMWARE_SLOT;
}

// Identify words 83 and 86 bit 0: DOWNLOAD MICROCODE supported and enabled.
bool OffersDownloadMicrocode(const DRIVE_INFO* pDrive) {
  // Both bits are needed: word 83 with bit 0 set but word 86 with it clear means the command
  // exists but is not enabled, and the result is false. The words come from the stored Identify
  // data.
  return (StoredIdentifyWord(pDrive, 83) & 0x0001) != 0 && (StoredIdentifyWord(pDrive, 86) & 0x0001) != 0;
}

}  // namespace

// Confirmation comes first, then the slot choice, then the one command, because the slot written
// back to the record is read again when the image is sent. Results after that point share a single
// status block at the end; the earlier refusals print their own.
QPX_STATUS UpgradeFirmware(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const UPDATE_MODE mode = ModeOf(*pRecord);
  PrintDriveLine(mode.strAnnouncement, pDrive->strDriveId);
  // Suppressed output skips the prompt and counts as consent, since the left side is tested first.
  if (!gbIsSuppressSet && AreYouSurePrompt() != 0) {
    PrintErrorMessageCommon(QPX_STATUS_ABORTED_BY_USER, nullptr,
                            "Firmware update/overwrite/downgrade/Activate operation failed", gbIsSuppressSet, gfp);
    return QPX_STATUS_ABORTED_BY_USER;
  }
  // With the Windows 8.1 inbox driver the slot rules are skipped, and nFirmwareSlot goes to the
  // drive layer as the record holds it.
  if (pDrive->eDriveType == NVME && pDrive->NVMEDriveInfo.eDriverType != WINDOWS81_INBOX_DRIVER) {
    const QPX_STATUS eRefusal = ChooseNvmeSlot(pRecord, pDrive);
    if (eRefusal != QPX_STATUS_SUCCESS) return eRefusal;
  }
  QPX_STATUS eStatus;
  // Activation sends no image, so it bypasses UpgradeFirmwareImage and its progress text. The
  // support bits are checked first, and a drive without them gets a status instead of a command.
  if (mode.nMode == kModeActivate && pDrive->eDriveType == SATA) {
    if (OffersDownloadMicrocode(pDrive)) {
      eStatus = static_cast<QPX_STATUS>(AtaActivateMicrocode(pDrive));
    } else {
      LogMessage(__func__, LOGLEVEL_ERROR, "Drive doesn't support DOWNLOAD MICROCODE command");
      eStatus = QPX_STATUS_COMMAND_NOT_SUPPORTED;
    }
  } else {
    eStatus = UpgradeFirmwareImage(pDrive, pRecord->strFirmwareName, mode.nMode,
                                   static_cast<int>(pRecord->nFirmwareSlot), pRecord->ucCA, pRecord->bIsReset,
                                   pRecord->bIsTrim);
  }
  // Failure is the default, so a status not named below can't be reported as a success.
  const char* strText = mode.strFailure;
  if (eStatus == QPX_STATUS_SUCCESS) {
    // An update through the STORELIB driver gets the restart text even when the status is plain
    // success.
    const bool bBehindRaidLibrary = pDrive->eDriveType == NVME && pDrive->NVMEDriveInfo.eDriverType == STORELIB_DRIVER;
    strText = bBehindRaidLibrary && pRecord->bIsUpdateSet ? kUpdateDoneRestart : kUpdateDone;
  } else if (eStatus == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) {
    strText = mode.strSuccess;
  }
  PrintErrorMessageCommon(eStatus, pDrive->strDriveId, strText, gbIsSuppressSet, gfp);
  return eStatus;
}

// Knows nothing of confirmation or slot rules; callers must have settled both.
QPX_STATUS UpgradeFirmwareImage(PDRIVE_INFO pDrive, char* strFirmwareName, int nOverride, int nFirmwareSlot,
                                unsigned char ucCA, bool bIsReset, bool bIsTrim) {
  PrintDriveLine(nOverride == kModeSaveForLater
                    ? "\nFirmware Download and Save for later activation for %s will take a few minutes to "
                      "complete.\nPlease wait\n"
                    : "\nFirmware update for %s will take a few minutes to complete.\nPlease wait\n",
                pDrive->strDriveId);
  // Reduces nOverride to the three modes sent from here: 0 and 1 both become 1, -1 and -2 become
  // -2, and 14 stays 14.
  int nMode = kModeOverride;
  if (nOverride == kModeForce || nOverride == -1) nMode = kModeForce;
  if (nOverride == kModeSaveForLater) nMode = kModeSaveForLater;
  ProgressDots dots;
  // The commit action travels as a signed byte: 255 (none given) is -1.
  const QPX_STATUS eStatus = QPXFirmwareUpdate(pDrive, strFirmwareName, nFirmwareSlot, nMode,
                                               static_cast<signed char>(ucCA), bIsReset, bIsTrim);
  // The dots are stopped before returning, so they don't run into the status block the caller
  // prints next.
  dots.Stop();
  return eStatus;
}
