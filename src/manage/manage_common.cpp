/*
 * Gives the setting handlers one way to print an outcome, refuse a drive or ask the user. The
 * report functions hand back a status, so a handler can print and return in one statement.
 */
#include "manage/manage_common.h"

#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "record/drive_info.h"

const char kNotSupportedForDrive[] = "This command is not supported for the drive\n";

QPX_STATUS ReportNotSupportedForDrive() {
  DisplayResultCommon(kNotSupportedForDrive, gbIsSuppressSet, gfp);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS ReportDriveResult(const DRIVE_INFO* pDrive, QPX_STATUS eStatus, const char* strSuccess,
                             const char* strFailure) {
  PrintErrorMessageCommon(eStatus, pDrive->strDriveId, eStatus == QPX_STATUS_SUCCESS ? strSuccess : strFailure,
                          gbIsSuppressSet, gfp);
  return eStatus;
}

// Reads gpQuveraDrive, so it is for runs with a named drive; elsewhere ReportDriveResult takes the
// drive.
QPX_STATUS ReportManageResult(QPX_STATUS eStatus, const char* strSuccess, const char* strFailure) {
  return ReportDriveResult(gpQuveraDrive, eStatus, strSuccess, strFailure);
}

bool IsLimitedHostDriver(const DRIVE_INFO* pDrive) {
  const NVME_DRIVER_TYPE eDriver = pDrive->NVMEDriveInfo.eDriverType;
  return pDrive->eDriveType == NVME && (eDriver == WINDOWS10_INBOX_DRIVER || eDriver == INTEL_RST_DRIVER);
}

// With -r the || stops before the prompt, so a suppressed run never waits for input.
bool ManageUserConfirms() { return gbIsSuppressSet || AreYouSurePrompt() == 0; }
