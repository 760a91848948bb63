// Helpers of the SATA debug-data steps: the model tests by which they pick
// their logs and dumps, and the read of a log directory.
#pragma once

#include <initializer_list>

#include "base/buffer_utils.h"
#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "record/drive_info.h"

inline bool IsDriveModelIn(const DRIVE_INFO* pDrive, std::initializer_list<MODEL_SPAN> spans) {
  return IsModelInRanges(pDrive->eModel, spans);
}

inline bool IsSataModelIn(const DRIVE_INFO* pDrive, std::initializer_list<MODEL_SPAN> spans) {
  return pDrive->eDriveType == SATA && IsDriveModelIn(pDrive, spans);
}

// S6N31 firmware whose third and fourth characters are "QY", "HK" or "AK"
// keeps its workload log and its firmware table elsewhere.
inline bool IsS6N31WorkloadFirmware(const DRIVE_INFO* pDrive) {
  if (pDrive->eModel != S6N31 || pDrive->strFirmwareRev[0] == '\0' || pDrive->strFirmwareRev[1] == '\0') return false;
  const char* rev = pDrive->strFirmwareRev;
  for (const char* code : {"QY", "HK", "AK"})
    if (rev[2] == code[0] && rev[3] == code[1]) return true;
  return false;
}

// A log directory (one sector) through read(pDirectory), read once more when
// it comes back empty; failures are logged under strName as those of the
// strKind ("SMART", "GPL") log directory.
template <typename Read>
QPX_STATUS ReadLogDirectory(PDRIVE_INFO pDrive, unsigned char* pDirectory, const char* strName, const char* strKind,
                            Read read) {
  for (int nTry = 0; nTry < 2; ++nTry) {
    const int nStatus = read(pDirectory);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(strName, LOGLEVEL_ERROR, "Failed to get %s Log directory on drive %s\n", strKind, pDrive->strDriveId);
      return static_cast<QPX_STATUS>(nStatus);
    }
    if (CheckEmptyBuffer(pDirectory, ATA_SECTOR_SIZE) == QPX_STATUS_SUCCESS) return QPX_STATUS_SUCCESS;
  }
  LogMessage(strName, LOGLEVEL_ERROR, "Failed to get valid %s Log directory on drive %s\n", strKind,
             pDrive->strDriveId);
  return QPX_STATUS_SYSTEM_ERROR;
}
