// The ring logs of the Tirnel group, copied into a file while the drive
// keeps writing them: one header read, then per piece one read and one
// header re-read; the copy starts again when the drive's write pointer
// overtakes it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_model_sets.h"
#include "config/qpx_config.h"
#include "drive/nvme_vendor_log_command.h"
#include "drive/nvme_vendor_logs.h"

namespace {

const uint8_t kOpcodeGetLogPage = 0x02;
const uint32_t kAllNamespaces = 0xFFFFFFFFu;
const uint32_t kLsp1 = 0x100;
const uint32_t kHeaderBytes = sizeof(TirnelLogHeader_t);
const uint32_t kUartPieceDwords = 1024;
const uint32_t kMaxPieceDwords = 16384;
const int kMaxAttempts = 5;
const size_t kMaxPathBytes = 2048;
// An attempt's answer that asks for the next one (never a status).
const int kRestart = -1;

// Closes the file on each way out of a scope. Close() clears fp, so the destructor does not close
// it twice.
struct FileCloser {
  FILE* fp = nullptr;
  ~FileCloser() { Close(); }
  void Close() {
    if (fp) fclose(fp);
    fp = nullptr;
  }
};

// 32 <= write pointer <= current size <= maximum.
bool HeaderSizesValid(const TirnelLogHeader_t& h) {
  // The subtractions in RingCopy::Attempt rest on this rule: current size minus write pointer, and
  // write pointer minus 32, are unsigned and would wrap around if it were broken.
  return h.nCurrentLogPageSize != 0 && h.nMaxLogPageSize != 0 && h.uiWritePointer >= kHeaderBytes &&
         h.uiWritePointer <= h.nCurrentLogPageSize && h.nCurrentLogPageSize <= h.nMaxLogPageSize;
}

int WriteAll(FILE* fp, const void* pData, uint32_t uiBytes, const char* strPath, int nLevel) {
  if (fwrite(pData, 1, uiBytes, fp) == uiBytes) return 0;
  LogMessage("NVMEGetTirnelCommonLogPage", nLevel, "Failed to write %d bytes to %s\n", static_cast<int>(uiBytes),
             strPath);
  return QPX_STATUS_SYSTEM_ERROR;
}

// One copy attempt of the log whose last header is *pHeader.
class RingCopy {
 public:
  // Borrows strPath and pPiece, which must outlive the object; pPiece must hold uiPiece * 4 bytes.
  RingCopy(PDRIVE_INFO pDrive, uint8_t ucLogID, const char* strPath, uint32_t uiPiece, unsigned char* pPiece)
      : m_pDrive(pDrive), m_ucLogID(ucLogID), m_strPath(strPath), m_uiPiece(uiPiece), m_pPiece(pPiece) {}

  // 0 done, kRestart with *pHeader the newest header, else a status.
  int Attempt(TirnelLogHeader_t* pHeader, bool bLast) {
    FileCloser file;
    file.fp = OpenOutputFile(m_strPath, false);
    if (file.fp == nullptr) {
      LogMessage("NVMEGetTirnelCommonLogPage", LOGLEVEL_ERROR, "Failed to open %s for writing!\n", m_strPath);
      return QPX_STATUS_SYSTEM_ERROR;
    }
    int nStatus = WriteAll(file.fp, pHeader, kHeaderBytes, m_strPath, LOGLEVEL_ERROR);
    if (nStatus != 0) return nStatus;
    // After four restarts the file gets the newest header alone and the result is 0, so the last
    // attempt never answers kRestart.
    if (bLast) {
      LogMessage("NVMEGetTirnelCommonLogPage", LOGLEVEL_ERROR, "Exceeded max retry count, Discarded all old data");
      return 0;
    }
    const uint32_t uiWP = pHeader->uiWritePointer;
    // A full ring holds its oldest data from the write pointer to the end, so that part goes first
    // and the part from byte 32 to the pointer second. With a size of 4096 and a pointer at 1024
    // these are 768 dwords from offset 1024, then 248 from offset 32. A log below its maximum size
    // gets the second part only.
    if (pHeader->nCurrentLogPageSize == pHeader->nMaxLogPageSize) {
      nStatus = Stretch(file.fp, uiWP, (pHeader->nCurrentLogPageSize - uiWP) / 4, uiWP, true, pHeader);
      if (nStatus != 0) return nStatus;
    }
    return Stretch(file.fp, kHeaderBytes, (uiWP - kHeaderBytes) / 4, uiWP, false, pHeader);
  }

 private:
  // Copies uiDwords from byte ullOffset in pieces; uiWP is the pointer the attempt began with.
  // Each piece is read, then the header is read again to learn where the drive's pointer is now,
  // and only then is the piece written. A header read before the piece would say nothing of what
  // the drive wrote during the read.
  int Stretch(FILE* fp, uint64_t ullOffset, uint32_t uiDwords, uint32_t uiWP, bool bOldest,
              TirnelLogHeader_t* pHeader) {
    // The smaller size also lasts for later stretches and attempts; it never grows, so a piece
    // always fits m_pPiece. An empty stretch must not set it, since a piece size of 0 would keep a
    // later loop from advancing.
    if (uiDwords > 0 && uiDwords < m_uiPiece) m_uiPiece = uiDwords;
    while (uiDwords > 0) {
      const uint32_t uiThis = uiDwords < m_uiPiece ? uiDwords : m_uiPiece;
      const int nBytes = static_cast<int>(uiThis * 4);
      memset(m_pPiece, 0, nBytes);
      int nStatus = NVMEGetTirnelLogPage(m_pDrive, m_ucLogID, m_pPiece, nBytes, false, ullOffset);
      // Advanced before the test below, which therefore compares the pointer with the end of the
      // piece.
      ullOffset += static_cast<uint64_t>(nBytes);
      TirnelLogHeader_t sNow;
      if (nStatus == 0)
        nStatus = NVMEGetTirnelLogPage(m_pDrive, m_ucLogID, reinterpret_cast<unsigned char*>(&sNow), kHeaderBytes,
                                       true, 0);
      if (nStatus != 0) {
        LogMessage("NVMEGetTirnelCommonLogPage", LOGLEVEL_ERROR, "Failed to get Log page data from %s",
                   m_pDrive->strDriveId);
        return nStatus;
      }
      const uint32_t uiNow = sNow.uiWritePointer;
      const bool bRestart = bOldest ? uiNow != uiWP && (uiNow < uiWP || uiNow <= ullOffset)
                                    : uiNow < uiWP && uiNow <= ullOffset;
      // The newest header goes back to the caller, so the next attempt begins from the current
      // sizes and pointer. The piece in hand is dropped unwritten.
      if (bRestart) {
        *pHeader = sNow;
        return kRestart;
      }
      nStatus = WriteAll(fp, m_pPiece, static_cast<uint32_t>(nBytes), m_strPath, LOGLEVEL_DEBUG);
      if (nStatus != 0) return nStatus;
      uiDwords -= uiThis;
    }
    return 0;
  }

  PDRIVE_INFO m_pDrive;
  uint8_t m_ucLogID;
  const char* m_strPath;
  uint32_t m_uiPiece;
  unsigned char* m_pPiece;
};

bool IsRingLog(uint8_t ucLogID) { return ucLogID == 0xE3 || ucLogID == 0xE4 || ucLogID == 0xE8 || ucLogID == 0xEA; }

// Picks the piece size in dwords: the caller's nDTS, in bytes, comes first, then the UART size,
// then the drive's own transfer limit. A byte count that is no multiple of 4 is rounded up, so
// 4097 gives 1025, and 1 gives 1, not 0.
uint32_t PieceDwords(const DRIVE_INFO* pDrive, int nDTS) {
  // Whatever the caller asks, a piece stays within 64 KiB.
  if (nDTS > 0) return std::min<uint32_t>(static_cast<uint32_t>(nDTS / 4 + (nDTS % 4 != 0 ? 1 : 0)), kMaxPieceDwords);
  if (pDrive->bSendOverUART) return kUartPieceDwords;
  return VendorLogPieceDwords(pDrive, qpxconfig::kCommonLogPieceDwordsNoMdts);
}

// False when the header's content is unusable, with its log line and in
// *pnResult what the copy ends with (no file written): 0 for another log's
// header, 6 for sizes that break the rule, since the log cannot be read.
bool HeaderUsable(const TirnelLogHeader_t& h, uint8_t ucLogID, int* pnResult) {
  *pnResult = 0;
  if (h.bits.logPageId != ucLogID) {
    LogMessage("NVMEGetTirnelCommonLogPage", LOGLEVEL_ERROR,
               "Log Id mismatch in Header data, Expected Id : 0x%02X, Found : 0x%02X\n", ucLogID,
               static_cast<unsigned>(h.bits.logPageId));
    return false;
  }
  if (!HeaderSizesValid(h)) {
    LogMessage("NVMEGetTirnelCommonLogPage", LOGLEVEL_ERROR,
               "Invalid Log Page size data in Header for Log ID : 0x%02X !\n", ucLogID);
    *pnResult = QPX_STATUS_INVALID_PARAMETER;
    return false;
  }
  return true;
}

}  // namespace

// Reads nBufferSize bytes from byte offset uiLogOffset of the log. The size must be a positive
// multiple of 4, as the command counts in dwords.
int NVMEGetTirnelLogPage(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char* pBuffer, int nBufferSize,
                         bool bIsLsp, uint64_t uiLogOffset) {
  if (pDrive == nullptr || pBuffer == nullptr || nBufferSize <= 0 || nBufferSize % 4 != 0)
    return QPX_STATUS_INVALID_PARAMETER;
  // The count is zero-based: 4096 bytes are 1024 dwords, sent as 1023.
  const uint32_t uiNumd = static_cast<uint32_t>(nBufferSize / 4 - 1);
  NVME_ADMIN_COMMAND cmd = MakeVendorLogCommand(kOpcodeGetLogPage);
  cmd.uiNamespaceId = kAllNamespaces;
  // The low 16 bits of the count go into CDW10 and the rest into CDW11: 262148 bytes give a count
  // of 10000h, so the half in CDW10 is 0 and CDW11 is 1.
  cmd.uiCDW10 = (uiNumd << 16) | ucLogID | (bIsLsp ? kLsp1 : 0);
  cmd.uiCDW11 = uiNumd >> 16;
  cmd.uiCDW12 = static_cast<uint32_t>(uiLogOffset);
  cmd.uiCDW13 = static_cast<uint32_t>(uiLogOffset >> 32);
  const int nStatus = SendVendorLogCommand(__func__, pDrive, &cmd, pBuffer, nBufferSize);
  if (nStatus != 0)
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Log page data for LogID : 0x%02X from %s", ucLogID,
               pDrive->strDriveId);
  return nStatus;
}

// Reads and checks the header, then lets RingCopy try until an attempt ends in something other
// than a restart. A result of 0 does not prove that the file holds log data: it is also returned
// for another log's header and when the last attempt kept the header alone.
int NVMEGetTirnelCommonLogPage(PDRIVE_INFO pDrive, unsigned char ucLogID, const char* strDir,
                               const char* pLogFileName, int nDTS) {
  if (pDrive == nullptr || strDir == nullptr || pLogFileName == nullptr || !IsNVMETirnelGroupModel(pDrive->eModel) ||
      !IsRingLog(ucLogID))
    return QPX_STATUS_INVALID_PARAMETER;
  char strPath[kMaxPathBytes];
  const int nPath = snprintf(strPath, sizeof strPath, "%s/%s", strDir, pLogFileName);
  if (nPath < 0 || static_cast<size_t>(nPath) >= sizeof strPath) return QPX_STATUS_INVALID_PARAMETER;

  const uint32_t uiPiece = PieceDwords(pDrive, nDTS);
  std::unique_ptr<unsigned char, decltype(&free)> piece(
      static_cast<unsigned char*>(calloc(static_cast<size_t>(uiPiece) * 4, 1)), &free);
  if (!piece) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory of %d bytes", static_cast<int>(uiPiece * 4));
    return QPX_STATUS_MALLOC_FAILED;
  }

  TirnelLogHeader_t sHeader;
  memset(&sHeader, 0, sizeof sHeader);
  int nStatus = NVMEGetTirnelLogPage(pDrive, ucLogID, reinterpret_cast<unsigned char*>(&sHeader), kHeaderBytes,
                                     false, 0);
  if (nStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Log header data for logID : 0x%02X from %s", ucLogID,
               pDrive->strDriveId);
    return nStatus;
  }
  if (!HeaderUsable(sHeader, ucLogID, &nStatus)) return nStatus;
  // The size rule puts the write pointer at 32 too, so there is no data the drive could overtake,
  // and the header is written without RingCopy.
  if (sHeader.nCurrentLogPageSize == kHeaderBytes) {
    LogMessage(__func__, LOGLEVEL_INFO, "Log ID : 0x%02X ; Log Size is zero!\n", ucLogID);
    FileCloser file;
    file.fp = OpenOutputFile(strPath, false);
    if (file.fp == nullptr) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to open %s for writing!\n", strPath);
      return QPX_STATUS_SYSTEM_ERROR;
    }
    return WriteAll(file.fp, &sHeader, kHeaderBytes, strPath, LOGLEVEL_ERROR);
  }

  RingCopy copy(pDrive, ucLogID, strPath, uiPiece, piece.get());
  // The loop has no bound of its own: it ends at the latest with the fifth attempt, which cannot
  // ask for another. sHeader carries the newest header from one attempt to the next.
  for (int nAttempt = 1;; ++nAttempt) {
    nStatus = copy.Attempt(&sHeader, nAttempt == kMaxAttempts);
    if (nStatus != kRestart) return nStatus;
    // The header that forced the restart must itself be usable.
    if (!HeaderUsable(sHeader, ucLogID, &nStatus)) return nStatus;
  }
}
