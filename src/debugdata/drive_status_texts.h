// The "Drive Status" texts of drive-info.txt.
#pragma once

#include <string>

#include "record/drive_info.h"

// The text of a status, from the interface's own rows (a null-ended list,
// looked up first) and then the rows every interface shares; "Unknown drive
// status value %d!" for any other status.
struct DRIVE_STATUS_TEXT {
  DRIVE_STATUS eStatus;
  const char* strText;
};
std::string DriveStatusText(DRIVE_STATUS eStatus, const DRIVE_STATUS_TEXT* pOwnRows);

// The SATA and SAS rows.
extern const DRIVE_STATUS_TEXT kSataSasStatusTexts[];
