/*
 * Follows a running sanitize by reading the drive's sanitize status log until it shows an end, a
 * read fails or a time bound passes. The bound comes from the drive's own estimate in the first
 * log read and stays fixed for the whole wait.
 */
#include "manage/nvme_sanitize_wait.h"

#include <cstdio>

#include "base/log.h"
#include "base/printer.h"
#include "cmdset/nvme_log_page.h"
#include "config/qpx_config.h"
#include "platform/platform.h"

namespace {

constexpr unsigned char kSanitizeStatusLog = 0x81;
constexpr unsigned int kPollIntervalMs = 5000;
constexpr unsigned int kBoundMarginS = 10 * 60;

uint32_t EstimateFor(const NVME_SANITIZE_LOG& log, FORMATOPTIONS eOption) {
  switch (eOption) {
    case SSD_CRYPTO_SCRAMBLE: return log.ETCE;
    case SSD_OVERWRITE: return log.ETFO;
    default: return log.ETBE;
  }
}

// The record is cleared before each read, so a failed or short read cannot leave the previous
// poll's state behind.
QPX_STATUS ReadSanitizeLog(PDRIVE_INFO pDrive, NVME_SANITIZE_LOG* pLog) {
  *pLog = NVME_SANITIZE_LOG{};
  const int nStatus = NVMEGetLogPage(pDrive, kSanitizeStatusLog, reinterpret_cast<unsigned char*>(pLog),
                                     static_cast<int>(sizeof *pLog), 0, 0);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Sanitize log page failed with status %d", nStatus);
  return static_cast<QPX_STATUS>(nStatus);
}

}  // namespace

// States other than running or completed count as failed, so an unfamiliar one ends the wait
// instead of prolonging it.
QPX_STATUS SanitizeLogResult(const NVME_SANITIZE_LOG& log) {
  switch (log.usSanitizeStat & NVME_SSTAT_STATE_MASK) {
    case NVME_SSTAT_IN_PROGRESS: return QPX_STATUS_SANITIZE_IN_PROGRESS;
    case NVME_SSTAT_COMPLETED: case NVME_SSTAT_COMPLETED_NO_DEALLOC: return QPX_STATUS_SUCCESS;
    default: return QPX_STATUS_COMMAND_FAILED;
  }
}

unsigned int SanitizePollBoundSeconds(const NVME_SANITIZE_LOG& log, FORMATOPTIONS eOption) {
  const uint32_t uiEstimate = EstimateFor(log, eOption);
  if (uiEstimate == 0 || uiEstimate == NVME_SANITIZE_NO_ESTIMATE) return qpxconfig::kSanitizePollLimitS;
  // An estimate of 120 s gives 2 * 120 + 600 = 840 s. The 64-bit sum keeps a huge estimate from
  // wrapping round to a short bound.
  const unsigned long long ullBound = 2ull * uiEstimate + kBoundMarginS;
  return ullBound > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(ullBound);
}

QPX_STATUS WaitForNvmeSanitizeEnd(PDRIVE_INFO pDrive, FORMATOPTIONS eOption) {
  NVME_SANITIZE_LOG log;
  QPX_STATUS eStatus = ReadSanitizeLog(pDrive, &log);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  const unsigned long long ullBoundMs = 1000ull * SanitizePollBoundSeconds(log, eOption);
  const uint64_t ullStart = PlatformMonotonicMs();
  while (SanitizeLogResult(log) == QPX_STATUS_SANITIZE_IN_PROGRESS) {
    // Checked before the sleep, so the wait can overrun the bound by about one poll. Passing it
    // only stops the watching; the drive's sanitize goes on.
    if (PlatformMonotonicMs() - ullStart >= ullBoundMs) {
      char strLine[384];
      snprintf(strLine, sizeof strLine, "Sanitize is still in progress on drive %s; its result is not known.\n",
               pDrive->strDriveId);
      DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
      LogMessage(__func__, LOGLEVEL_ERROR, "%s", strLine);
      return QPX_STATUS_SANITIZE_IN_PROGRESS;
    }
    PlatformSleepMs(kPollIntervalMs);
    eStatus = ReadSanitizeLog(pDrive, &log);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  return SanitizeLogResult(log);
}
