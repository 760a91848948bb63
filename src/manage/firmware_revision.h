// Firmware revisions of a drive and of stage folders as comparable numbers,
// the drive's current revision (for NVMe drives that of the firmware slot in
// use), the order of stage folders and the upgrade and downgrade decisions.
#pragma once

#include "base/status.h"
#include "base/updater_request.h"
#include "manage/package_catalogue.h"
#include "record/drive_info.h"

bool GetFirmwareVersionString(PDRIVE_INFO pDrive, char* strFirmwareString);
bool GetFirmwareVersion(PDRIVE_INFO pDrive, char* strFirmwareString);
bool GetFirmwareVersionNvme(PDRIVE_INFO pDrive, char* strFirmwareString, PCOMMONINFO pClientUpdaterInfo);
QPX_STATUS GetSortedFirmwareList(PDRIVE_INFO pDrive, PFIRMWAREREV pFirmwareList, int* pnFwCount);
QPX_STATUS IsUpdateNeeded(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool bMultiStage,
                          bool* bDriveNeedsUpdated);
QPX_STATUS IsDowngradeNeeded(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool* bDriveNeedsDowngrade);
QPX_STATUS IsUpgradeNeeded(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool* bNeedUpdate);

// Helpers shared by the drivers.
// The number a text yields under a scan format; false when it yields none.
bool ReadRevisionNumber(const char* strFormat, const char* strText, int* pnValue);
// A revision whose first two characters are "JX".
bool IsJxRevision(const char* strText);
// The SATA models whose JX revisions follow the JX customer's layout.
bool IsJxLayoutModel(DRIVE_MODEL eModel);
// G620M, H820DC, H840DC.
bool IsG620Family(DRIVE_MODEL eModel);
// A revision that opens with "B", "0" or "E".
bool OpensB0E(const char* strText);
