// One drive of the detailed listing (-L -d): the values read for it besides
// its record, its text block and the NVMe lines that follow the block.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Lists the drive. A failing query is reported with strFailure (a power
// value or temperature threshold that cannot be read ends the drive's
// lines there; an SMBus state that cannot be read shows "N/A" and is
// reported after the lines). 0, or the status of the latest failure.
QPX_STATUS ListDriveDetails(PDRIVE_INFO pDrive, const char* strFailure);
