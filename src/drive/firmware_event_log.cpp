/*
 * Reads a SATA drive's event log, saves it to a file, finds the texts of its event ids, and sends
 * vendor-unique commands between an unlock and a lock. GetRawFirmwareLog does the reading for the
 * other log functions: given too small a size it answers with the needed one, and called again
 * with enough room it delivers the log. Some models are read with SMART switched on, so the read
 * may change the drive's state for a moment and then puts it back.
 */
#include "drive/firmware_event_log.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/file_utils.h"
#include "base/log.h"
#include "catalogue/firmware_event_catalogue.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_logs.h"
#include "vu/sata_vu_actions.h"
#include "vu/sata_vu_model_sets.h"
#include "vu/sata_vu_unlock.h"

namespace {

constexpr unsigned char kFirmwareEventLog = 0xA0;
constexpr int kShipUnlockTimeoutSeconds = 20;

// Models whose log is read with SMART enabled.
bool NeedsSmartForLog(DRIVE_MODEL eModel) {
  switch (eModel) {
    case JV470: case S3R60: case S3R80: case S6K20ECO: case S6K20PRO: case S6K20MAX: case S6N30ECO:
    case S6N30PRO: case S6N30MAX: case S6N31: case S6N32: case RK710: case S3W50: case JV880:
    case S6T50MAX: case S6T50PRO: case S6T50BOOT: case S6V80MAX: case S6V80PRO: case S6V80BOOT:
      return true;
    default:
      return false;
  }
}

// The buffer is cleared before the text is checked, so an unknown id leaves an empty string and
// not the caller's old content. Longer texts are cut: with nLength 5, "ABCDEFG" becomes "ABCD".
QPX_STATUS CopyDescription(const char* strText, char* strDescription, int nLength) {
  if (!strDescription || nLength < 1) return QPX_STATUS_INVALID_PARAMETER;
  memset(strDescription, 0, static_cast<size_t>(nLength));
  if (!strText) return QPX_STATUS_INVALID_PARAMETER;
  strncpy(strDescription, strText, static_cast<size_t>(nLength - 1));
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS GetRawFirmwareLog(PDRIVE_INFO pDrive, int* pnBufferSize, unsigned char* pBuffer) {
  if (!pDrive || !pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  unsigned short usPageCount = 0;
  // nCount receives a status, not a count; the number of pages comes back through usPageCount.
  const int nCount = GetGPLLogPageCount(pDrive, kFirmwareEventLog, &usPageCount);
  if (nCount != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get the sector count for Firmware Error Log page : %d", nCount);
    return static_cast<QPX_STATUS>(nCount);
  }
  if (usPageCount == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Page count is zero for Firmware error log");
    return QPX_STATUS_PAGE_NOT_FOUND;
  }
  const int nSize = usPageCount * ATA_SECTOR_SIZE;
  // The size test must stay ahead of the null-buffer test: a caller learns the size by passing 0
  // and no buffer, and the reverse order would refuse that query.
  if (nSize > *pnBufferSize) {
    *pnBufferSize = nSize;
    return QPX_STATUS_INSUFFICIENT_MEMORY;
  }
  if (!pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // The drive type is tested first because bSMARTEnabled has meaning only in a SATA record. The
  // answer is kept in a local so that the restore after the read matches what was done here, even
  // if the record changes in between.
  const bool bEnableSmart = pDrive->eDriveType == SATA && NeedsSmartForLog(pDrive->eModel) &&
                            !pDrive->SataDriveInfo.bSMARTEnabled;
  if (bEnableSmart) {
    const int nStatus = ManageSmartValue(pDrive, true);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "SMART is disabled on %s, enabling smart failed with status %d\n",
                 pDrive->strDriveId, nStatus);
      return static_cast<QPX_STATUS>(nStatus);
    }
  }
  QPX_STATUS eResult = QPX_STATUS_SUCCESS;
  if (ReadLogPageEx(pDrive, kFirmwareEventLog, usPageCount, reinterpret_cast<unsigned short*>(pBuffer), 0) !=
      QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to read Firmware Error Log page");
    eResult = QPX_STATUS_PAGE_NOT_FOUND;
  }
  // Runs after a failed read too, so that SMART does not stay on. If switching it off fails, that
  // status replaces the read's result, and a caller can get an error although pBuffer was filled.
  if (bEnableSmart) {
    const int nStatus = ManageSmartValue(pDrive, false);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to re-disable smart!\n");
      eResult = static_cast<QPX_STATUS>(nStatus);
    }
  }
  return eResult;
}

QPX_STATUS GetFirmwareLogClientDrive(PDRIVE_INFO pDrive, int* pnBufferSize, unsigned char* pBuffer, int) {
  if (!pDrive || !pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eStatus = GetRawFirmwareLog(pDrive, pnBufferSize, pBuffer);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get the firmware log Status : %d", eStatus);
  }
  return eStatus;
}

QPX_STATUS GetErrorEventLog(PDRIVE_INFO pDrive, const char* strFileName) {
  if (!pDrive || !strFileName) return QPX_STATUS_INVALID_PARAMETER;
  // Only SATA drives keep this log, and only SATA records hold the state
  // the read looks at.
  if (pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  int nSize = 0;
  // Size 0 makes this a pure size query. A log has at least one page once the count is accepted,
  // so the expected answer is QPX_STATUS_INSUFFICIENT_MEMORY and any other result is a failure.
  const QPX_STATUS eQuery = GetRawFirmwareLog(pDrive, &nSize, nullptr);
  if (eQuery != QPX_STATUS_INSUFFICIENT_MEMORY) return eQuery;
  std::vector<unsigned char> buffer;
  try {
    buffer.assign(static_cast<size_t>(nSize), 0);
  } catch (const std::bad_alloc&) {
    return QPX_STATUS_MALLOC_FAILED;
  }
  // The page count is asked for again here. If the log grew since the query, the size test fails
  // and the caller gets 20, as for any other failure of this call.
  if (GetRawFirmwareLog(pDrive, &nSize, buffer.data()) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to read Firmware Error Log page");
    return QPX_STATUS_PAGE_NOT_FOUND;
  }
  FILE* fp = OpenOutputFile(strFileName, false);
  if (!fp) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open file %s", strFileName);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  const bool bWritten = fwrite(buffer.data(), buffer.size(), 1, fp) == 1;
  // The close is checked as well because buffered data may reach the file only then; it also runs
  // after a failed write, so the handle is released.
  const bool bClosed = fclose(fp) == 0;
  if (!bWritten || !bClosed) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to write into file %s", strFileName);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetFirmwareLogDescriptionClientDrive(uint32_t usEntryID, char* strDescription, int nLength) {
  return CopyDescription(
      FindFirmwareEventDescription(gaFirmwareEventDescriptions, gnFirmwareEventDescriptionCount, usEntryID),
      strDescription, nLength);
}

QPX_STATUS GetFirmwareRLCEventLogDescriptionMeridane(uint32_t usEntryID, char* strDescription, int nLength) {
  return CopyDescription(
      FindFirmwareEventDescription(gaReadRetryEventDescriptions, gnReadRetryEventDescriptionCount, usEntryID),
      strDescription, nLength);
}

void GetClientFirmwareError(uint16_t usEntryID, int* pnLogSubType) {
  if (pnLogSubType) *pnLogSubType = FirmwareEventSubtype(usEntryID);
}

// Each step runs only while the ones before it succeeded, so a failed first save leaves the
// parameter unwritten. The lock is sent on every path past the null check, even after a failed
// unlock, and its result does not change the returned status.
QPX_STATUS WriteSingleParameter(PDRIVE_INFO pDrive, uint8_t ucParamId, uint32_t uiValue) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  int nStatus = VUUnlockCommand(pDrive);
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = VUSaveParameterData(pDrive, 0);
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = VUWriteSingleParameter(pDrive, ucParamId, uiValue);
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = VUSaveParameterData(pDrive, 1);
  VULockCommand(pDrive);
  return static_cast<QPX_STATUS>(nStatus);
}

QPX_STATUS ShipDrivePrep(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The model list counts only for SATA drives; a drive of another type takes the guarded path
  // whatever its model.
  const bool bGuarded = !(pDrive->eDriveType == SATA && IsVUNoGuardModel(pDrive->eModel));
  if (!bGuarded) {
    const int nStatus = VUShipDrivePreparation(pDrive);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "VU Ship Drive Prep Failed for %s (Serial No. %s)\n", pDrive->strDriveId,
                 pDrive->strSerialNumber);
    }
    return static_cast<QPX_STATUS>(nStatus);
  }
  // The scope locks again on every path, after a failed preparation too.
  VUUnlockScope unlock(pDrive, kShipUnlockTimeoutSeconds);
  if (unlock.UnlockStatus() != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "VU Unlock Failed for %s (Serial No. %s)\n", pDrive->strDriveId,
               pDrive->strSerialNumber);
    return static_cast<QPX_STATUS>(unlock.UnlockStatus());
  }
  const int nStatus = VUShipDrivePreparation(pDrive);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "VU Ship Drive Prep Failed for %s (Serial No. %s)\n", pDrive->strDriveId,
               pDrive->strSerialNumber);
  }
  return static_cast<QPX_STATUS>(nStatus);
}
