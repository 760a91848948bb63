/*
 * Moves whole ATA logs between drive and memory. Reads and writes of any length go through one
 * chunk loop, TransferLog, which sets up the registers for each command and stops at the first
 * failure. The raw reads first take the log's size from the directory, compare it with the
 * caller's buffer and only then fetch the pages through ReadLogPageEx. The directory is remembered
 * per drive after a good read, so asking for the size of several logs need not send a command each
 * time. ReadLogPage128 stands apart: it sends a single command of fixed length.
 */
#include "cmdset/ata_logs.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "record/ata_layouts.h"
#include "transport/read_memo.h"

namespace {

constexpr unsigned kLogChunkMax = 255;
constexpr unsigned kLogChunkUsbWrite = 240;
constexpr unsigned kLogChunkLarge = 128;
constexpr unsigned kLogChunkDefault = 48;
constexpr unsigned char kLogVendorE1 = 0xE1;
constexpr int kLogTimeoutS = 20;

// Models that read 128 pages per command (255 from log E1h).
bool ReadsLargeChunks(DRIVE_MODEL eModel) {
  // The ranges follow the order of the DRIVE_MODEL enumerators, so a model inserted between two
  // bounds gets large chunks without any change here.
  return eModel == JV470 || (eModel >= S3R60 && eModel <= S6K20MAX) ||
         (eModel >= S6N30ECO && eModel <= S6N30MAX) || (eModel >= S6N31 && eModel <= JV880) ||
         (eModel >= S6T50MAX && eModel <= S6T50BOOT);
}

unsigned ReadChunkLimit(const DRIVE_INFO* pDrive, unsigned char ucPageNo) {
  // eModel is looked at for SATA drives only; other drives get the largest chunk.
  if (pDrive->eDriveType != SATA) return kLogChunkMax;
  if (!ReadsLargeChunks(pDrive->eModel)) return kLogChunkDefault;
  return ucPageNo == kLogVendorE1 ? kLogChunkMax : kLogChunkLarge;
}

// Sends usPageCount pages of one log in chunks of at most uiLimit pages;
// tf and prev are the working registers and hold the last chunk's answer.
int TransferLog(const char* func, PDRIVE_INFO pDrive, uint8_t ucCommand, ATA_DATA_TRANSFER eDir,
                unsigned char ucPageNo, unsigned short usPageCount, unsigned char* pData,
                unsigned uiLimit, bool bPageHighInPreviousLbaLow, ATA_TASKFILE& tf,
                ATA_TASKFILE& prev) {
  for (unsigned uiDone = 0; uiDone < usPageCount;) {
    // The last chunk takes what is left: 300 pages with a limit of 128 go as 128, 128 and 44
    // pages, at offsets 0, 128 and 256.
    const unsigned uiCount = std::min(uiLimit, static_cast<unsigned>(usPageCount) - uiDone);
    // The previous command left its answer in both register sets, so they are cleared before each
    // chunk.
    memset(&tf, 0, sizeof(tf));
    memset(&prev, 0, sizeof(prev));
    tf.input.ucCommand = ucCommand;
    tf.input.ucSectorCount = static_cast<uint8_t>(uiCount);
    // Stays zero with the limits passed in this file, as none is above 255 pages.
    prev.input.ucSectorCount = static_cast<uint8_t>(uiCount >> 8);
    tf.input.ucSectorNumber = ucPageNo;
    // The page offset is split over two registers: offset 256 puts 0 here and 1 into the previous
    // set, offset 128 puts 128 here and 0 there.
    tf.input.ucCylinderLow = static_cast<uint8_t>(uiDone);
    if (bPageHighInPreviousLbaLow) {
      prev.input.ucSectorNumber = static_cast<uint8_t>(uiDone >> 8);
    } else {
      prev.input.ucCylinderLow = static_cast<uint8_t>(uiDone >> 8);
    }
    int nLength = static_cast<int>(uiCount * ATA_SECTOR_SIZE);
    int nStatus = RefineATAStatus(
        SendATACommand(pDrive, nullptr, eDir, &tf, &prev,
                       pData + static_cast<size_t>(uiDone) * ATA_SECTOR_SIZE, &nLength,
                       kLogTimeoutS),
        tf);
    // Nothing is retried. Chunks before this one have already been transferred, so a failed write
    // can leave the log partly changed.
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(func, LOGLEVEL_ERROR,
                 eDir == ATA_DATA_IN
                     ? "Failed to read from firmware log %u sectors at offset %u. Return Status %d"
                     : "Failed to write to firmware log %u sectors at offset %u. Return Status %d",
                 uiCount, uiDone, nStatus);
      return nStatus;
    }
    uiDone += uiCount;
  }
  return QPX_STATUS_SUCCESS;
}

// Whole-log read shared by the unified SMART log and any other log address.
typedef struct _RAW_LOG_TEXTS {
  // Format strings for LogMessage. Each is given the log address as its one argument, which a text
  // without a conversion leaves unused.
  const char* strCountFailed;
  const char* strCountZero;
  const char* strReadFailed;
} RAW_LOG_TEXTS;

// Works in a fixed order: page count, size check, buffer check, SMART on if asked for, read, SMART
// off again. The size comes before the buffer check, so a caller can pass a null pBuffer with size
// 0 to learn how many bytes it needs.
int ReadRawLog(const char* func, PDRIVE_INFO pDrive, int nLogPageNo, int* pnBufferSize,
               unsigned char* pBuffer, bool bEnableSmart, const RAW_LOG_TEXTS& texts) {
  unsigned short usPageCount = 0;
  int nStatus = GetGPLLogPageCount(pDrive, nLogPageNo, &usPageCount);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, texts.strCountFailed, nLogPageNo);
    return nStatus;
  }
  if (usPageCount == 0) {
    LogMessage(func, LOGLEVEL_ERROR, texts.strCountZero, nLogPageNo);
    return QPX_STATUS_PAGE_NOT_FOUND;
  }
  // Fits an int even for the largest count: 65535 pages are 33,553,920 bytes.
  const int nNeeded = usPageCount * ATA_SECTOR_SIZE;
  if (nNeeded > *pnBufferSize) {
    *pnBufferSize = nNeeded;
    // *pnBufferSize changes only on this path; when the buffer is large enough, it keeps the
    // caller's value and not the length of the log.
    return QPX_STATUS_INSUFFICIENT_MEMORY;
  }
  if (!pBuffer) return QPX_STATUS_INVALID_PARAMETER;

  // SMART is enabled only for this read and disabled again afterwards.
  const bool bEnabledHere = bEnableSmart && !pDrive->SataDriveInfo.bSMARTEnabled;
  // The decision is held in a variable because ManageSmartValue updates bSMARTEnabled; testing the
  // flag again after the read would show SMART as enabled and lose the fact that it was off
  // before.
  if (bEnabledHere) {
    nStatus = ManageSmartValue(pDrive, true);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(func, LOGLEVEL_ERROR,
                 "SMART is disabled on %s, enabling smart failed with status %d\n",
                 pDrive->strDriveId, nStatus);
      return nStatus;
    }
  }
  nStatus = ReadLogPageEx(pDrive, static_cast<unsigned char>(nLogPageNo), usPageCount,
                          reinterpret_cast<unsigned short*>(pBuffer), 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, texts.strReadFailed, nLogPageNo);
    // No return here: SMART must still be switched off again below when this call has enabled it.
    nStatus = QPX_STATUS_PAGE_NOT_FOUND;
  }
  if (bEnabledHere) {
    int nRestore = ManageSmartValue(pDrive, false);
    if (nRestore != QPX_STATUS_SUCCESS) {
      LogMessage(func, LOGLEVEL_ERROR, "Failed to re-disable smart!\n");
      // A failed restore takes the place of the read's status, so the caller sees an error even
      // though pBuffer may hold the complete log.
      return nRestore;
    }
  }
  return nStatus;
}

}  // namespace

int ReadLogPageEx(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned short usPageCount,
                  unsigned short* pLogPage, int nWorkAroundBug) {
  if (!pDrive || !pLogPage || usPageCount == 0) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char* pData = reinterpret_cast<unsigned char*>(pLogPage);
  // After a failed chunk the pages behind it are never requested, and they read as zero instead of
  // old buffer contents.
  memset(pData, 0, static_cast<size_t>(usPageCount) * ATA_SECTOR_SIZE);
  ATA_TASKFILE tf, prev;
  return TransferLog(__func__, pDrive, ATA_READ_LOG_EXT, ATA_DATA_IN, ucPageNo, usPageCount, pData,
                     ReadChunkLimit(pDrive, ucPageNo), nWorkAroundBug == 1, tf, prev);
}

int WriteLogPageEx(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned short usPageCount,
                   unsigned short* pLogPage) {
  if (!pDrive || !pLogPage || usPageCount == 0) return QPX_STATUS_INVALID_PARAMETER;
  // The bridge flag belongs to the SATA part of the record, so the drive type is tested first.
  const unsigned uiLimit =
      pDrive->eDriveType == SATA && pDrive->SataDriveInfo.bUSBSATADevice ? kLogChunkUsbWrite
                                                                          : kLogChunkMax;
  unsigned char* pData = reinterpret_cast<unsigned char*>(pLogPage);
  ATA_TASKFILE tf, prev;
  int nStatus = TransferLog(__func__, pDrive, ATA_WRITE_LOG_EXT, ATA_DATA_OUT, ucPageNo,
                            usPageCount, pData, uiLimit, false, tf, prev);
  // The count registers and the three words logged below belong together only if the whole write
  // was one command, hence the test against uiLimit.
  if (nStatus == QPX_STATUS_ATA_ERROR_CMD_ABORTED && ucPageNo == ATA_LOG_SCT_COMMAND_STATUS &&
      usPageCount <= uiLimit) {
    // The first three words of an SCT command are its action, function and
    // feature code; the drive explains the abort in the count registers.
    const unsigned uiExtendedStatus =
        static_cast<unsigned>(prev.output.ucSectorCount) << 8 | tf.output.ucSectorCount;
    LogMessage(__func__, LOGLEVEL_ERROR,
               "SCT Command Aborted. Action = 0x%04X Function = 0x%04X Feature = 0x%04X Ext. "
               "Status Code = %04X\n",
               pLogPage[0], pLogPage[1], pLogPage[2], uiExtendedStatus);
  }
  return nStatus;
}

int ReadLogPage128(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned short usPageCount,
                   unsigned short* pLogPage) {
  if (!pDrive || !pLogPage) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char* pData = reinterpret_cast<unsigned char*>(pLogPage);
  // usPageCount limits only how much is cleared, at most 131072 / 512 = 256 pages. The command
  // below asks for 256 pages whatever its value, so the buffer must have the full size even for a
  // small count.
  const unsigned uiClear = std::min<unsigned>(usPageCount, ATA_READ_LOG_PAGE128_SIZE / ATA_SECTOR_SIZE);
  memset(pData, 0, static_cast<size_t>(uiClear) * ATA_SECTOR_SIZE);
  ATA_TASKFILE tf, prev;
  memset(&tf, 0, sizeof(tf));
  memset(&prev, 0, sizeof(prev));
  tf.input.ucCommand = ATA_READ_LOG_EXT;
  prev.input.ucSectorCount = 1;  // 256 pages: count 15:8 = 1, 7:0 = 0
  tf.input.ucSectorNumber = ucPageNo;
  int nLength = ATA_READ_LOG_PAGE128_SIZE;
  int nStatus = RefineATAStatus(
      SendATACommand(pDrive, nullptr, ATA_DATA_IN, &tf, &prev, pData, &nLength, kLogTimeoutS), tf);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Failed to read from firmware log 256 sectors at offset %u. Return Status %d", 0u,
               nStatus);
  }
  return nStatus;
}

int GetGPLLogPageCount(PDRIVE_INFO pDrive, int nLogPageNo, unsigned short* pusPageCount) {
  if (!pDrive || !pusPageCount || nLogPageNo < 0 || nLogPageNo > 0xFF) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  unsigned short ausDirectory[ATA_SECTOR_SIZE / 2];
  unsigned char* pDirectory = reinterpret_cast<unsigned char*>(ausDirectory);
  // Word n of the directory is the page count of log n, so one 512-byte page answers for all 256
  // addresses.
  if (!RecallDriveRead(pDrive, DRIVE_READ_ATA_LOG_DIRECTORY, 0, pDirectory, sizeof ausDirectory)) {
    const int nStatus = ReadLogPageEx(pDrive, ATA_LOG_DIRECTORY_ADDRESS, 1, ausDirectory, 0);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    // Only a good read is kept; after a failure the next call asks the drive again.
    KeepDriveRead(pDrive, DRIVE_READ_ATA_LOG_DIRECTORY, 0, pDirectory, sizeof ausDirectory);
  }
  *pusPageCount = ausDirectory[nLogPageNo];
  return QPX_STATUS_SUCCESS;
}

int GetRawUnifiedSMARTLog(PDRIVE_INFO pDrive, int* pnBufferSize, unsigned char* pBuffer) {
  if (!pDrive || !pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  static const RAW_LOG_TEXTS kTexts = {
      "Unable to get the page count for SMART Unified Log page : %d",
      "Page count is zero for SMART Unified Log",
      "Unable to read SMART Unified Log page",
  };
  // The unified log is the one read here that may switch SMART on for its duration.
  return ReadRawLog(__func__, pDrive, ATA_LOG_UNIFIED_SMART, pnBufferSize, pBuffer, true, kTexts);
}

int GetRawSMARTLog(PDRIVE_INFO pDrive, int nLogPageNo, int* pnBufferSize, unsigned char* pBuffer) {
  // ReadRawLog narrows the address to one byte for the read, so a larger value has to be refused
  // and not cut down to another log.
  if (!pDrive || !pnBufferSize || nLogPageNo < 0 || nLogPageNo > 0xFF) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  static const RAW_LOG_TEXTS kTexts = {
      "Unable to get the page count for Log page 0x%X ",
      "Page count is zero for Log page:0x%X",
      "Unable to read Log page:0x%X",
  };
  return ReadRawLog(__func__, pDrive, nLogPageNo, pnBufferSize, pBuffer, false, kTexts);
}
