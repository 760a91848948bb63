// Whether a SATA drive reports a device fault.
#pragma once

#include "record/drive_info.h"

// Sends IDENTIFY DEVICE and answers bit 5 (device fault) of the returned
// status register: 1 or 0, or -1 when the command fails.
int CheckIsDeviceFaultSet(PDRIVE_INFO pDrive);
