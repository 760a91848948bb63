// The text block of one drive in the detailed listing (-L -d).
#pragma once

#include <cstdint>

#include "record/drive_info.h"

// Name, capacity, the namespaces and link speed of an NVMe drive, status,
// write buffer and power values, life remaining and TCG state. uiPowerLimit
// is the power value the list command read for an NVMe drive.
void DisplayListDriveInfo(PDRIVE_INFO pDrive, uint32_t uiPowerLimit);
