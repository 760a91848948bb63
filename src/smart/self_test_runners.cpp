/*
 * Runs self-tests on gpQuveraDrive: announce the test, start it, establish its outcome and print a
 * closing status block. The SATA runner first reads the SMART data for the polling time, then
 * checks types 0 to 2 after the start command, while the SAS runner follows the test through its
 * threads and then reads the result from a log page. The selective runner takes the status of its
 * single call as the outcome. They share the run's global drive, output file and suppress flag, so
 * gpQuveraDrive must be set before a call.
 */
#include "smart/self_test_runners.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/printer.h"
#include "cli/progress_dots.h"
#include "cli/run_globals.h"
#include "cli/self_test_threads.h"
#include "cmdset/scsi_commands.h"
#include "drive/qpx_api.h"
#include "drive/self_test.h"

namespace {

constexpr unsigned short kSelfTestPageSize = 404;
constexpr int kSelfTestParameters = 20;

const char* DeviceName() { return gpQuveraDrive->strDriveId; }

void Say(const char* strText) { DisplayResultCommon(strText, gbIsSuppressSet, gfp); }

QPX_STATUS Block(QPX_STATUS eStatus, const char* strText) {
  PrintErrorMessageCommon(eStatus, DeviceName(), strText, gbIsSuppressSet, gfp);
  return eStatus;
}

// strNotice is a printf format whose %s takes the device name; the other three are plain texts for
// the status block.
struct SAS_TEXTS {
  const char* strNotice;
  const char* strSuccess;
  const char* strFailure;
  const char* strAborted;
};
const SAS_TEXTS kSasTexts[] = {
    {"\nShort self test for %s will take a few minutes to complete.\nTo abort the test at any time hit q and Enter "
     "key.Please wait\n",
     "Short Self-Test Completed successfully", "Failed to run Short Self-Test", "Short Self-Test Aborted successfully"},
    {"\nExtended self test for %s will take from a few minutes to few hours to complete depending on the "
     "capacity.\nTo abort the test at any time hit q and Enter key.Please wait\n",
     "Extended Self-Test completed successfully", "Failed to run Extended Self-Test",
     "Extended Self-Test Aborted successfully"},
};

// The result nibble of the most recent test (parameter code 1) of the SCSI
// self-test results page; -1 when the page holds none.
int MostRecentResult(const unsigned char* pPage) {
  // The parameters follow a 4-byte header, 20 bytes each, so the last starts at 4 + 20 * 19 = 384
  // and ends with the 404-byte page.
  for (int i = 0; i < kSelfTestParameters; i++) {
    const unsigned char* p = pPage + 4 + 20 * i;
    // The code is stored high byte first. A zeroed parameter has code 0 and cannot match, so a
    // page left empty gives -1.
    if (((p[0] << 8) | p[1]) == 1) return p[4] & 0x0F;
  }
  return -1;
}

}  // namespace

QPX_STATUS RunSMARTSelfTestCLI(SMART_SELF_TEST eSmartSelfTestType) {
  const int t = static_cast<int>(eSmartSelfTestType);
  if (t < 0 || t > 5) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // The status block carries the type's success or failure text.
  const auto block = [&](QPX_STATUS eResult) {
    return DisplaySmartSelfTestStatusMessage(eResult, eSmartSelfTestType, eResult == QPX_STATUS_SUCCESS, gpQuveraDrive);
  };
  SMARTDATA smartData{};
  // The polling time is worked out from this data, so a failed read ends the run before the test
  // starts.
  QPX_STATUS eStatus = GetSMARTReadDataStructure(gpQuveraDrive, &smartData);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage("RunSMARTSelfTestCLI", LOGLEVEL_ERROR, "GetSMARTReadDataStructure failed, drive %s, Error - %d",
               DeviceName(), eStatus);
    return block(eStatus);
  }
  unsigned int uiMinutes = 0;
  eStatus = GetSMARTTestPollingTime(gpQuveraDrive, t, &smartData, &uiMinutes);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage("RunSMARTSelfTestCLI", LOGLEVEL_ERROR, "GetSMARTTestPollingTime failed, drive %s, Error - %d",
               DeviceName(), eStatus);
    return block(eStatus);
  }
  const uint32_t uiSeconds = uiMinutes * 60u;
  char line[512];
  snprintf(line, sizeof(line), "\nSMART self test for %s will take a few minutes to complete.\nPlease wait\n",
           DeviceName());
  Say(line);
  ProgressDots dots;
  eStatus = QPXRunSMARTSelfTest(gpQuveraDrive, t);
  // Types 3 to 5 are the captive ones, where the status of the command itself is the result; the
  // others are checked with the polling time, 2 minutes being passed as 120 seconds.
  if (eStatus == QPX_STATUS_SUCCESS && t <= 2) {
    eStatus = VerifySelfTestExecutionStatus(gpQuveraDrive, uiSeconds, uiSeconds);
    if (eStatus != QPX_STATUS_SUCCESS)
      LogMessage("RunSMARTSelfTestCLI", LOGLEVEL_ERROR, "VerifySelfTestExecutionStatus failed, drive %s, Error - %d",
                 DeviceName(), eStatus);
  }
  dots.Stop();
  return block(eStatus);
}

QPX_STATUS RunSASSelfTestCLI(SMART_SELF_TEST eSmartSelfTestType) {
  const int t = static_cast<int>(eSmartSelfTestType);
  if (t < 0 || t > 1) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const SAS_TEXTS& texts = kSasTexts[t];
  char line[512];
  snprintf(line, sizeof(line), texts.strNotice, DeviceName());
  Say(line);
  // The test first: the threads follow a test that runs.
  QPX_STATUS eStatus = QPXRunSMARTSelfTest(gpQuveraDrive, t);
  if (eStatus != QPX_STATUS_SUCCESS) return Block(eStatus, texts.strFailure);
  FollowSelfTestThreads();
  unsigned char page[kSelfTestPageSize];
  // Zeroed so that parameters the drive does not fill cannot pass for a result.
  memset(page, 0, sizeof(page));
  eStatus = static_cast<QPX_STATUS>(LogSense(gpQuveraDrive, 0x10, 0, page, kSelfTestPageSize));
  if (eStatus != QPX_STATUS_SUCCESS) return Block(eStatus, texts.strFailure);
  // A result byte of 0x21 gives 1, an aborted test, which returns success with its own text. Other
  // nonzero values, and -1 for no result, count as a failed test.
  switch (MostRecentResult(page)) {
    case 0: return Block(QPX_STATUS_SUCCESS, texts.strSuccess);
    case 1: return Block(QPX_STATUS_SUCCESS, texts.strAborted);
    default: return Block(QPX_STATUS_SELF_TEST_ERROR, texts.strFailure);
  }
}

QPX_STATUS RunSelectiveSelfTest(uint64_t ullStartingLBATestSpan1, uint64_t ullEndngLBATestSpan1,
                                uint64_t ullStartingLBATestSpan2, uint64_t ullEndngLBATestSpan2,
                                uint64_t ullStartingLBATestSpan3, uint64_t ullEndngLBATestSpan3,
                                uint64_t ullStartingLBATestSpan4, uint64_t ullEndngLBATestSpan4,
                                uint64_t ullStartingLBATestSpan5, uint64_t ullEndngLBATestSpan5) {
  // The order is positional: start and end of span 1, then of span 2, up to span 5.
  SATA_SELECTIVE_SELF_TEST_CONFIG config = {ullStartingLBATestSpan1, ullEndngLBATestSpan1, ullStartingLBATestSpan2,
                                            ullEndngLBATestSpan2,    ullStartingLBATestSpan3, ullEndngLBATestSpan3,
                                            ullStartingLBATestSpan4, ullEndngLBATestSpan4,    ullStartingLBATestSpan5,
                                            ullEndngLBATestSpan5};
  char line[512];
  snprintf(line, sizeof(line),
           "\nSMART Selective self test for %s will take a few minutes to complete.\nPlease wait\n", DeviceName());
  Say(line);
  ProgressDots dots;
  const QPX_STATUS eStatus = QPXRunSMARTSelectiveSelfTest(gpQuveraDrive, &config);
  dots.Stop();
  return Block(eStatus, eStatus == QPX_STATUS_SUCCESS ? "SMART Selective Self-Test Completed Successfully"
                                                      : "Failed to run SMART Selective Self-Test");
}
