/*
 * Puts the global drive into standby after a warning and a confirmation. The drive type decides
 * between the SCSI and the ATA command, and both statuses meet in one report, so the user sees the
 * same text either way.
 */
#include "manage/standby_command.h"

#include "base/printer.h"
#include "cli/run_globals.h"
#include "cmdset/ata_set_features.h"
#include "cmdset/scsi_commands.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "record/drive_info.h"

namespace {

// Value of the POWER CONDITION field of START STOP UNIT that requests the standby state.
const unsigned char kPowerConditionStandby = 3;

}  // namespace

QPX_STATUS IssueStandByImmediateCommand() {
  const char* const kFailure = "StandByImmediate command failed";
  DisplayResultCommon(
      "Warning: The STANDBY IMMEDIATE command causes the device to enter the Standby mode.\n"
      "In Standby mode the device is capable of processing commands but the device may take longer "
      "time to complete commands than in the Idle mode.\n",
      gbIsSuppressSet, gfp);
  if (!ManageUserConfirms()) {
    return ReportManageResult(QPX_STATUS_ABORTED_BY_USER, nullptr, kFailure);
  }
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // Only SAS takes the SCSI route; every other drive type is sent the ATA command.
  const int nStatus = pDrive->eDriveType == SAS
                          ? StartStopUnit(pDrive, kPowerConditionStandby, 0, false, false)
                          : StandbyImmediate(pDrive);
  return ReportManageResult(static_cast<QPX_STATUS>(nStatus), "StandByImmediate command completed successfully",
                            kFailure);
}
