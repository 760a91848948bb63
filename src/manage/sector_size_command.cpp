/*
 * Changes the native sector size of the global drive in a fixed order: mount check, warning and
 * confirmation, then the vendor command. Each outcome leaves through ReportManageResult with the
 * same failure text.
 */
#include "manage/sector_size_command.h"

#include "base/printer.h"
#include "cli/run_globals.h"
#include "drive/mount_check.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "record/drive_info.h"
#include "vu/sata_vu_sct.h"

QPX_STATUS SetSectorSize(PCOMMONVARIABLES pRecord) {
  const char* const kFailure = "Change sector size command failed";
  // The change leaves the data unreadable: a mounted drive is refused first.
  const QPX_STATUS eMounted = CheckIsDriveMounted(gpQuveraDrive, -1);
  // Any status other than success ends the command here, before the user is asked to confirm and
  // before the drive is touched.
  if (eMounted != QPX_STATUS_SUCCESS) return ReportManageResult(eMounted, nullptr, kFailure);
  DisplayResultCommon("Warning: The SCT command will change the native sector size.\n", gbIsSuppressSet, gfp);
  if (!ManageUserConfirms()) {
    return ReportManageResult(QPX_STATUS_ABORTED_BY_USER, nullptr, kFailure);
  }
  const int nStatus = VUSetSectorSize(gpQuveraDrive, pRecord->uiSectorSize);
  return ReportManageResult(static_cast<QPX_STATUS>(nStatus), "Sector size changed successfully", kFailure);
}
