// The host memory buffer of an NVMe drive (-L -h).
#pragma once

#include "record/drive_info.h"

// A drive that is not NVMe prints nothing.
void DisplayHMBInfo(PDRIVE_INFO pDrive);
