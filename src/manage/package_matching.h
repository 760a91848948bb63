// Whether a package was made for a drive: model, firmware type, the product
// code of the stage folders, form factor and capacity.
#pragma once

#include <string>

#include "base/status.h"
#include "base/updater_request.h"
#include "record/drive_info.h"

// The part number that gives a drive's form factor: for SATA drives IDENTIFY
// words 147-153 when they open with "QVFD" or "GUFD", else (and for every
// other drive) the record's model number from "QVFD", else from "GUFD".
// False when the identify read fails or there is no part number.
bool GetFormFactorPartNumber(PDRIVE_INFO pDrive, std::string* pPartNumber);
// The part number from position 6 on (the form-factor code and what follows).
const char* FormFactorCodeText(const std::string& strPartNumber);
// "U.2" or "M.2" for the form-factor code at positions 6-7, "" for a code not
// in the table; P4G10 drives know the first M.2 code only.
const char* FormFactorOfPartNumber(const std::string& strPartNumber, bool bP4G10);

bool IsModelMatch(PDRIVE_INFO pDrive, const char* strFirmwareModel);
QPX_STATUS IsFirmwareTypeMatch(PDRIVE_INFO pDrive, const char* strFirmwareType, bool* bIsTypeMatch);
QPX_STATUS IsProductCodeMatch(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool* bIsCodeMatch,
                              bool bMultiStage);
// 0 when the drive matches the version-1 package; else the status, reported.
QPX_STATUS IsDriveMatch(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool bMultiStage);
