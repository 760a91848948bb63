// The number of pages of one SMART log, from the SMART log directory.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "record/drive_info.h"

// Reads the SMART log directory (SMART READ LOG of log 00h, one page) and
// gives the page count of log nLogPageNo (0-255) in *pusPageCount. The read's
// failure is returned with *pusPageCount unchanged; 6 for a null argument or
// an address beyond 255.
QPX_STATUS GetSMARTLogPageCount(PDRIVE_INFO pDrive, int nLogPageNo, uint16_t* pusPageCount);
