// The -J handler: SCSI FORMAT UNIT of a SAS drive after the TCG and mount
// checks, the warning and confirmation.
#include "manage/format_unit_command.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "drive/mount_check.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/erase_messages.h"
#include "cli/progress_dots.h"

namespace {

// Tells by the controller alone. For MegaRAID this does not yet prove that the drive is in an
// array, so Confirm also looks at bIsInArray.
bool IsLogicalDeviceMember(const DRIVE_INFO* pDrive) {
  return pDrive->sAvagoRaidInfo.bIsMegaRAID || pDrive->SASDriveInfo.eRAIDController == ADAPTEC;
}

// The request starts zeroed, so a field not copied here goes out as 0. nFLBAS carries the block
// size for this command, while the namespace commands use it as a format index.
FORMAT_UNIT_REQUEST RequestFrom(const COMMONVARIABLES* pRecord) {
  FORMAT_UNIT_REQUEST request = {};
  request.ullNumBlocks = pRecord->ullNumBlocks;
  request.uiBlockSize = pRecord->nFLBAS;
  request.bResize = pRecord->bResize;
  request.ucProtectionType = pRecord->ucProtectionType;
  request.ucProtectionIntExp = pRecord->ucProtectionIntExp;
  request.bDisablePrimary = pRecord->bDisablePrimary;
  request.bDisableCert = pRecord->bDisableCert;
  request.bStopFormat = pRecord->bStopFormat;
  return request;
}

// True means go ahead. With -r or bSkipPrompt neither the warning nor the question appears.
bool Confirm(PDRIVE_INFO pDrive, const COMMONVARIABLES* pRecord) {
  if (gbIsSuppressSet || pRecord->bSkipPrompt) return true;
  char strText[1024] = "Format Unit will remove all the user data.\n";
  // QPX_STATUS_SUCCESS from the mount check means the drive is not mounted, which is also the only
  // state in which the caller gets here.
  if (IsLogicalDeviceMember(pDrive) && CheckIsDriveMounted(pDrive, -1) == QPX_STATUS_SUCCESS &&
      (pDrive->sAvagoRaidInfo.bIsInArray || pDrive->SASDriveInfo.eRAIDController == ADAPTEC)) {
    // strncat's limit excludes the terminator, hence the 1 taken off the space left.
    strncat(strText,
            "WARNING: This drive is part of a logical device, performing this operation may result in corruption of "
            "the logical device!\n",
            sizeof strText - strlen(strText) - 1);
  }
  DisplayResultCommon(strText, gbIsSuppressSet, gfp);
  return AreYouSurePrompt() == 0;
}

}  // namespace

QPX_STATUS DisplayFormatUnitOption(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (pRecord == nullptr || pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  char strLine[512];
  // An activated or locked drive is refused before the mount check and the prompt, so the user is
  // not asked to confirm a format that cannot run.
  if (pDrive->eTCGStatus == TCG_STATUS_ACTIVATED || pDrive->eTCGStatus == TCG_STATUS_LOCKED) {
    snprintf(strLine, sizeof strLine,
             "\nCannot perform Format Unit on %s because encryption has been enabled on the drive.\n",
             pDrive->strDriveId);
    DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
    return DisplayMessage(QPX_STATUS_FORMAT_UNIT_FAIL_TCG_ENABLED, pRecord->eFormatFlag, 0, pDrive);
  }
  FORMAT_UNIT_REQUEST request = RequestFrom(pRecord);
  const QPX_STATUS eMounted = CheckIsDriveMounted(pDrive, -1);
  if (eMounted != QPX_STATUS_SUCCESS) {
    // The host mounts the RAID volume and not its member, so the message gives the volume's
    // device, the one the user has to unmount.
    if ((eMounted == QPX_STATUS_BOOT_DEVICE_REFUSED || eMounted == QPX_STATUS_DRIVE_IS_MOUNTED) &&
        IsLogicalDeviceMember(pDrive)) {
      snprintf(strLine, sizeof strLine,
               "Drive is part of a logical device whose Device is %s, please unmount the RAID volume\n",
               pDrive->sAvagoRaidInfo.strLDOSDev);
      DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
    }
    DisplayMessage(eMounted, pRecord->eFormatFlag, 0, pDrive);
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is in mounted state!\n", pDrive->strDriveId);
    return eMounted;
  }
  if (!Confirm(pDrive, pRecord)) return DisplayMessage(QPX_STATUS_ABORTED_BY_USER, SSD_UNIT_FORMAT, 0, pDrive);
  // The lambda holds request by reference; the local outlives the call because RunWithProgressDots
  // returns the format's status before this function ends.
  const QPX_STATUS eStatus = RunWithProgressDots([&] { return QPXFormatUnit(pDrive, &request); });
  return DisplayMessage(eStatus, SSD_UNIT_FORMAT, eStatus == QPX_STATUS_SUCCESS ? 1 : 0, pDrive);
}
