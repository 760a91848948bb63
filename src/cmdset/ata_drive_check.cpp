/*
 * Keeps the outcome of the last drive check on the drive itself, as one 512-byte log page. The
 * writer puts the present time and a pass flag into a cleared record and sends it with SMART WRITE
 * LOG; the reader fetches the same log address with READ LOG EXT. A zero time means that the page
 * holds no record, so the time stamp is what makes a record count.
 */
#include "cmdset/ata_drive_check.h"

#include <cstring>
#include <ctime>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "record/ata_layouts.h"
#include "cmdset/ata_logs.h"
#include "platform/platform.h"

namespace {

// No check has been recorded on the drive.
constexpr int kStatusNoDriveCheckRecord = 149;

}  // namespace

int ReadDriveCheckResult(PDRIVE_INFO pDrive, char* strDateTime, bool* bResult) {
  if (!pDrive || !strDateTime || !bResult) return QPX_STATUS_INVALID_PARAMETER;
  strDateTime[0] = '\0';
  // ReadLogPageEx clears and fills one whole 512-byte page here, so the record type must not be
  // smaller than that.
  DRIVE_CHECK_RECORD record;
  int nStatus = ReadLogPageEx(pDrive, ATA_LOG_DRIVE_CHECK, 1,
                              reinterpret_cast<unsigned short*>(&record), 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Unable to read drive check result Log page, drive %s, Error - %d",
               pDrive->strDriveId, nStatus);
    // The status of the failed read goes to the log only; the caller gets 20 whatever the cause,
    // and *bResult stays untouched.
    return QPX_STATUS_PAGE_NOT_FOUND;
  }
  if (record.llCheckTime == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Inline tool record was not found, drive %s, Error - %d",
               pDrive->strDriveId, kStatusNoDriveCheckRecord);
    return kStatusNoDriveCheckRecord;
  }
  // ctime_r needs the 26 characters the caller provides; it fails for a year
  // it cannot render, which leaves the text empty.
  const time_t tCheck = static_cast<time_t>(record.llCheckTime);
  if (ctime_r(&tCheck, strDateTime)) {
    strDateTime[strcspn(strDateTime, "\n")] = '\0';
  } else {
    strDateTime[0] = '\0';
  }
  *bResult = record.ucResult == 1;
  return QPX_STATUS_SUCCESS;
}

int WriteDriveCheckResult(PDRIVE_INFO pDrive, bool bReturnStatus) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "WriteDriveCheckResult command is not supported for the drive %s\n",
               pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  DRIVE_CHECK_RECORD record;
  // The whole page is sent to the drive, so the bytes that get no value below must be zero and not
  // stack contents.
  memset(&record, 0, sizeof(record));
  record.llCheckTime = static_cast<int64_t>(PlatformTimeNow());
  record.ucResult = bReturnStatus ? 1 : 0;
  int nStatus =
      AtaWriteSMARTLogPage(pDrive, ATA_LOG_DRIVE_CHECK, reinterpret_cast<unsigned char*>(&record));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "AtaWriteSMARTLogPage failed, drive %s, Error - %d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}
