// Boot-partition image write (-F -B) and activation (-F -E) of NVMe drives.
#include <cstdio>

#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/drive_line.h"
#include "manage/firmware_command.h"
#include "cli/progress_dots.h"

// Serves both the image write and the activation: bActivateBootImage picks the texts and is passed
// on to the update call, so the two share one prompt, one call and one report.
QPX_STATUS UpgradeBootPartition(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const bool bActivate = pRecord->bActivateBootImage;
  PrintDriveLine(bActivate ? "\nTrying to activate recently saved boot image for %s. \n"
                          : "\nTrying to update boot partition image for %s. \n",
                pDrive->strDriveId);
  // With gbIsSuppressSet the question is skipped and the update goes ahead; otherwise any answer
  // but 0 ends the command before the drive is updated.
  if (!gbIsSuppressSet && AreYouSurePrompt() != 0) {
    PrintErrorMessageCommon(QPX_STATUS_ABORTED_BY_USER, nullptr, "Boot image update/Activate operation failed",
                            gbIsSuppressSet, gfp);
    return QPX_STATUS_ABORTED_BY_USER;
  }
  // The mask keeps the low byte of nBPSlot: 1 stays 1, and 257 becomes 1 as well.
  const QPX_STATUS eStatus = UpgradeBootPartitionImage(pDrive, pRecord->strBootContent,
                                                       static_cast<unsigned char>(pRecord->nBPSlot & 0xFF), bActivate);
  const char* strText;
  if (bActivate) {
    strText = eStatus == QPX_STATUS_SUCCESS ? "Activate downloaded boot image operation success"
                                            : "Activate downloaded boot image operation failed";
  } else {
    strText = eStatus == QPX_STATUS_SUCCESS ? "Boot image update operation completed successfully.\n"
                                            : "Boot image update operation failed";
  }
  PrintErrorMessageCommon(eStatus, pDrive->strDriveId, strText, gbIsSuppressSet, gfp);
  return eStatus;
}

// Returns the status of QPXBPUpdate unchanged and prints no result; that is left to
// UpgradeBootPartition.
QPX_STATUS UpgradeBootPartitionImage(PDRIVE_INFO pDrive, char* strBootImgFileName, unsigned char ucBPSlot,
                                     bool bActivate) {
  PrintDriveLine("\nBoot Partition update for %s will take a few minutes to complete.\nPlease wait\n",
                pDrive->strDriveId);
  ProgressDots dots;
  const QPX_STATUS eStatus = QPXBPUpdate(pDrive, strBootImgFileName, ucBPSlot, bActivate);
  // Stopped before the return, so that the caller's result line comes after the dots.
  dots.Stop();
  return eStatus;
}
