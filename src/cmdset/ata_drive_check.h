// The drive-check record the tool keeps on a SATA drive: the time and result
// of the last check, in host vendor log 99h.
#pragma once

#include "record/drive_info.h"

#define ATA_LOG_DRIVE_CHECK 0x99
// Room for the date text ReadDriveCheckResult writes.
#define DRIVE_CHECK_DATE_TEXT_SIZE 26

// Reads the record: strDateTime (DRIVE_CHECK_DATE_TEXT_SIZE characters) gets
// the time of the check as ctime renders it without the line break,
// *bResult whether it passed. 20 when the log cannot be read, 149 (date text
// empty) when no check was recorded.
int ReadDriveCheckResult(PDRIVE_INFO pDrive, char* strDateTime, bool* bResult);
// Writes a record with the current time and the result (SATA drives only;
// 18 for others).
int WriteDriveCheckResult(PDRIVE_INFO pDrive, bool bReturnStatus);
