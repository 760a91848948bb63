// The extended firmware revision of a SATA drive, read afresh from its
// IDENTIFY DEVICE data.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Room for the longest revision and its terminator.
#define EXTENDED_FIRMWARE_VERSION_SIZE 11

// Reads IDENTIFY DEVICE and writes into strOut (EXTENDED_FIRMWARE_VERSION_SIZE
// bytes) the 10-character extended revision of words 129-133 for the older
// SATA models (1000-1014), the 8-character revision of words 23-26 for all
// others; trimmed and cleaned. An aborted command whose data is valid and
// not empty still counts. Returns 0, 6 for a null argument, 18 for a drive
// that is not SATA, or the failure.
QPX_STATUS GetExtendedFirmwareVersion(PDRIVE_INFO pDrive, char* strOut);
