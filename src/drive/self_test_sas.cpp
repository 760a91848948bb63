// Background self-tests of SAS drives: SEND DIAGNOSTIC to start, REQUEST
// SENSE and the self-test results log page to follow.
#include <cstring>

#include "base/log.h"
#include "cmdset/scsi_commands.h"
#include "drive/self_test.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kSenseKeyNoSense = 0x00;
constexpr uint8_t kSenseKeyNotReady = 0x02;
constexpr uint8_t kAscNotReady = 0x04;
constexpr uint8_t kAscqSelfTestInProgress = 0x09;
// Offsets into fixed-format sense data.
constexpr unsigned int kSenseKeyByte = 2;
constexpr unsigned int kAscByte = 12;
constexpr unsigned int kAscqByte = 13;
constexpr unsigned int kProgressByte = 16;  // 16-17: progress indication, big-endian, of 65,536
// The self-test log numbers its results from the newest, so parameter 1 is the latest test.
constexpr uint16_t kMostRecentParameter = 0x0001;
constexpr unsigned int kPollSpacingMs = 1000;

}  // namespace

// Background tests run on after the command returns, so success means the drive accepted the
// request; GetSASSelftestStatus follows the test from there.
QPX_STATUS RunSASSelfTest(PDRIVE_INFO pDrive, int nSelfTestType) {
  const unsigned char ucCode = nSelfTestType == SHORT_SELF_TEST      ? SCSI_SELF_TEST_BACKGROUND_SHORT
                               : nSelfTestType == EXTENDED_SELF_TEST ? SCSI_SELF_TEST_BACKGROUND_EXTENDED
                                                                     : 0;
  const int nStatus = SendDiagnostics(pDrive, ucCode);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SendDiagnostics failed, drive %s, Error - %d", pDrive->strDriveId, nStatus);
  }
  return static_cast<QPX_STATUS>(nStatus);
}

// Takes progress from the sense data where it can and otherwise asks the log, which also knows how
// the test ended. The percentage is 0 for a test just begun and for one that has ended, so only
// nSelftestInProgress tells them apart.
QPX_STATUS GetSASSelftestStatus(PDRIVE_INFO pDrive, PSELF_TEST_PROGRESS pSelftestProgress) {
  memset(pSelftestProgress, 0, sizeof(*pSelftestProgress));
  // Readings are at least a second apart, as for the other interfaces.
  PlatformSleepMs(kPollSpacingMs);
  unsigned char aSense[SCSI_REQUEST_SENSE_LENGTH] = {};
  int nStatus = RequestSense(pDrive, aSense);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "RequestSense failed, drive %s, Error - %d", pDrive->strDriveId, nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  // The upper bits of this byte are flags, not part of the key.
  const uint8_t ucKey = aSense[kSenseKeyByte] & 0x0F;
  // The same additional code pair reports a running self-test under either key.
  if ((ucKey == kSenseKeyNoSense || ucKey == kSenseKeyNotReady) && aSense[kAscByte] == kAscNotReady &&
      aSense[kAscqByte] == kAscqSelfTestInProgress) {
    const unsigned int uiProgress = static_cast<unsigned int>(aSense[kProgressByte]) << 8 | aSense[kProgressByte + 1];
    // Bytes 0x80 0x00 are 32768 of 65536, hence 50 percent. Values below 656 round down to 0 and
    // leave the decision to the log.
    pSelftestProgress->usPercentComplete = static_cast<uint16_t>(uiProgress * 100 / 65536);
    if (pSelftestProgress->usPercentComplete != 0) {
      pSelftestProgress->nSelftestInProgress = 1;
      return QPX_STATUS_SUCCESS;
    }
  }
  unsigned char aLog[SCSI_SELFTEST_LOG_SIZE] = {};
  nStatus = LogSense(pDrive, SCSI_SELFTEST_LOG_PAGE, 0, aLog, sizeof(aLog));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Selftest log page from %s", pDrive->strDriveId);
    return static_cast<QPX_STATUS>(nStatus);
  }
  for (unsigned int i = 0; i < SCSI_SELFTEST_PARAM_COUNT; ++i) {
    const unsigned char* pParam = aLog + SCSI_SELFTEST_PARAM_OFFSET + i * SCSI_SELFTEST_PARAM_SIZE;
    // Parameter codes are big-endian; older results are passed over, so a past failure does not
    // count against the latest test.
    if ((pParam[0] << 8 | pParam[1]) != kMostRecentParameter) continue;
    // The low four bits are the result; the upper ones hold the self-test code.
    const uint8_t ucResult = pParam[SCSI_SELFTEST_RESULT_BYTE] & 0x0F;
    // A test just started shows no progress in the sense data yet; the log
    // marks it as still running.
    if (ucResult == SCSI_SELFTEST_RESULT_IN_PROGRESS) {
      pSelftestProgress->nSelftestInProgress = 1;
      return QPX_STATUS_SUCCESS;
    }
    // Aborted tests, results 1 and 2, are reported as failures as well.
    if (ucResult != 0) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Self Test failed, drive %s, ucSelfTestResult %d", pDrive->strDriveId,
                 ucResult);
      return QPX_STATUS_SELF_TEST_ERROR;
    }
    break;
  }
  // Also reached when no entry carries parameter code 1.
  return QPX_STATUS_SUCCESS;
}
