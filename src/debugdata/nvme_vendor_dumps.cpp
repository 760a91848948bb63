/*
 * Reads an NVMe drive's vendor logs and writes each one to its own file in a folder the caller
 * names. GetVendorSpecificLogs picks one of two table-driven paths by drive model, and
 * GetHolvenarkLogs walks a third table of dumps fetched with a vendor admin command. In the first
 * two paths a row is chosen, its size settled, its data read into an owned buffer and, unless
 * found empty, written to a file. One row's failure doesn't stop the loops, so the status returned
 * is the last one a row set, and a later success replaces an earlier failure.
 */
#include "debugdata/nvme_vendor_dumps.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_log_page.h"
#include "config/qpx_config.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/nvme_standard_logs.h"
#include "drive/nvme_vendor_logs.h"
#include "transport/nvme_admin.h"
#include "vu/nvme_vendor_opcode.h"
#include "vu/nvme_vs_catalogue.h"
#include "vu/nvme_vs_operation.h"

namespace {

// Owns memory from calloc as well as the raw buffers the common log readers hand back, so each
// early return or continue releases it.
typedef std::unique_ptr<unsigned char, FreeDeleter> LOG_BUFFER;

// Returns zero-filled memory, or null when the allocation fails. A request for 0 bytes becomes 1,
// because calloc(0) may itself return null and callers take null to mean out of memory.
LOG_BUFFER NewLogBuffer(size_t nBytes) {
  return LOG_BUFFER(static_cast<unsigned char*>(calloc(nBytes ? nBytes : 1, 1)));
}

// Creates or empties the file and writes the buffer: 0 or 19.
QPX_STATUS WriteLogFile(const char* strFunction, const std::string& strPath, const unsigned char* pBuffer,
                        size_t nBytes) {
  FILE* fp = OpenOutputFile(strPath.c_str(), false);
  if (!fp) {
    LogMessage(strFunction, LOGLEVEL_DEBUG, "Failed to open %s for reading!\n", strPath.c_str());
    return QPX_STATUS_SYSTEM_ERROR;
  }
  // A short write is only remembered here, because the file still has to be closed before
  // returning.
  const bool bWritten = fwrite(pBuffer, 1, nBytes, fp) == nBytes;
  // fclose stands first in the test so that it runs even after a short write. It also flushes
  // buffered bytes, so a full disk may show up only here.
  if (fclose(fp) != 0 || !bWritten) {
    LogMessage(strFunction, LOGLEVEL_DEBUG, "Failed to write %d bytes to %s\n", static_cast<int>(nBytes),
               strPath.c_str());
    return QPX_STATUS_SYSTEM_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

// The empty check, then the file: 0, 6 (empty, noted in the list) or 19.
QPX_STATUS KeepLog(const char* strFunction, const char* strDir, const char* strFileName, const unsigned char* pBuffer,
                   size_t nBytes) {
  // Any non-zero status from the check returns before the file is opened, so an empty log neither
  // creates a file nor empties an existing one.
  const QPX_STATUS status = CheckEmptyDebugLogs(strDir, pBuffer, static_cast<unsigned int>(nBytes), strFileName);
  if (status != QPX_STATUS_SUCCESS) return status;
  return WriteLogFile(strFunction, FileIn(strDir, strFileName), pBuffer, nBytes);
}

// Reads four bytes at a byte offset of the identify controller data, in host byte order. memcpy is
// used because the offset need not be aligned for a uint32_t. nOffset + 4 must stay inside the
// structure, as nothing is checked here.
uint32_t IdentifyDword(const DRIVE_INFO* pDrive, size_t nOffset) {
  uint32_t uiValue = 0;
  memcpy(&uiValue, reinterpret_cast<const unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify) + nOffset,
         sizeof uiValue);
  return uiValue;
}

// ---- The maker's 12-row vendor log table --------------------------------------

struct VENDOR_LOG {
  uint8_t ucLogPage;
  const char* strFileName;
  int nLogSize;  // bytes; 0: from the common log's header or the identify data
};

// Rows are read in this order, and IsRowRead decides which of them apply to a model. The sizes
// given are defaults: the P1U70IT branches in the loop replace those of C5h and C7h.
const VENDOR_LOG kVendorLogs[] = {
    {0xC0, "nvmelog_C0.bin", 512},      {0xC1, "nvmelog_C1.bin", 0},
    {0xC2, "nvmelog_C2.bin", 0},        {0xC3, "nvmelog_C3.bin", 0},
    {0xC4, "nvmelog_C4.bin", 0},        {0xC5, "nvmelog_C5.bin", 17240064},
    {0xC8, "nvmelog_C8.bin", 65536},    {0xE6, "nvmelog_E6.bin", 0},
    {0xE7, "nvmelog_E7.bin", 0},        {0xD0, "nvmelog_D0.bin", 512},
    {0xC7, "nvmelog_C7.bin", 512},      {0xD6, "nvmelog_D6.bin", 4096},
};

// Identify controller: the panic-dump mask and size of logs E6h and E7h.
constexpr size_t kPanicDumpMaskOffset = 4060;
// The last dword of the 4096-byte identify data: 4092 + 4 = 4096.
constexpr size_t kPanicDumpSizeOffset = 4092;
constexpr uint64_t kPanicDumpUnitBytes = 16384;

// Log C7h of P1U70IT: 59 partitions of 20,480 bytes after a saved dump.
constexpr int kDumpPartitions = 59;
// Together the partitions make 59 * 20,480 = 1,208,320 bytes, which is the length read for log C7h
// on that model.
constexpr int kDumpPartitionBytes = 20480;

// These logs take their size from the reader's output, not from the table, and go through
// ReadCommonLog.
bool IsCommonLog(uint8_t ucLog) { return ucLog == 0xC1 || ucLog == 0xC2 || ucLog == 0xC4; }

// The first matching test decides, so the order matters. The models of the first three tests read
// only the logs named there. For the rest, C0h is off and C8h is settled by its own model list
// before the P1U70IT test, which drops C2h and C4h. A log added to the table is therefore read by
// all remaining models unless a test here excludes it.
bool IsRowRead(const DRIVE_INFO* pDrive, uint8_t ucLog) {
  if (IsNvmeModelIn(pDrive, {{Y3W2, P1X90}})) return ucLog == 0xC1;
  if (IsNvmeModelIn(pDrive, {Y6})) return ucLog == 0xC0;
  if (IsNvmeModelIn(pDrive, {P1W50})) return ucLog == 0xD0 || ucLog == 0xC7 || ucLog == 0xD6;
  if (ucLog == 0xC0) return false;
  if (ucLog == 0xC8) return IsNvmeModelIn(pDrive, {P1Z40, P1Z60, Y2S, PRYLE, P2Q60, Y9});
  if (IsNvmeModelIn(pDrive, {P1U70IT})) return ucLog != 0xC2 && ucLog != 0xC4;
  return true;
}

// Size of E6h or E7h from the identify data; 0 skips the log.
uint64_t PanicDumpSize(const DRIVE_INFO* pDrive, uint8_t ucLog) {
  const uint32_t uiMask = IdentifyDword(pDrive, kPanicDumpMaskOffset);
  // Mask 0 means neither log, 1 only E6h, 2 only E7h; any other value, such as 3, lets both
  // through.
  if (uiMask == 0 || (uiMask == 1 && ucLog != 0xE6) || (uiMask == 2 && ucLog != 0xE7)) return 0;
  // Rounded in 64 bits: a size near 4 GiB must not wrap to a small one.
  const uint64_t ullSize = IdentifyDword(pDrive, kPanicDumpSizeOffset);
  // Rounds up to whole 16,384-byte units: 16,385 becomes 32,768, 16,384 stays as it is, and 0
  // stays 0, which the caller treats as a skip.
  return (ullSize + kPanicDumpUnitBytes - 1) / kPanicDumpUnitBytes * kPanicDumpUnitBytes;
}

// A common log (C1h, C2h, C4h) read whole; empty when it gave nothing.
LOG_BUFFER ReadCommonLog(PDRIVE_INFO pDrive, const char* strDir, uint8_t ucLog, int* pnSize) {
  unsigned char* pRaw = nullptr;
  int nSize = 0;
  // The reader depends on the model, but both return the data through pRaw and its length through
  // nSize.
  const int nStatus = IsNvmeModelIn(pDrive, {{Y3W2, P1X90}, P1W30})
                          ? NVMEGetSMILog(pDrive, ucLog, &pRaw, strDir, &nSize)
                          : NVMEGetQuveraCommonLogPage(pDrive, ucLog, &pRaw, &nSize);
  // Ownership is taken before the status is looked at, so a buffer handed back along with a
  // failure is released too. *pnSize is written only when a buffer is returned.
  LOG_BUFFER pBuffer(pRaw);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage("GetVendorSpecificLogs", LOGLEVEL_DEBUG, "Failed to read common log 0x%02X, size = %d, status = %d\n",
               ucLog, nSize, nStatus);
    return nullptr;
  }
  if (!pBuffer || nSize <= 0) {
    LogMessage("GetVendorSpecificLogs", LOGLEVEL_DEBUG, "Common log 0x%02X indicates 0 bytes of data!\n", ucLog);
    return nullptr;
  }
  *pnSize = nSize;
  return pBuffer;
}

// The saved dump of P1U70IT: nvmelog_0xD2.bin and its 59 partitions.
QPX_STATUS KeepSavedDump(const char* strDir, const unsigned char* pBuffer, size_t nBytes) {
  // The buffer must hold all 59 partitions, since the loop below slices it by fixed offsets
  // without looking at nBytes. An empty dump returns here, before any folder or file is made.
  QPX_STATUS status = CheckEmptyDebugLogs(strDir, pBuffer, static_cast<unsigned int>(nBytes), "nvmelog_C7.bin");
  if (status != QPX_STATUS_SUCCESS) return status;
  const std::string strParts = FileIn(strDir, "nvmelog_0xD2");
  // mkdir also fails when the folder already exists, so strDir must not hold an nvmelog_0xD2 yet.
  // In that case the whole-dump file isn't written either.
  if (mkdir(strParts.c_str(), 0777) != 0) {
    LogMessage("GetVendorSpecificLogs", LOGLEVEL_ERROR, "Unable to create a directory");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  status = WriteLogFile("GetVendorSpecificLogs", FileIn(strDir, "nvmelog_0xD2.bin"), pBuffer, nBytes);
  // Stops at the first failed write and returns its status; partitions already written stay.
  // Partition i starts at i * 20,480, so partition_2.bin begins at byte 40,960.
  for (int i = 0; i < kDumpPartitions && status == QPX_STATUS_SUCCESS; ++i) {
    char strName[32];
    snprintf(strName, sizeof strName, "partition_%d.bin", i);
    status = WriteLogFile("GetVendorSpecificLogs", strParts + "/" + strName,
                          pBuffer + static_cast<size_t>(i) * kDumpPartitionBytes, kDumpPartitionBytes);
  }
  return status;
}

// Walks the 12-row table. Rows that are skipped, or whose read fails, leave result alone; a failed
// allocation, a failed dump save and the outcome of keeping a file set it.
QPX_STATUS GetVendorSpecificQuveraLogs(PDRIVE_INFO pDrive, const char* strDir) {
  const char* const func = "GetVendorSpecificLogs";
  const bool bP1U70IT = IsNvmeModelIn(pDrive, {P1U70IT});
  QPX_STATUS result = QPX_STATUS_SUCCESS;
  for (const VENDOR_LOG& row : kVendorLogs) {
    const uint8_t ucLog = row.ucLogPage;
    if (!IsRowRead(pDrive, ucLog)) continue;
    LOG_BUFFER pBuffer;
    uint64_t ullSize = static_cast<uint64_t>(row.nLogSize);
    if (IsCommonLog(ucLog)) {
      int nSize = 0;
      pBuffer = ReadCommonLog(pDrive, strDir, ucLog, &nSize);
      // ReadCommonLog has already logged the reason, so the row is just passed over.
      if (!pBuffer) continue;
      ullSize = static_cast<uint64_t>(nSize);
    } else {
      if ((ucLog == 0xE6 || ucLog == 0xE7) && ullSize == 0) {
        ullSize = PanicDumpSize(pDrive, ucLog);
        if (ullSize == 0) {
          LogMessage(func, LOGLEVEL_DEBUG, "Log 0x%02X size is 0, skipping\n", ucLog);
          continue;
        }
        // The size comes from the drive, so it is held to the host's limit before it is used for
        // an allocation and narrowed to int for the read.
        if (ullSize > qpxconfig::kVendorLogMaxBytes) {
          LogMessage(func, LOGLEVEL_ERROR, "log id : 0x%02X indicates %llu bytes, more than the %llu bytes taken\n",
                     ucLog, static_cast<unsigned long long>(ullSize),
                     static_cast<unsigned long long>(qpxconfig::kVendorLogMaxBytes));
          continue;
        }
      }
      // This model reads 512 bytes of C5h in place of the table's 17,240,064.
      if (ucLog == 0xC5 && bP1U70IT) ullSize = 512;
      if (ucLog == 0xC7 && bP1U70IT) {
        // The save must come before the read: the C7h data fetched below is the saved dump. If it
        // fails, the row is dropped and the failure becomes the result.
        const int nSave = VUSaveDumpFA(pDrive);
        if (nSave != QPX_STATUS_SUCCESS) {
          LogMessage(func, LOGLEVEL_ERROR, " Save DumpFA faild for log id : 0x%02X \n", ucLog);
          result = static_cast<QPX_STATUS>(nSave);
          continue;
        }
        ullSize = static_cast<uint64_t>(kDumpPartitions) * kDumpPartitionBytes;
      }
      // Catches rows for which neither the table nor the branches above gave a size, so no
      // zero-length read is sent.
      if (ullSize == 0) {
        LogMessage(func, LOGLEVEL_ERROR, "log id : 0x%02X indicates 0 bytes of data!\n", ucLog);
        continue;
      }
      pBuffer = NewLogBuffer(static_cast<size_t>(ullSize));
      if (!pBuffer) {
        LogMessage(func, LOGLEVEL_ERROR, " Memory allocation failed for log id : 0x%02X \n", ucLog);
        result = QPX_STATUS_MALLOC_FAILED;
        continue;
      }
      const int nRead = NVMEGetLogPage(pDrive, ucLog, pBuffer.get(), static_cast<int>(ullSize), 0, 0);
      if (nRead != QPX_STATUS_SUCCESS) {
        LogMessage(func, LOGLEVEL_DEBUG, "Failed to read %d bytes of log 0x%02X, status = %d\n",
                   static_cast<int>(ullSize), ucLog, nRead);
        // A log the drive doesn't deliver is only noted in the debug log; its zero-filled buffer
        // isn't written out.
        continue;
      }
    }
    // The saved dump is split into partitions under its own names; other logs go to the file named
    // in the row. An empty log puts status 6 into result.
    result = ucLog == 0xC7 && bP1U70IT ? KeepSavedDump(strDir, pBuffer.get(), static_cast<size_t>(ullSize))
                                       : KeepLog(func, strDir, row.strFileName, pBuffer.get(), static_cast<size_t>(ullSize));
  }
  if (IsNvmeModelIn(pDrive, {P1W50, P1W50BGA})) {
    // Starts as false, so the event log is read unless the property call turns skipping on. This
    // step runs after the table, and its status replaces the one the rows left.
    bool bSkipEventLog = false;
    ReadSkipEventLogProperty(&bSkipEventLog);
    if (!bSkipEventLog) {
      result = static_cast<QPX_STATUS>(NVMEGetPhisonLog(pDrive, strDir));
      if (result != QPX_STATUS_SUCCESS) LogMessage(func, LOGLEVEL_DEBUG, "Failed to get Drive event log \n");
    }
  }
  return result;
}

// ---- The Tirnel group's 8-row table -------------------------------------------

struct TIRNEL_LOG {
  uint8_t ucLogPage;
  const char* strFileName;
  const char* cmdInfo;  // key of the command status file
};

// Row 08h is the controller-initiated telemetry log, stored under the panic file name. The cmdInfo
// key is used when a row's command fails, to record its status in the command status file.
const TIRNEL_LOG kTirnelLogs[] = {
    {0xE1, "nvmelog_E1.bin", "VU_SMART_EXTENED_LOG"},  {0xE3, "nvmelog_E3.bin", "VU_FW_EVENT_LOG"},
    {0xE4, "nvmelog_E4.bin", "VU_CRITICAL_EVENT_LOG"}, {0xE8, "nvmelog_E8.bin", "VU_VKL_WORKLOAD_LOG"},
    {0xEA, "nvmelog_EA.bin", "VU_NAND_UNEL_LOG"},      {0x08, "nvmelog_panic.bin", "VU_PANIC_LOG"},
    {0xE9, "nvmelog_E9.bin", "VU_QUVERA_WORKLOAD_LOG"}, {0xE7, "nvmelog_E7.bin", "VU_MANUFACTURING_LOG"},
};

constexpr int kTirnelE1Bytes = 2820;
// A mask, 1 << 3, not to be confused with log page 08h, whose row it gates.
constexpr uint8_t kTelemetrySupportBit = 0x08;  // identify byte 261 (LPA) bit 3

// Log E9h: its header, then the rest from offset 8, into one buffer. 0 with
// the buffer and its size, or the failure's status (logged).
QPX_STATUS ReadWorkloadLog(PDRIVE_INFO pDrive, const char* strDir, const TIRNEL_LOG& row, LOG_BUFFER* ppBuffer,
                           size_t* pnBytes) {
  const char* const func = "GetVendorSpecificTirnelLogs";
  TIRNEL_WLL_HDR header{};
  // The header is read alone first, because the total length, which includes the header, is known
  // only from it.
  int nStatus = NVMEGetLogPage(pDrive, row.ucLogPage, reinterpret_cast<unsigned char*>(&header), sizeof header, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_DEBUG, "Failed to read %d bytes of log 0x%02X, status = %d\n",
               static_cast<int>(sizeof header), row.ucLogPage, nStatus);
    // Only failed drive commands get a row in the command status file; a bad length or a failed
    // allocation is just logged and returned.
    LogDbgDataCmdInfo(pDrive, strDir, row.cmdInfo, "Failed", nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  if (header.uiLength < 1) {
    LogMessage(func, LOGLEVEL_ERROR, "log id : 0x%02X indicates zero bytes of data!\n", row.ucLogPage);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The length must cover its own header and stay within what the host takes.
  if (header.uiLength < sizeof header || header.uiLength > qpxconfig::kVendorLogMaxBytes) {
    // Without the lower bound, the unsigned subtraction of the header size below would wrap to a
    // huge count; the upper bound limits the allocation.
    LogMessage(func, LOGLEVEL_ERROR, "log id : 0x%02X indicates %u bytes, outside %u to %llu\n", row.ucLogPage,
               header.uiLength, static_cast<unsigned>(sizeof header),
               static_cast<unsigned long long>(qpxconfig::kVendorLogMaxBytes));
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The rest is read in whole dwords; only uiLength bytes are kept.
  const size_t nRest = (header.uiLength - sizeof header + 3) / 4 * 4;
  // With the 8-byte header and uiLength 21, 13 bytes remain, nRest is 16 and the buffer takes 24
  // bytes. Only 21 are reported to the caller, so the padding never reaches the file.
  LOG_BUFFER pBuffer = NewLogBuffer(sizeof header + nRest);
  if (!pBuffer) {
    LogMessage(func, LOGLEVEL_ERROR, " Memory allocation failed for log id : 0x%02X \n", row.ucLogPage);
    return QPX_STATUS_MALLOC_FAILED;
  }
  memcpy(pBuffer.get(), &header, sizeof header);
  // Continues at the log offset where the header ended and stores at the same offset in the
  // buffer, so the file reads as one unbroken log.
  nStatus = NVMEGetLogPage(pDrive, row.ucLogPage, pBuffer.get() + sizeof header, static_cast<int>(nRest),
                           sizeof header, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_DEBUG, "Failed to read %d bytes of log 0x%02X, status = %d\n", static_cast<int>(nRest),
               row.ucLogPage, nStatus);
    LogDbgDataCmdInfo(pDrive, strDir, row.cmdInfo, "Failed", nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  *ppBuffer = std::move(pBuffer);
  *pnBytes = header.uiLength;
  return QPX_STATUS_SUCCESS;
}

// Has the same contract as ReadWorkloadLog, but with a fixed length and a single read: the outputs
// are set only on success, and a failed command is also added to the command status file.
QPX_STATUS ReadSmartExtendedLog(PDRIVE_INFO pDrive, const char* strDir, const TIRNEL_LOG& row, LOG_BUFFER* ppBuffer,
                                size_t* pnBytes) {
  LOG_BUFFER pBuffer = NewLogBuffer(kTirnelE1Bytes);
  if (!pBuffer) {
    LogMessage("GetVendorSpecificTirnelLogs", LOGLEVEL_ERROR, " Memory allocation failed for log id : 0x%02X \n",
               row.ucLogPage);
    return QPX_STATUS_MALLOC_FAILED;
  }
  const int nStatus = NVMEGetLogPage(pDrive, row.ucLogPage, pBuffer.get(), kTirnelE1Bytes, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage("GetVendorSpecificTirnelLogs", LOGLEVEL_DEBUG, "Failed to read %d bytes of log 0x%02X, status = %d\n",
               kTirnelE1Bytes, row.ucLogPage, nStatus);
    LogDbgDataCmdInfo(pDrive, strDir, row.cmdInfo, "Failed", nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  *ppBuffer = std::move(pBuffer);
  *pnBytes = kTirnelE1Bytes;
  return QPX_STATUS_SUCCESS;
}

// Three kinds of row are handled: telemetry through GetTelemetryLog, common event logs through a
// reader that is given the folder and file name, and E1h and E9h, which come back as a buffer and
// are written by KeepLog. The first two end with continue, so only the last kind reaches the
// bottom of the loop.
QPX_STATUS GetVendorSpecificTirnelLogs(PDRIVE_INFO pDrive, const char* strDir, int nDTS) {
  const char* const func = __func__;
  QPX_STATUS result = QPX_STATUS_SUCCESS;
  for (const TIRNEL_LOG& row : kTirnelLogs) {
    const uint8_t ucLog = row.ucLogPage;
    if (ucLog == 0xE7) continue;
    if (ucLog == 0x08) {
      // Byte 261 is taken by offset from the raw identify data. If the bit is clear, no command is
      // sent and result keeps its value.
      const uint8_t ucLpa = reinterpret_cast<const unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify)[261];
      if (!(ucLpa & kTelemetrySupportBit)) {
        LogMessage(func, LOGLEVEL_WARNING,
                   "Telemetry Log Page not supported by the drive, Failed to read Panic dump data");
        continue;
      }
      // GetTelemetryLog appends, so an existing panic file grows instead of being replaced. It can
      // also leave the header block in the file while returning a failure, when the data blocks
      // couldn't be read.
      result = GetTelemetryLog(pDrive, FileIn(strDir, row.strFileName).c_str(), NVME_LOG_TELEMETRY_CONTROLLER);
      if (result != QPX_STATUS_SUCCESS) {
        LogMessage(func, LOGLEVEL_WARNING, "Failed to read Panic dump data, status = %d\n", result);
        LogDbgDataCmdInfo(pDrive, strDir, row.cmdInfo, "Failed", result);
      }
      continue;
    }
    if (ucLog != 0xE1 && ucLog != 0xE9) {
      result = static_cast<QPX_STATUS>(NVMEGetTirnelCommonLogPage(pDrive, ucLog, strDir, row.strFileName, nDTS));
      if (result != QPX_STATUS_SUCCESS) {
        LogMessage(func, LOGLEVEL_DEBUG, "Failed to read common event log 0x%02X, status = %d\n", ucLog, result);
        LogDbgDataCmdInfo(pDrive, strDir, row.cmdInfo, "Failed", result);
      }
      continue;
    }
    LOG_BUFFER pBuffer;
    size_t nBytes = 0;
    result = ucLog == 0xE9 ? ReadWorkloadLog(pDrive, strDir, row, &pBuffer, &nBytes)
                           : ReadSmartExtendedLog(pDrive, strDir, row, &pBuffer, &nBytes);
    // Runs only after a good read, since pBuffer is null otherwise. The read's own failure has
    // already been logged.
    if (result == QPX_STATUS_SUCCESS) result = KeepLog(func, strDir, row.strFileName, pBuffer.get(), nBytes);
  }
  return result;
}

// ---- Holvenark dumps (admin opcode FAh) -------------------------------------------

struct HOLVENARK_LOG {
  // One dump: its file name, the feature identifier sent with the command, and the byte count,
  // which serves as both the transfer length and CDW12.
  const char* strBinFileName;
  uint32_t uiFeatureid;
  uint32_t uiBufferSize;
};

const HOLVENARK_LOG aLogs[] = {
    {"nvmelog_FA_4F.bin", 0x4F, 408},
    {"nvmelog_FA_55.bin", 0x55, 5112},
    {"nvmelog_FA_54.bin", 0x54, 11264},
};
constexpr uint32_t kHolvenarkAllEntries = 0x54;  // the feature that takes CDW13 FFFFFFFFh
constexpr int kHolvenarkTimeoutS = 10;

}  // namespace

// The only entry to the two table paths. nDTS matters just to the Tirnel path, which passes it on
// to the common event log reader.
QPX_STATUS GetVendorSpecificLogs(PDRIVE_INFO pDrive, const char* strDir, int nDTS) {
  if (!pDrive || !strDir) return QPX_STATUS_INVALID_PARAMETER;
  if (IsNvmeModelIn(pDrive, {{P4L60PRO, P4L60MAX}, {P4L75PRO, P9H60MAX}}))
    return GetVendorSpecificTirnelLogs(pDrive, strDir, nDTS);
  return GetVendorSpecificQuveraLogs(pDrive, strDir);
}

// Tries each dump even if an earlier one failed. Failures are only logged, as there is no status
// to return. Passing null makes GetHolvenarkVUData use a buffer of its own for each dump.
void GetHolvenarkLogs(PDRIVE_INFO pDrive, const char* strDir) {
  for (const HOLVENARK_LOG& log : aLogs) {
    if (GetHolvenarkVUData(pDrive, strDir, log.strBinFileName, log.uiFeatureid, log.uiBufferSize, nullptr) !=
        QPX_STATUS_SUCCESS)
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to Get VU Logs Opcode 0xFA, Feature ID 0x%X", log.uiFeatureid);
  }
}

// Fetches one dump and writes it to strFile in strDir. pBuffer is optional: when given, it must
// hold nBufferSize bytes, stays the caller's and is passed to the command as the data buffer; when
// null, a temporary one is used. The size limit is checked before any allocation or command.
QPX_STATUS GetHolvenarkVUData(PDRIVE_INFO pDrive, const char* strDir, const char* strFile, uint32_t featureid,
                              uint32_t nBufferSize, unsigned char* pBuffer) {
  if (!pDrive || !strDir || !strFile || nBufferSize == 0 || nBufferSize > qpxconfig::kVendorLogMaxBytes)
    return QPX_STATUS_INVALID_PARAMETER;
  LogMessage(__func__, LOGLEVEL_INFO, "Sending VU Command Opcode FA, Feature ID : 0x%.8X\n", featureid);
  // Declared outside the if block so that the temporary buffer lives until the function returns,
  // while pBuffer points into it.
  LOG_BUFFER pOwn;
  if (!pBuffer) {
    pOwn = NewLogBuffer(nBufferSize);
    if (!pOwn) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory %d bytes\n", static_cast<int>(nBufferSize));
      return QPX_STATUS_MALLOC_FAILED;
    }
    pBuffer = pOwn.get();
  }
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_READ, featureid);
  // The length goes in as a plain byte count, for example 408 for feature 4Fh, and must match the
  // transfer length passed to the send call.
  cmd.uiCDW12 = nBufferSize;
  if (featureid == kHolvenarkAllEntries) cmd.uiCDW13 = 0xFFFFFFFFu;
  // Success has two parts: the returned status says whether the command was sent and completed,
  // and uiReturnCode in cmd holds the drive's answer. Both must be 0 before the data is used.
  const int nStatus = SendNVMEAdminCommand(pDrive, &cmd, pBuffer, static_cast<int>(nBufferSize), kHolvenarkTimeoutS);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SendNVMEAdminCommand Failed %d!\n", nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  // A rejected command leaves the buffer as it was: nothing of it is kept.
  if (cmd.uiReturnCode != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SendNVMEAdminCommand failed with status code %X\n", cmd.uiReturnCode);
    return QPX_STATUS_COMMAND_FAILED;
  }
  LogMessage(__func__, LOGLEVEL_INFO, "SendNVMEAdminCommand success\n");
  const std::string path = FileIn(strDir, strFile);
  bool bWritten = false;
  if (FILE* fp = OpenOutputFile(path.c_str(), true)) {
    bWritten = fwrite(pBuffer, 1, nBufferSize, fp) == nBufferSize;
    // fclose comes before bWritten so that the file is closed even after a short write; a failed
    // close counts as a failed write.
    bWritten = fclose(fp) == 0 && bWritten;
  }
  if (!bWritten) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to write %d bytes to file %s\n", static_cast<int>(nBufferSize),
               path.c_str());
    // A write failure is reported here with a different status from the one WriteLogFile uses.
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  LogMessage(__func__, LOGLEVEL_INFO, "Log file %s created successfully\n", path.c_str());
  return QPX_STATUS_SUCCESS;
}
