// The maker's common log pages of the client drives, read in pieces of the
// drive's transfer size into one buffer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_log_page.h"
#include "config/qpx_config.h"
#include "drive/nvme_vendor_log_command.h"
#include "drive/nvme_vendor_logs.h"

namespace {

const uint8_t kOpcodeGetLogPage = 0x02;
const uint32_t kAllNamespaces = 0xFFFFFFFFu;
const uint32_t kFirstReadBytes = 65536;
// 65536 bytes are 16384 dwords. The piece buffer has this size, so no later read may ask for more.
const uint32_t kFirstReadDwords = kFirstReadBytes / 4;
const uint16_t kGaldoHeaderVersion = 0x8004;
const uint16_t kGaldoMaxChunks = 8;
const uint32_t kGaldoChunkBytes = 2048;

const DRIVE_MODEL kCommonLogModels[] = {P1X80, Y8, P1U70IT, P1Z40, P1X80S, P1Z40V,
                                        P1Z60, Y2S, PRYLE,  P2Q60, Y9,     P3H30};

bool IsCommonLogModel(DRIVE_MODEL eModel) {
  return std::find(std::begin(kCommonLogModels), std::end(kCommonLogModels), eModel) !=
         std::end(kCommonLogModels);
}

// Reads uiDwords dwords at byte offset ullOffset into pBuffer, which must hold four times that
// many bytes. The count must be 1 to 65536, because it is sent less one in the upper 16 bits:
// 16384 dwords go out as 0x3FFF.
int ReadPiece(PDRIVE_INFO pDrive, uint8_t ucId, uint32_t uiDwords, uint64_t ullOffset, unsigned char* pBuffer) {
  NVME_ADMIN_COMMAND cmd = MakeVendorLogCommand(kOpcodeGetLogPage);
  cmd.uiNamespaceId = kAllNamespaces;
  cmd.uiCDW10 = ((uiDwords - 1) << 16) | ucId;
  // The 64-bit offset is split over two command dwords, low half first.
  cmd.uiCDW12 = static_cast<uint32_t>(ullOffset);
  cmd.uiCDW13 = static_cast<uint32_t>(ullOffset >> 32);
  const int nStatus =
      SendVendorLogCommand("NVMEGetQuveraCommonLogPage", pDrive, &cmd, pBuffer, static_cast<int>(uiDwords * 4));
  if (nStatus != 0)
    LogMessage("NVMEGetQuveraCommonLogPage", LOGLEVEL_ERROR, "Failed to get Log page data from %s",
               pDrive->strDriveId);
  return nStatus;
}

// The log's size in bytes from the first read; 6 for a header the rules
// refuse or a size above the cap.
int LogSize(const DRIVE_INFO* pDrive, uint8_t ucLogID, const unsigned char* pFirst, int nCallerSize,
            uint64_t* pullSize) {
  const char* strFunction = "NVMEGetQuveraCommonLogPage";
  // Tests the log id the caller asked for, not the id sent to the drive. This log states its size
  // in chunks: 3 chunks give 3 * 2048 = 6144 bytes. The largest, 8 chunks, is 16384 bytes and so
  // lies wholly within the first read.
  if ((pDrive->eModel == P1U70IT || pDrive->eModel == P3H30) && ucLogID == 0xC1) {
    GaldoEventLogPageHeader_t sGaldo;
    memcpy(&sGaldo, pFirst, sizeof sGaldo);
    if (sGaldo.numofChunks < 1 || sGaldo.numofChunks > kGaldoMaxChunks) {
      LogMessage(strFunction, LOGLEVEL_ERROR, "Invalid number of chunks in event log.\n");
      return QPX_STATUS_INVALID_PARAMETER;
    }
    if (sGaldo.logPageHeaderFormatVersion != kGaldoHeaderVersion) {
      LogMessage(strFunction, LOGLEVEL_ERROR, "Invalid Eventlog page header version.\n");
      return QPX_STATUS_INVALID_PARAMETER;
    }
    *pullSize = static_cast<uint64_t>(sGaldo.numofChunks) * kGaldoChunkBytes;
    return 0;
  }
  LogPageHeader_t sHeader;
  // Copied into a local struct because the byte buffer promises no alignment for it.
  memcpy(&sHeader, pFirst, sizeof sHeader);
  // Version 1 headers give the log's length in dwords, widened to 64 bits before the
  // multiplication so that it cannot wrap. Later versions take the caller's size instead, with a
  // negative one counted as 0.
  if (sHeader.logPageHeaderFormatVersion == 0) {
    LogMessage(strFunction, LOGLEVEL_ERROR,
               "Invalid log page header version 0, this version is no longer supported.\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  *pullSize = sHeader.logPageHeaderFormatVersion == 1
                  ? static_cast<uint64_t>(sHeader.numDwordsInEntireLogPage) * 4
                  : static_cast<uint64_t>(nCallerSize < 0 ? 0 : nCallerSize);
  // Must come before the caller narrows the size to int and allocates that many bytes.
  if (*pullSize > qpxconfig::kVendorLogMaxBytes) {
    LogMessage(strFunction, LOGLEVEL_ERROR, "Log ID : 0x%02X ; Size %llu is above the limit!\n", ucLogID,
               static_cast<unsigned long long>(*pullSize));
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return 0;
}

}  // namespace

// nBufferSize works both ways: it brings in the caller's size, which counts for header versions
// above 1, and takes back the log's size. pBuffer is set only when the whole log has been read;
// the caller then owns the buffer and releases it with free().
int NVMEGetQuveraCommonLogPage(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char** pBuffer,
                               int* nBufferSize) {
  if (pDrive == nullptr || pDrive->eDriveType != NVME || !IsCommonLogModel(pDrive->eModel) ||
      (ucLogID != 0xC1 && ucLogID != 0xC2 && ucLogID != 0xC4) || nBufferSize == nullptr || pBuffer == nullptr)
    return QPX_STATUS_INVALID_PARAMETER;
  // The cap keeps a piece within the 64 KiB buffer. The result must be above zero, or the read
  // loop would not advance.
  const uint32_t uiPiece =
      std::min<uint32_t>(VendorLogPieceDwords(pDrive, qpxconfig::kCommonLogPieceDwordsNoMdts), kFirstReadDwords);
  const uint8_t ucId = NvmeWireLogId(pDrive->eModel, ucLogID);

  std::vector<unsigned char> piece(kFirstReadBytes, 0);
  // The length is unknown until the header is here, so this read has a fixed size.
  int nStatus = ReadPiece(pDrive, ucId, kFirstReadDwords, 0, piece.data());
  if (nStatus != 0) return nStatus;

  uint64_t ullSize = 0;
  nStatus = LogSize(pDrive, ucLogID, piece.data(), *nBufferSize, &ullSize);
  if (nStatus != 0) return nStatus;
  *nBufferSize = static_cast<int>(ullSize);
  // An empty log is a success without a buffer: pBuffer keeps its old value, so callers must check
  // the size.
  if (ullSize == 0) {
    LogMessage(__func__, LOGLEVEL_INFO, "Log ID : 0x%02X ; Size is zero!\n", ucLogID);
    return 0;
  }
  unsigned char* pLog = static_cast<unsigned char*>(calloc(static_cast<size_t>(ullSize), 1));
  if (pLog == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to reallocate %d bytes for log buffer!\n",
               static_cast<int>(ullSize));
    return QPX_STATUS_MALLOC_FAILED;
  }
  // A log shorter than 64 KiB takes just its own part of the first read.
  memcpy(pLog, piece.data(), static_cast<size_t>(std::min<uint64_t>(ullSize, kFirstReadBytes)));

  // Goes on where the first read ended. With a log of 100000 bytes and pieces of 16384, the
  // offsets are 65536, 81920 and 98304.
  for (uint64_t ullPos = kFirstReadBytes; ullPos < ullSize; ullPos += uiPiece * 4ull) {
    // Bytes that a read does not fill then show as zero, not as data of the piece before.
    std::fill(piece.begin(), piece.end(), 0);
    nStatus = ReadPiece(pDrive, ucId, uiPiece, ullPos, piece.data());
    if (nStatus != 0) {
      free(pLog);
      return nStatus;
    }
    // The drive is asked for a full piece each time, but the last copy is cut to what is left:
    // 100000 - 98304 = 1696 bytes in the example above.
    memcpy(pLog + ullPos, piece.data(), static_cast<size_t>(std::min<uint64_t>(uiPiece * 4ull, ullSize - ullPos)));
  }
  *pBuffer = pLog;
  return 0;
}
