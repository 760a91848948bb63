/*
 * Follows a running self-test with two threads: one polls the drive and prints the percentage, the
 * other waits for a key that aborts the test. Two atomic flags couple them: statusThread, cleared
 * by an abort, ends the polling, and gbIsStatusThreadDone, set when the polling ends, releases the
 * key wait. Both flags are looked at only between sleeps or input timeouts, so each thread reacts
 * with a delay. Neither flag is set back here, so a process can follow one test only.
 */
#include "cli/self_test_threads.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "base/log.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "cli/terminal_input.h"
#include "cmdset/nvme_format_sanitize.h"
#include "cmdset/nvme_log_page.h"
#include "cmdset/scsi_commands.h"
#include "config/qpx_config.h"
#include "drive/qpx_api.h"
#include "platform/platform.h"

std::atomic<int> statusThread{1};

namespace {

// Set when the status thread ends, so that the abort thread stops waiting.
std::atomic<bool> gbIsStatusThreadDone{false};

constexpr unsigned int kPollIntervalMs = 5000;
constexpr unsigned int kY6FirstWaitMs = 10000;
constexpr unsigned int kY6PollIntervalMs = 15000;
constexpr unsigned int kBusyRetryMs = 1000;
// Bounds how long the abort thread takes to notice that the status thread has ended.
constexpr unsigned int kInputTimeoutMs = 200;
constexpr int kNvmeSelfTestAbort = 0xF;  // Device Self-test code that aborts the running test

constexpr unsigned char kLogDeviceSelfTest = 0x06;
constexpr int kSelfTestLogBytes = 568;

// The drive type is tested too, so the model value counts only for NVMe drives.
bool IsY6(const DRIVE_INFO* pDrive) { return pDrive->eDriveType == NVME && pDrive->eModel == Y6; }

// The in-progress value and the percentage of the running test.
QPX_STATUS ReadProgress(PDRIVE_INFO pDrive, int* pnInProgress, int* pnPercent) {
  // NVMe progress comes from the first two bytes of the self-test log page; other drive types go
  // through QPXGetSelfTestProgress. The outputs are written even when the read fails, so callers
  // must check the status first.
  if (pDrive->eDriveType == NVME) {
    unsigned char ucLog[kSelfTestLogBytes] = {};
    const QPX_STATUS eStatus =
        static_cast<QPX_STATUS>(NVMEGetLogPage(pDrive, kLogDeviceSelfTest, ucLog, sizeof(ucLog), 0, 0));
    *pnInProgress = ucLog[0];  // current device self-test operation
    *pnPercent = ucLog[1];     // current device self-test completion
    return eStatus;
  }
  SELF_TEST_PROGRESS sProgress = {};
  const QPX_STATUS eStatus = QPXGetSelfTestProgress(pDrive, &sProgress);
  *pnInProgress = sProgress.nSelftestInProgress & 0xFFFF;
  *pnPercent = sProgress.usPercentComplete;
  return eStatus;
}

// strFormat goes straight to printf and must hold exactly one %d; a literal percent sign is
// written as %%. This output reaches the console only, not the output file.
void PrintProgress(const char* strFormat, int nPercent) {
  if (gbIsSuppressSet) return;
  printf(strFormat, nPercent);
  fflush(stdout);
}

// A test whose progress has not moved for the stall window is no longer
// followed; the caller then finds it still in progress and fails.
bool HasStalled(int nPercent, int* pnLastPercent, time_t* ptLastMove) {
  const time_t tNow = PlatformTimeNow();
  // Any change counts as movement, a falling value too, and restarts the window. If 40 is first
  // seen at second 100, the test counts as stalled from second 100 plus kSelfTestStallS on,
  // provided 40 is still reported.
  if (nPercent != *pnLastPercent) {
    *pnLastPercent = nPercent;
    *ptLastMove = tNow;
    return false;
  }
  return tNow - *ptLastMove >= static_cast<time_t>(qpxconfig::kSelfTestStallS);
}

void ReportStall(PDRIVE_INFO pDrive) {
  LogMessage("SelftestStatusThread", LOGLEVEL_ERROR, "Self test on drive %s has made no progress in %u seconds",
             pDrive->strDriveId, qpxconfig::kSelfTestStallS);
  char strLine[128];
  // Begins with a line break because the cursor still stands on the open percentage line. The
  // minutes are whole ones; a remainder of seconds is dropped.
  snprintf(strLine, sizeof(strLine), "\nSelftest has made no progress in %u minutes; no longer following it\n",
           qpxconfig::kSelfTestStallS / 60);
  DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
}

void FollowSelfTest(PDRIVE_INFO pDrive) {
  PrintProgress("Percent Complete: %d%%", 0);
  const bool bY6 = IsY6(pDrive);
  int nLastPercent = 0;
  // The window starts before the first wait, so that wait already counts towards a stall.
  time_t tLastMove = PlatformTimeNow();
  PlatformSleepMs(bY6 ? kY6FirstWaitMs : kPollIntervalMs);
  while (statusThread.load() != 0) {
    fflush(stdout);
    int nInProgress = 0;
    int nPercent = 0;
    const QPX_STATUS eStatus = ReadProgress(pDrive, &nInProgress, &nPercent);
    // A drive that stays busy counts as a test whose progress stands still.
    if (eStatus == QPX_STATUS_DRIVE_IS_BUSY) {
      // Passing the last percentage as the current one makes the two equal, so the window keeps
      // running while the drive is busy.
      if (HasStalled(nLastPercent, &nLastPercent, &tLastMove)) return ReportStall(pDrive);
      PlatformSleepMs(kBusyRetryMs);
      continue;
    }
    // Must precede the nInProgress test: a failed read can leave zeros behind, which would look
    // like a finished test.
    if (eStatus != QPX_STATUS_SUCCESS) {
      DisplayResultCommon("\nFailed to get Selftest progress!\n", gbIsSuppressSet, gfp);
      return;
    }
    if (nInProgress == 0) {
      // The carriage return overwrites the percentage line on the console; it is kept out of the
      // shared printer's text.
      if (!gbIsSuppressSet) fputs("\r", stdout);
      DisplayResultCommon("Percent Complete: 100%\n", gbIsSuppressSet, gfp);
      fflush(stdout);
      return;
    }
    PrintProgress("\rPercent Complete: %d%%", nPercent);
    if (HasStalled(nPercent, &nLastPercent, &tLastMove)) return ReportStall(pDrive);
    PlatformSleepMs(bY6 ? kY6PollIntervalMs : kPollIntervalMs);
  }
}

void AbortSelfTest(PDRIVE_INFO pDrive) {
  // Cleared before the abort is sent, so that the status thread leaves its loop at the next check
  // instead of polling the aborted test and reporting it as complete.
  statusThread.store(0);
  DisplayResultCommon("Aborting selftest...\n", gbIsSuppressSet, gfp);
  fflush(stdout);
  const int nStatus = pDrive->eDriveType == NVME ? NVMERunSelfTest(pDrive, kNvmeSelfTestAbort, 0)
                                                 : SendDiagnostics(pDrive, SCSI_SELF_TEST_ABORT_BACKGROUND);
  // A failed abort is only logged; following has ended by then, although the drive may still be
  // running the test.
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage("SelftestAbortThread", LOGLEVEL_ERROR, "SendDiagnostics to abort test failed, Error - %d", nStatus);
  }
}

bool ShouldStopWaiting() { return statusThread.load() == 0 || gbIsStatusThreadDone.load(); }

}  // namespace

void* SelftestStatusThread(void* pArguments) {
  PDRIVE_INFO* ppDrive = static_cast<PDRIVE_INFO*>(pArguments);
  if (ppDrive != nullptr && *ppDrive != nullptr) FollowSelfTest(*ppDrive);
  // Set on every way out, also without a drive, since otherwise the abort thread would keep
  // waiting for input.
  gbIsStatusThreadDone.store(true);
  return nullptr;
}

void* SelftestAbortThread(void* pArguments) {
  PDRIVE_INFO* ppDrive = static_cast<PDRIVE_INFO*>(pArguments);
  if (ppDrive == nullptr || *ppDrive == nullptr) return nullptr;
  // Keys typed before the test was followed must not abort it.
  DiscardPendingInput();
  bool bIsLineStart = true;
  while (!ShouldStopWaiting()) {
    const int nReady = WaitForInput(kInputTimeoutMs);
    if (nReady < 0) return nullptr;
    if (nReady == 0) continue;
    char c = 0;
    if (read(STDIN_FILENO, &c, 1) != 1) return nullptr;  // closed: nothing can abort any more
    // The flag may have changed while the thread waited for input.
    if (statusThread.load() == 0) return nullptr;
    if (bIsLineStart && (c == 'q' || c == 'Q')) {
      AbortSelfTest(*ppDrive);
      return nullptr;
    }
    // Only a q right after a line break or as the very first character aborts: "xq" is ignored.
    bIsLineStart = c == '\n';
  }
  return nullptr;
}

void FollowSelfTestThreads() {
  pthread_t status{}, abort{};
  const bool bStatus = pthread_create(&status, nullptr, SelftestStatusThread, &gpQuveraDrive) == 0;
  if (!bStatus) puts("Error in Creating progress bar thread ");
  const bool bAbort = pthread_create(&abort, nullptr, SelftestAbortThread, &gpQuveraDrive) == 0;
  if (!bAbort) puts("Error in Creating abort thread ");
  // After an abort this can last until the status thread's current sleep ends, up to 15 s for Y6
  // and 5 s otherwise.
  if (bStatus) pthread_join(status, nullptr);
  // The abort thread ends by itself once the status thread has ended.
  if (bAbort) pthread_join(abort, nullptr);
  fflush(stdout);
}
