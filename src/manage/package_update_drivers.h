// Carrying out a version-1 package update: the images of one folder, the
// stage walks up and down, the format unit after a SAS update, and the run
// over the drive table with the prompt, result lines and the run's status.
#pragma once

#include <string>

#include "base/status.h"
#include "base/updater_request.h"
#include "record/drive_info.h"

QPX_STATUS UpdateFirmware(PDRIVE_INFO pDrive, const char* strFwdir, PCOMMONINFO pClientUpdaterInfo);
QPX_STATUS PerformUpdates(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, const char* strTempPath);
QPX_STATUS MultiStageUpdate(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo);
QPX_STATUS MultiStageDowngrade(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo);
QPX_STATUS FormatUnitSASDrive(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo);
QPX_STATUS ClientFirmwareUpdater(PALL_DRIVE_INFO pAllQuveraDrives, PCOMMONINFO pClientUpdaterInfo);

// The prompt of a package update: the -n drive or every drive of the model,
// with or without the format unit; strEveryDriveFormat is the text for every
// drive without it (%s: the model).
std::string UpdatePromptText(PCOMMONINFO pInfo, const char* strEveryDriveFormat);
// The result line of a drive that reported busy during its update.
extern const char kUpdateDriveBusyText[];

// A row of the drive table that could not be read when the drives were
// listed (busy, or not answering). Its model is not known, so the package
// may be for it: unless its model is known and bModelMatches is false, the
// drive is named as not updated, with the reason, in text and (with JSON) as
// its result, and the row's status is answered. 0 for a row that was read.
QPX_STATUS ReportUnreadDrive(PALL_DRIVE_INFO pAll, int nRow, PCOMMONINFO pInfo, bool bModelMatches);

// The run's status after a drive's outcome: the first failure stays; 59 (a
// success that needs a restart) is kept over 0.
QPX_STATUS KeepFirstFailure(QPX_STATUS runStatus, QPX_STATUS driveStatus);
