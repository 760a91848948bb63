// Whether a package was made for a drive: model, firmware type, the product
// code of the stage folders, form factor and capacity.
#pragma once

#include "base/status.h"
#include "base/updater_request.h"
#include "record/drive_info.h"

bool IsModelMatch(PDRIVE_INFO pDrive, const char* strFirmwareModel);
QPX_STATUS IsFirmwareTypeMatch(PDRIVE_INFO pDrive, const char* strFirmwareType, bool* bIsTypeMatch);
QPX_STATUS IsProductCodeMatch(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool* bIsCodeMatch,
                              bool bMultiStage);
// 0 when the drive matches the version-1 package; else the status, reported.
QPX_STATUS IsDriveMatch(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool bMultiStage);
