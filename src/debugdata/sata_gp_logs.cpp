// The general-purpose logs of a SATA drive in its debug data, with the
// workload log that S6N31 firmware keeps behind its vendor-unique commands.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/buffer_utils.h"
#include "base/byte_fields.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_logs.h"
#include "config/qpx_config.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/sata_debug_helpers.h"
#include "debugdata/sata_standard_logs.h"
#include "drive/drive_enumeration.h"
#include "platform/platform.h"
#include "transport/device_handle.h"
#include "vu/sata_vu_sct.h"

namespace {

constexpr unsigned char kLogInternalStatus = 0x25;
constexpr unsigned char kLogWorkload = 0xA4;
// Holds the two entry counts at offsets 0 and 4 and the version at 16; bytes 8 to 15 keep the FFh
// fill.
constexpr unsigned kHeaderBytes = 20;
// Bytes in front of the entry in the buffer that VUGetVKLLogEntry fills; they are skipped when the
// entry is copied.
constexpr unsigned kEntryScratchHead = 1024;
constexpr unsigned kWorkloadVersion = 2;
// The drive names a workload entry by a 16-bit sequence id.
constexpr uint32_t kMaxWorkloadEntries = 0x10000;
// Spent once for each copy of log 25h that was read, so a full pair adds six seconds to the
// collection.
constexpr unsigned kLogCopyWaitMs = 3000;

// Releases with free, so it must hold memory from malloc, not from new.
typedef std::unique_ptr<unsigned char, FreeDeleter> BUFFER;

// Logs under the name GetGPLogs for the helpers too. The page number is printed in decimal: A4h
// appears as 164 and 25h as 37.
void LogReadFailure(PDRIVE_INFO pDrive, long long llBytes, int nLog) {
  LogMessage("GetGPLogs", LOGLEVEL_ERROR, "Failed to read %d bytes of log page %d from drive %s\n",
             static_cast<int>(llBytes), nLog, pDrive->strDriveId);
}

// Whether the reported counts and sizes of both workload logs describe a log
// that fits the cap; the entry areas are sized in 64 bits.
bool WorkloadBoundsHold(const tAtaWKLDStatus aStatus[2], uint64_t* pullTotal) {
  // A 32-bit product could wrap: 0x10000 entries of 0x10000 bytes would come out as 0 and pass the
  // cap. Testing the cap after each type also keeps the sum from overflowing.
  uint64_t ullTotal = kHeaderBytes;
  for (int t = 0; t < 2; ++t) {
    const tAtaWKLDStatus& s = aStatus[t];
    // The first limit keeps each copied entry inside its type's area, the second keeps the index
    // within the 16-bit sequence id.
    if (s.EntryNum > s.maxEntryNum || s.EntryNum > kMaxWorkloadEntries) return false;
    // An unused type may report size 0; its area then takes only what maxEntryNum times 0 gives,
    // nothing.
    if (s.EntryNum > 0 && s.entrySize == 0) return false;
    ullTotal += static_cast<uint64_t>(s.maxEntryNum) * s.entrySize;
    if (ullTotal > qpxconfig::kSataWorkloadLogMaxBytes) return false;
  }
  *pullTotal = ullTotal;
  return true;
}

// Log A4h assembled from workload log types 0 and 1: a 20-byte header, then
// each type's area of maxEntryNum entries (FFh where no entry was read).
QPX_STATUS GetVKLLogHFERN2(PDRIVE_INFO pDrive, const char* strOutputDir) {
  const char* strName = "GetVKLLogHFERN2";
  tAtaWKLDStatus aStatus[2];
  memset(aStatus, 0, sizeof(aStatus));
  // Both types must be known before the buffer is allocated, because the file holds both areas.
  for (uint16_t t = 0; t < 2; ++t) {
    const int nStatus = VUGetVKLLogStatus(pDrive, t, &aStatus[t]);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(strName, LOGLEVEL_ERROR, "Failed to get HF Log Status!\n");
      LogReadFailure(pDrive, 0, kLogWorkload);
      return static_cast<QPX_STATUS>(nStatus);
    }
  }
  // With no entries in either type the log counts as done: success, and no file is made.
  if (aStatus[0].EntryNum == 0 && aStatus[1].EntryNum == 0) return QPX_STATUS_SUCCESS;
  uint64_t ullTotal = 0;
  // These numbers come from the drive and decide the allocation and the copy offsets below, so
  // nothing may be sized before this test.
  if (!WorkloadBoundsHold(aStatus, &ullTotal)) {
    LogMessage(strName, LOGLEVEL_ERROR,
               "Workload log counts out of bounds on drive %s: entries %u/%u of %u/%u, sizes %u/%u\n",
               pDrive->strDriveId, aStatus[0].EntryNum, aStatus[1].EntryNum, aStatus[0].maxEntryNum,
               aStatus[1].maxEntryNum, aStatus[0].entrySize, aStatus[1].entrySize);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  BUFFER pLog(static_cast<unsigned char*>(malloc(ullTotal)));
  if (!pLog) {
    LogMessage(strName, LOGLEVEL_ERROR, "malloc failed for pBuffer in GetGPLogs");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  // Marks unused slots: with 3 of 10 entries read, the other 7 stay FFh in the file.
  memset(pLog.get(), 0xFF, ullTotal);
  PutLittleEndianField(pLog.get(), 4, aStatus[0].EntryNum);
  PutLittleEndianField(pLog.get() + 4, 4, aStatus[1].EntryNum);
  PutLittleEndianField(pLog.get() + 16, 4, kWorkloadVersion);
  uint64_t ullArea = kHeaderBytes;
  for (uint16_t t = 0; t < 2; ++t) {
    const uint64_t ullSize = aStatus[t].entrySize;
    // Rounds the entry up to whole sectors behind the skipped head: 600 bytes become 1,024, so the
    // buffer takes 2,048. A size of 0 still leaves 1,024 bytes to allocate.
    const uint64_t ullScratch = kEntryScratchHead + (ullSize + ATA_SECTOR_SIZE - 1) / ATA_SECTOR_SIZE * ATA_SECTOR_SIZE;
    BUFFER pScratch(static_cast<unsigned char*>(malloc(ullScratch)));
    if (!pScratch) {
      LogMessage(strName, LOGLEVEL_ERROR, "malloc failed for pBuffer in GetGPLogs");
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    for (uint32_t i = 0; i < aStatus[t].EntryNum; ++i) {
      // Keeps the previous entry's bytes from showing up in this one if the drive returns less.
      memset(pScratch.get(), 0, ullScratch);
      const int nStatus = VUGetVKLLogEntry(pDrive, t, static_cast<uint16_t>(i), pScratch.get(),
                                           static_cast<int>(ullScratch));
      // One unreadable entry gives up the whole log: the file is written after both loops, so none
      // is made.
      if (nStatus != QPX_STATUS_SUCCESS) {
        LogReadFailure(pDrive, static_cast<long long>(ullScratch), kLogWorkload);
        return static_cast<QPX_STATUS>(nStatus);
      }
      // Entry 2 of type 0, at 600 bytes each, lands at 20 + 2 * 600 = 1,220. The 64-bit size keeps
      // the product from wrapping.
      memcpy(pLog.get() + ullArea + i * ullSize, pScratch.get() + kEntryScratchHead, ullSize);
    }
    // Moves on by the maximum count, not the count read, so the start of type 1 does not depend on
    // how full type 0 is. With 100 slots of 64 bytes it lies at 6,420.
    ullArea += aStatus[t].maxEntryNum * ullSize;
  }
  return WriteBinaryFile(FileIn(strOutputDir, "gplog_A4.bin").c_str(), pLog.get(), static_cast<int>(ullTotal), true);
}

// The first group is left out for all drives, log 25h for the listed models alone.
bool SkipsGPLog(const DRIVE_INFO* pDrive, unsigned nLog) {
  if (nLog == 0x02 || nLog == 0x03 || nLog == 0x24 || nLog == ATA_LOG_SCT_COMMAND_STATUS) return true;
  return nLog == kLogInternalStatus &&
         IsDriveModelIn(pDrive, {RK130, RK280, RK350, JV620, RK590, RK591, JV621, JV624, DASK1});
}

// Log 25h twice, each copy written 3 s after its read; an empty copy is
// not written. *pbWriteFailed tells a failed write, which ends the logs.
QPX_STATUS DumpInternalStatusLog(PDRIVE_INFO pDrive, const char* strOutputDir, unsigned short usPages,
                                 unsigned char* pBuffer, bool* pbWriteFailed) {
  const int nBytes = usPages * ATA_SECTOR_SIZE;
  int nStatus = QPX_STATUS_SUCCESS;
  // The status is overwritten in each round, so the function returns the second copy's result: a
  // failed first read followed by a good second copy gives success.
  for (const char* strFile : {"gplog_25_first.bin", "gplog_25_second.bin"}) {
    nStatus = ReadLogPageEx(pDrive, kLogInternalStatus, usPages, reinterpret_cast<unsigned short*>(pBuffer), 0);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogReadFailure(pDrive, nBytes, kLogInternalStatus);
      continue;
    }
    // Comes before the empty test, so an empty copy waits as well, and the second read starts at
    // least three seconds after a successful first one.
    PlatformSleepMs(kLogCopyWaitMs);
    nStatus = CheckEmptyBuffer(pBuffer, nBytes);
    if (nStatus != QPX_STATUS_SUCCESS) continue;
    nStatus = WriteBinaryFile(FileIn(strOutputDir, strFile).c_str(), pBuffer, nBytes, true);
    *pbWriteFailed = nStatus != QPX_STATUS_SUCCESS;
    // The flag is separate from the status because a failed read or an empty copy also returns an
    // error, yet must not end the other logs. It is set only when a write was tried, so the caller
    // starts it as false.
    if (*pbWriteFailed) break;
  }
  return static_cast<QPX_STATUS>(nStatus);
}

}  // namespace

QPX_STATUS GetGPLogs(PDRIVE_INFO pDrive, const char* strOutputDir) {
  if (pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  QPX_STATUS eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  bool bAHCIMode = false;
  // An unknown mode is no reason to stop; the logs are skipped only when the drive is known to be
  // in IDE mode.
  if (CheckForAhciMode(pDrive, bAHCIMode) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_WARNING, "Failed to determine AHCI mode, proceeding with caution!\n");
  } else if (!bAHCIMode) {
    LogMessage(__func__, LOGLEVEL_WARNING, "Drive is in IDE mode, skipping GPLogs.");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  unsigned char aDirectory[ATA_SECTOR_SIZE];
  eStatus = ReadLogDirectory(pDrive, aDirectory, "GetGPLogs", "GPL", [&](unsigned char* p) {
    return ReadLogPageEx(pDrive, ATA_LOG_DIRECTORY_ADDRESS, 1, reinterpret_cast<unsigned short*>(p), 0);
  });
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = WriteBinaryFile(FileIn(strOutputDir, "gplog_0.bin").c_str(), aDirectory, ATA_SECTOR_SIZE, true);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to write GPL log directory!\n");
    return eStatus;
  }
  const bool bWorkload = IsS6N31WorkloadFirmware(pDrive);
  // The counter is wider than a byte on purpose: an unsigned char would wrap from FFh to 0 and the
  // loop would never end. Word 0 of the directory holds its version, not a log, so counting starts
  // at 1.
  for (unsigned nLog = 1; nLog <= 0xFF; ++nLog) {
    // Word n, low byte first, is the page count of log n: log 25h uses bytes 74 and 75, and 02 01
    // there means 0x0102, or 258 pages.
    const unsigned short usPages = static_cast<unsigned short>(aDirectory[2 * nLog] | aDirectory[2 * nLog + 1] << 8);
    if (usPages == 0 || SkipsGPLog(pDrive, nLog)) continue;
    // Other drives fall through and have log A4h read like an ordinary page.
    if (nLog == kLogWorkload && bWorkload) {
      eStatus = GetVKLLogHFERN2(pDrive, strOutputDir);
      continue;
    }
    const int nBytes = usPages * ATA_SECTOR_SIZE;
    // usPages is not zero here, so the size is at least one sector; the buffer is freed at the end
    // of each round.
    BUFFER pBuffer(static_cast<unsigned char*>(malloc(nBytes)));
    if (!pBuffer) {
      LogMessage(__func__, LOGLEVEL_ERROR, "malloc failed for pBuffer in GetGPLogs");
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    if (nLog == kLogInternalStatus) {
      bool bWriteFailed = false;
      eStatus = DumpInternalStatusLog(pDrive, strOutputDir, usPages, pBuffer.get(), &bWriteFailed);
      if (bWriteFailed) return eStatus;
      continue;
    }
    eStatus = static_cast<QPX_STATUS>(
        ReadLogPageEx(pDrive, static_cast<unsigned char>(nLog), usPages, reinterpret_cast<unsigned short*>(pBuffer.get()), 0));
    // A log that cannot be read is reported and the next one is tried, whereas a failed write
    // below ends the whole run.
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogReadFailure(pDrive, nBytes, static_cast<int>(nLog));
      continue;
    }
    eStatus = static_cast<QPX_STATUS>(CheckEmptyBuffer(pBuffer.get(), nBytes));
    if (eStatus != QPX_STATUS_SUCCESS) continue;
    char strFile[32];
    // Two uppercase hex digits, so log 4 becomes gplog_04.bin, in line with the fixed names used
    // for 25h and A4h.
    snprintf(strFile, sizeof(strFile), "gplog_%02X.bin", nLog);
    eStatus = WriteBinaryFile(FileIn(strOutputDir, strFile).c_str(), pBuffer.get(), nBytes, true);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  // The status of the last log that was handled, not a summary: if that one was empty or
  // unreadable, the caller gets an error although earlier files were written.
  return eStatus;
}
