// The result texts of the erase and format operations.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// The failure (nIsSuccess 0) or success (1) text of the operation, or null
// where the operation has none.
const char* EraseResultText(FORMATOPTIONS eOption, int nIsSuccess, const DRIVE_INFO* pDrive);

// Prints the status block of eStatus with the operation's failure or success
// text (only the block where it has none); returns eStatus.
QPX_STATUS DisplayMessage(QPX_STATUS eStatus, FORMATOPTIONS eOption, int nIsSuccess, PDRIVE_INFO pDrive);
