/*
 * Reads a fixed-position text out of one SMART log of a SATA drive. Both public functions call
 * ReadLogLabel, each with its own LogLabel entry that says which log to read and where the text
 * lies.
 */
#include "drive/part_number_from_logs.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "drive/qpx_api.h"

namespace {

constexpr int kLogSize = 512;

struct LogLabel {
  int nLogPage;
  size_t nOffset;
  size_t nLength;
  const char* strFailure;  // with the drive name and the status
};

// Bytes 28 to 34 of the log: seven characters, one less than the caller's buffer, which leaves
// room for the terminator.
const LogLabel kPartNumberLabel = {0xB0, 28, LOG_PART_NUMBER_SIZE - 1,
                                   "Failed to get SMART B0 log data for %s status=%d\n"};
const LogLabel kDfLabel = {0xDF, 20, LOG_LABEL_SIZE - 1,
                           "Failed to get SMART DF log data for %s status=%d\n"};

// strOut is written only after a successful read; on failure the caller's buffer keeps its old
// content. The text is copied as it stands, with any padding.
QPX_STATUS ReadLogLabel(PDRIVE_INFO pDrive, const LogLabel& label, char* strOut) {
  if (!pDrive || !strOut) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  unsigned char* pLog = static_cast<unsigned char*>(calloc(1, kLogSize));
  if (!pLog) return QPX_STATUS_MALLOC_FAILED;
  int nSize = kLogSize;
  QPX_STATUS status = static_cast<QPX_STATUS>(QPXGetSATASMARTLog(pDrive, label.nLogPage, &nSize, pLog));
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, label.strFailure, pDrive->strDriveId, status);
  } else {
    memcpy(strOut, pLog + label.nOffset, label.nLength);
    strOut[label.nLength] = '\0';
  }
  free(pLog);
  return status;
}

}  // namespace

QPX_STATUS GetMPNFromLogPage(PDRIVE_INFO pDrive, char* strMPN) {
  return ReadLogLabel(pDrive, kPartNumberLabel, strMPN);
}

QPX_STATUS Get8SLabel(PDRIVE_INFO pDrive, char* strMPN) { return ReadLogLabel(pDrive, kDfLabel, strMPN); }
