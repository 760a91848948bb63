/*
 * Streams vendor logs of NVMe drives into binary files: each request to the drive goes through one
 * fixed-size read helper, and each write through a file object that opens its output on first use.
 * The partner logs are table driven: a thin public reader picks a row, and a shared routine checks
 * the drive, drains the log where the row asks for it, then appends pieces until the end mark or
 * the byte budget. The Drevik logs skip the drain and the model check and are bounded by a number
 * of reads. Both batch functions run their logs in a fixed order and turn each failure into a
 * warning.
 */
#include "debugdata/nvme_partner_logs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "base/byte_fields.h"
#include "cmdset/nvme_log_page.h"
#include "config/qpx_config.h"
#include "debugdata/debug_data_files.h"
#include "vu/nvme_vs_operation.h"

namespace {

// Looks at the first four bytes only, lowest byte first: a piece starting EF BE AD DE matches. A
// cleared piece does not.
bool IsEndMark(const unsigned char* pPiece) {
  return LittleEndianField(pPiece, 4) == kStreamedLogEndMark;
}

// One 4096-byte piece at offset 0 into a cleared buffer.
QPX_STATUS ReadPiece(PDRIVE_INFO pDrive, unsigned int nLog, unsigned char* pPiece) {
  // Without the clearing, bytes of the previous piece could show through when a read fills less
  // than the whole buffer.
  memset(pPiece, 0, kStreamedLogPieceBytes);
  // The offset stays 0 for each piece, so the loops move on by repeating this call, not by raising
  // the offset. The cast keeps only the low byte of nLog.
  return static_cast<QPX_STATUS>(
      BasicGetLogPageNVME(pDrive, static_cast<unsigned char>(nLog), pPiece, kStreamedLogPieceBytes, 0));
}

// The output file of a streamed log, made when its first piece arrives.
class PieceFile {
 public:
  // Only builds the path. The file is touched by the first Append, so a log that fails or ends at
  // its first piece creates nothing.
  PieceFile(const char* strDir, const char* strFileName) : m_strPath(FileIn(strDir, strFileName)) {}
  ~PieceFile() {
    // The handle is still null when no piece was appended, and fclose must not be given a null
    // stream.
    if (m_fp) fclose(m_fp);
  }
  // Copies are ruled out because two objects holding one FILE* would close it twice.
  PieceFile(const PieceFile&) = delete;
  PieceFile& operator=(const PieceFile&) = delete;

  // 0, or 8 after logging the failure under strFunction.
  QPX_STATUS Append(const char* strFunction, const unsigned char* pPiece) {
    // The handle is kept between calls, so later pieces follow the first without reopening the
    // file.
    if (!m_fp) m_fp = OpenOutputFile(m_strPath.c_str(), true);
    if (!m_fp) {
      LogMessage(strFunction, LOGLEVEL_ERROR, "Unable to create file %s", m_strPath.c_str());
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    // pPiece must hold a full piece. A short write counts as a failure, and what was already
    // written is not removed.
    if (fwrite(pPiece, 1, kStreamedLogPieceBytes, m_fp) != static_cast<size_t>(kStreamedLogPieceBytes)) {
      LogMessage(strFunction, LOGLEVEL_ERROR, "Unable to write into file %s", m_strPath.c_str());
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    return QPX_STATUS_SUCCESS;
  }

 private:
  std::string m_strPath;
  FILE* m_fp = nullptr;
};

// Ties the malloc in NewPiece to its deleter, so the early returns in the read loops need no
// release of their own.
typedef std::unique_ptr<unsigned char, FreeDeleter> PIECE_BUFFER;

// Empty when malloc fails, which each caller tests. The contents are not initialised; ReadPiece
// clears them before each read.
PIECE_BUFFER NewPiece() { return PIECE_BUFFER(static_cast<unsigned char*>(malloc(kStreamedLogPieceBytes))); }

// ---- Partner readers --------------------------------------------------------

struct PARTNER_LOG {
  // Name under which the shared routine logs, so that a message points to the public reader and
  // not to ReadPartnerLog.
  const char* strFunction;
  uint8_t ucLog;
  const char* strFileName;
  long long llDrainBytes;       // drained first up to this many bytes; 0: not drained
  long long llReadBudgetBytes;  // read in 4096-byte steps while budget remains
  // When false, the read loop does not look for the end mark and the budget alone ends the log.
  bool bEndsOnMark;
  const char* strReadFailure;   // ERROR text, %s the drive
};

// Indexed by PARTNER_ROW, so the rows must keep the order of that enum. Rows that end on the mark
// are also the ones that are drained first. Sizes are in bytes: 512ll << 10 is 524288, or 128
// pieces, and 200ll << 20 is 51200 pieces.
const PARTNER_LOG kPartnerLogs[] = {
    {"GetTrimValueSolvarin", 0xF7, "nvmelog_F7.bin", 512ll << 10, 512ll << 10, true,
     "Failed to get first error trim entry from %s\n"},
    {"GetChunkInfoLogSolvarin", 0xF9, "nvmelog_F9.bin", 200ll << 20, 200ll << 20, true,
     "Failed to get chunk info log entry from %s\n"},
    {"GetBackgroundScanLogSolvarin", 0xFA, "nvmelog_FA.bin", 0, 16376, false,
     "Failed to get first background scan log entry from %s\n"},
    {"FirmwareErrorStatsLogSolvarin", 0xFB, "nvmelog_FB.bin", 0, 4096, false,
     "Failed to get first error info log entry from %s\n"},
    {"GrownBadBlockLogSolvarin", 0xFC, "nvmelog_FC.bin", 200ll << 20, 200ll << 20, true,
     "Failed to get GBB log entry from %s\n"},
    {"EventLogHistorySolvarin", 0xFD, "nvmelog_FD.bin", 50ll << 20, 50ll << 20, true,
     "Failed to get first event log entry from %s\n"},
    {"LastEventLogSolvarin", 0xFE, "nvmelog_FE.bin", 0, 256ll << 10, false,
     "Failed to get last event log entry from %s\n"},
    {"FlashInfoLogSolvarin", 0xFF, "nvmelog_FF.bin", 0, 64ll << 10, false, "Failed to get flash log entry from %s\n"},
};

// Positions in kPartnerLogs, from TRIM at 0 to FLASH at 7. A log added to one has to be added at
// the same place in the other.
enum PARTNER_ROW { TRIM, CHUNK_INFO, BACKGROUND_SCAN, FIRMWARE_ERROR, GROWN_BAD_BLOCK, EVENT_HISTORY, LAST_EVENT, FLASH };

// SetStartMarkers in nvme_standard_logs.cpp names the same models for the partner's log marker; a
// new partner model belongs in both lists.
bool IsPartnerLogDrive(const DRIVE_INFO* pDrive) {
  return IsNvmeModelIn(pDrive, {{P4J30ECO, P4J30PRO}, {P8S90PRO, P8S90MAX}, P8S90ECO});
}

// Runs one table row. The pointers and the model are checked before the drive gets a command. A
// log that uses up its budget still returns success, with the pieces read so far in the file.
QPX_STATUS ReadPartnerLog(PDRIVE_INFO pDrive, const char* strOutputDir, PARTNER_ROW eRow) {
  const PARTNER_LOG& log = kPartnerLogs[eRow];
  if (!pDrive || !strOutputDir) return QPX_STATUS_INVALID_PARAMETER;
  if (!IsPartnerLogDrive(pDrive)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // The drain throws pieces away up to the end mark or the row's limit. If it fails, the function
  // returns before an output file exists.
  if (log.llDrainBytes > 0) {
    const QPX_STATUS status = ResetSolvarinLog(pDrive, log.ucLog, log.llDrainBytes);
    if (status != QPX_STATUS_SUCCESS) return status;
  }
  PIECE_BUFFER pPiece = NewPiece();
  if (!pPiece) return QPX_STATUS_MALLOC_FAILED;
  PieceFile file(strOutputDir, log.strFileName);
  // The budget is counted in whole pieces, so it may be overrun by part of one. With 16376 bytes
  // the loop runs at 16376, 12280, 8184 and 4088 left: four reads, 16384 bytes.
  for (long long llBudget = log.llReadBudgetBytes; llBudget > 0; llBudget -= kStreamedLogPieceBytes) {
    const QPX_STATUS status = ReadPiece(pDrive, log.ucLog, pPiece.get());
    if (status != QPX_STATUS_SUCCESS) {
      LogMessage(log.strFunction, LOGLEVEL_ERROR, log.strReadFailure, pDrive->strDriveId);
      return status;
    }
    // Tested before Append, which keeps the mark out of the file.
    if (log.bEndsOnMark && IsEndMark(pPiece.get())) break;
    if (file.Append(log.strFunction, pPiece.get()) != QPX_STATUS_SUCCESS) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

// ---- Drevik logs ------------------------------------------------------------

const uint8_t kDrevikLogs[] = {0xFB, 0xFD, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFC, 0xFE, 0xFF};

}  // namespace

QPX_STATUS GetTrimValueSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadPartnerLog(pDrive, strOutputDir, TRIM);
}
QPX_STATUS GetChunkInfoLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadPartnerLog(pDrive, strOutputDir, CHUNK_INFO);
}
QPX_STATUS GetBackgroundScanLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadPartnerLog(pDrive, strOutputDir, BACKGROUND_SCAN);
}
QPX_STATUS FirmwareErrorStatsLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadPartnerLog(pDrive, strOutputDir, FIRMWARE_ERROR);
}
QPX_STATUS GrownBadBlockLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadPartnerLog(pDrive, strOutputDir, GROWN_BAD_BLOCK);
}
QPX_STATUS EventLogHistorySolvarin(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadPartnerLog(pDrive, strOutputDir, EVENT_HISTORY);
}
QPX_STATUS LastEventLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadPartnerLog(pDrive, strOutputDir, LAST_EVENT);
}
QPX_STATUS FlashInfoLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadPartnerLog(pDrive, strOutputDir, FLASH);
}

// Does not check the model itself: on a drive of another model each of the eight readers refuses
// and logs a warning. pDrive must not be null, because the warning prints its identifier.
void GetSolvarinLogs(PDRIVE_INFO pDrive, const char* strOutputDir) {
  static const struct {
    QPX_STATUS (*pfnRead)(PDRIVE_INFO, const char*);
    const char* strWarning;
  } kReaders[] = {
      {GetTrimValueSolvarin, "Getting trim log failed for Drive : %s"},
      {GetChunkInfoLogSolvarin, "Getting chunk info log failed for Drive : %s"},
      {GetBackgroundScanLogSolvarin, "Getting background scan log failed for Drive : %s"},
      {FirmwareErrorStatsLogSolvarin, "Getting firmware error log failed for Drive : %s"},
      {GrownBadBlockLogSolvarin, "Getting grown bad block log failed for Drive : %s"},
      {EventLogHistorySolvarin, "Getting event log history failed for Drive : %s"},
      {LastEventLogSolvarin, "Getting last event log failed for Drive : %s"},
      {FlashInfoLogSolvarin, "Getting flash info log failed for Drive : %s"},
  };
  for (const auto& reader : kReaders)
    if (reader.pfnRead(pDrive, strOutputDir) != QPX_STATUS_SUCCESS)
      LogMessage(__func__, LOGLEVEL_WARNING, reader.strWarning, pDrive->strDriveId);
}

QPX_STATUS ResetSolvarinLog(PDRIVE_INFO pDrive, int nLogID, long long llMaxSize) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  PIECE_BUFFER pPiece = NewPiece();
  if (!pPiece) return QPX_STATUS_MALLOC_FAILED;
  // A size of zero or less reads nothing and returns success. Each piece is tested for the mark
  // and then overwritten by the next read.
  for (long long llLeft = llMaxSize; llLeft > 0; llLeft -= kStreamedLogPieceBytes) {
    const QPX_STATUS status = ReadPiece(pDrive, static_cast<unsigned int>(nLogID), pPiece.get());
    if (status != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to reset log %x from %s\n", nLogID, pDrive->strDriveId);
      return status;
    }
    if (IsEndMark(pPiece.get())) break;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetDrevikLog(PDRIVE_INFO pDrive, const char* strOutputDir, unsigned int nLog, const char* strFileName) {
  // A drive that never sends the end mark would fill the host: the log is
  // cut after a fixed number of pieces.
  return AppendStreamedLog(pDrive, strOutputDir, nLog, strFileName, qpxconfig::kDrevikLogMaxReads);
}

QPX_STATUS AppendStreamedLog(PDRIVE_INFO pDrive, const char* strOutputDir, unsigned int nLog,
                             const char* strFileName, unsigned int uiMaxReads) {
  // ReadPiece cuts the log number to one byte, so without this limit 1FBh would silently read log
  // FBh.
  if (!pDrive || !strOutputDir || !strFileName || nLog > 0xFF) return QPX_STATUS_INVALID_PARAMETER;
  PIECE_BUFFER pPiece = NewPiece();
  if (!pPiece) return QPX_STATUS_MALLOC_FAILED;
  PieceFile file(strOutputDir, strFileName);
  // The read that brings the end mark counts too: a log of three data pieces needs a cap of at
  // least four to end without the warning. A cap of 0 reads nothing and goes straight to the
  // warning.
  for (unsigned int uiRead = 0; uiRead < uiMaxReads; ++uiRead) {
    const QPX_STATUS status = ReadPiece(pDrive, nLog, pPiece.get());
    if (status != QPX_STATUS_SUCCESS) {
      LogMessage("GetDrevikLog", LOGLEVEL_ERROR, "Failed to read log %x from %s, status = %d", nLog,
                 pDrive->strDriveId, status);
      return status;
    }
    // Returns instead of leaving the loop, so the code after the loop is reached only when the cap
    // is used up.
    if (IsEndMark(pPiece.get())) return QPX_STATUS_SUCCESS;
    if (file.Append("GetDrevikLog", pPiece.get()) != QPX_STATUS_SUCCESS) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  LogMessage("GetDrevikLog", LOGLEVEL_WARNING, "Log %x of %s has no end mark after %u reads; the rest is not read",
             nLog, pDrive->strDriveId, uiMaxReads);
  return QPX_STATUS_SUCCESS;
}

// Has no model check, so the caller decides which drives get here. pDrive must not be null, as the
// warning uses it.
void GetDrevikLogs(PDRIVE_INFO pDrive, const char* strOutputDir) {
  for (uint8_t ucLog : kDrevikLogs) {
    char strFileName[32];
    // FBh becomes nvmelog_FB.bin, the same naming as in the partner table.
    snprintf(strFileName, sizeof strFileName, "nvmelog_%02X.bin", ucLog);
    if (GetDrevikLog(pDrive, strOutputDir, ucLog, strFileName) != QPX_STATUS_SUCCESS)
      LogMessage("GetSolvarinLogs", LOGLEVEL_WARNING, "Getting log %x failed for Drive : %s", ucLog,
                 pDrive->strDriveId);
  }
}
