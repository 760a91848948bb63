// The SCSI log pages behind the health values of a SAS record: informational
// exceptions (temperatures), start-stop cycle counter, protocol specific
// (negotiated link rate), solid state media (percentage used) and the maker's
// power-on time. Each reader reads its page, sets its field of the SAS part's
// sSmart and, when a directory is given, writes the page into a file there.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// strOutputDir may be null (no file). The file holds exactly the bytes of the
// page the drive returned (never more than were read). Returns 0, the status
// of LOG SENSE, or 8 when the file cannot be created or written.
QPX_STATUS GetDriveTemperature(PDRIVE_INFO pDrive, const char* strOutputDir);      // 2Fh, 16 bytes
QPX_STATUS GetStartStopCyclesCount(PDRIVE_INFO pDrive, const char* strOutputDir);  // 0Eh, 40 bytes
QPX_STATUS GetNegotiatedLinkSpeed(PDRIVE_INFO pDrive, const char* strOutputDir);   // 18h, 220 bytes
QPX_STATUS GetPercentLifeUsed(PDRIVE_INFO pDrive, const char* strOutputDir);       // 11h, 12 bytes
QPX_STATUS GetPowerOnHours(PDRIVE_INFO pDrive, const char* strOutputDir);          // 3Eh, 40 bytes
