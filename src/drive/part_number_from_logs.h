// Labels that SATA drives keep in their SMART logs: the part number of SMART
// log B0h and the label text of SMART log DFh.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Room for each text and its terminator.
#define LOG_PART_NUMBER_SIZE 8
#define LOG_LABEL_SIZE 31

// The part number (7 characters) of SMART log B0h into strMPN
// (LOG_PART_NUMBER_SIZE bytes). 6 for a null argument, 18 for a drive that
// is not SATA, 16 when the log buffer cannot be allocated, else the status
// of the log read.
QPX_STATUS GetMPNFromLogPage(PDRIVE_INFO pDrive, char* strMPN);

// The label (30 characters) of SMART log DFh into strMPN (LOG_LABEL_SIZE
// bytes); results as GetMPNFromLogPage.
QPX_STATUS Get8SLabel(PDRIVE_INFO pDrive, char* strMPN);
