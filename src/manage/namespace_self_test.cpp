// The device self-test of the namespace command (-N -S <id> -H <type>): the
// test is started, followed by the status thread while the abort thread
// listens for "q", and judged by the device self-test log.
#include <cstdio>

#include "base/log.h"
#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "cli/self_test_threads.h"
#include "cmdset/nvme_log_page.h"
#include "cmdset/nvme_namespace_commands.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/namespace_command.h"
#include "manage/namespace_common.h"

namespace {

// The log opens with 4 bytes, the first of which tells the running operation, followed by 20
// results of 28 bytes. The last result starts at 4 + 19 * 28 = 536 and ends at 564, inside the 568
// bytes read.
constexpr unsigned char kSelfTestLogId = 0x06;
constexpr int kSelfTestLogBytes = 568;
constexpr int kResultEntries = 20;
constexpr int kResultEntryBytes = 28;
constexpr int kFirstResultEntry = 4;

// Ties together the three numbers one test goes by, which need not agree: the vendor test is type
// 3 for the drive API but code 0x0E in the log. strAnnouncement is used as a format string and
// must hold exactly one %s, for the drive name.
struct SELF_TEST_KIND {
  SMART_SELF_TEST eType;  // -H value
  int nDstType;           // the drive API's test type
  unsigned int uiCode;    // self-test code in the log
  const char* strAnnouncement;
  const char* strSuccess;
  const char* strFailure;
  const char* strAborted;
};

const SELF_TEST_KIND kKinds[] = {
    {SHORT_SELF_TEST, 1, 1,
     "\nShort self test for %s will take a few minutes to complete.\nTo abort the test at any time hit q and Enter "
     "key.Please wait\n",
     "Short Self-Test Completed successfully", "Failed to run Short Self-Test", "Short Self-Test Aborted successfully"},
    {EXTENDED_SELF_TEST, 2, 2,
     "\nExtended self test for %s will take from a few minutes to few hours to complete depending on the "
     "capacity.\nTo abort the test at any time hit q and Enter key.Please wait\n",
     "Extended Self-Test completed successfully", "Failed to run Extended Self-Test",
     "Extended Self-Test Aborted successfully"},
    {VU_SELF_TEST, 3, 0x0E,
     "\nVendor specific test for %s will take a few minutes to complete.\nTo abort the test at any time hit q and "
     "Enter key.Please wait\n",
     "Vendor Specific Test completed successfully", "Failed to run Vendor Specific Test",
     "Vendor Specific Test Aborted successfully"},
};

bool IsKnownNamespace(const DRIVE_INFO* pDrive, uint32_t uiId) {
  // 0 and the broadcast id name no single namespace, so they have no row to be found in and are
  // accepted without a search.
  if (uiId == 0 || uiId == NVME_ALL_NAMESPACES) return true;
  for (int i = 0; i < NamespaceRows(pDrive); ++i)
    if (pDrive->NVMEDriveInfo.aNamespaces[i].ucNamespaceID == uiId) return true;
  return false;
}

}  // namespace

// Starting the test and judging it are separate steps: the start status only tells that the drive
// took the command, and the outcome comes from the log once the threads have returned.
QPX_STATUS RunNVMESelfTest(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const char* strName = pDrive->strDriveId;
  const uint32_t uiId = pRecord->nNameSpaceID;
  if (!IsKnownNamespace(pDrive, uiId)) {
    printf("The specified namespace ID does not exist.Could not start Self Test!\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (!gbIsSuppressSet && !pRecord->bSkipPrompt && AreYouSurePrompt() != 0) {
    return FinishNamespaceOperation(QPX_STATUS_ABORTED_BY_USER, strName, nullptr, nullptr);
  }
  const SELF_TEST_KIND* pKind = nullptr;
  for (const SELF_TEST_KIND& k : kKinds)
    if (k.eType == pRecord->eSmartSelfTestType) pKind = &k;
  if (!pKind) {
    printf("The specified Test code does not exist.Could not start Self Test!\n");
    return FinishNamespaceOperation(QPX_STATUS_INVALID_PARAMETER, strName, nullptr, nullptr);
  }
  int nStatus = QPXRunNVMEDST(pDrive, pKind->nDstType, uiId);
  // A test that was already running gets its own text and is neither followed nor judged, since
  // its result would belong to another request.
  if (nStatus == QPX_STATUS_SELFTEST_IN_PROGRESS) {
    return FinishNamespaceOperation(nStatus, strName, nullptr,
                                    "Selftest operation is already in progress. Please try after the current selftest "
                                    "is complete.\n");
  }
  if (nStatus != QPX_STATUS_SUCCESS) return FinishNamespaceOperation(nStatus, strName, nullptr, pKind->strFailure);
  PrintNamespaceText(pKind->strAnnouncement, strName);
  FollowSelfTestThreads();
  unsigned char log[kSelfTestLogBytes] = {};
  nStatus = NVMEGetLogPage(pDrive, kSelfTestLogId, log, kSelfTestLogBytes, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) return FinishNamespaceOperation(nStatus, strName, nullptr, pKind->strFailure);
  // While an operation is still running its result is not in the list yet, and the loop below
  // could judge an older run of the same test instead.
  if (log[0] != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SelfTest is in progress %d", log[0]);
    return FinishNamespaceOperation(QPX_STATUS_SELF_TEST_ERROR, strName, nullptr, pKind->strFailure);
  }
  for (int i = 0; i < kResultEntries; ++i) {
    // The first byte of a result holds the test code in its high half and the outcome in its low
    // half: 0x10 is a short test that passed, 0x21 an extended test that was aborted.
    const unsigned char ucEntry = log[kFirstResultEntry + i * kResultEntryBytes];
    // The log lists the newest result first, so the first entry with this code decides. Going on
    // after a failure could find an earlier pass and report that.
    if ((ucEntry >> 4) != pKind->uiCode) continue;
    const unsigned int uiResult = ucEntry & 0x0F;
    if (uiResult == 0) return FinishNamespaceOperation(QPX_STATUS_SUCCESS, strName, pKind->strSuccess, nullptr);
    // An abort by command is what the user asked for, so it ends with status success and the abort
    // text; other nonzero outcomes fall through to the failure below.
    if (uiResult == 1) return FinishNamespaceOperation(QPX_STATUS_SUCCESS, strName, pKind->strAborted, nullptr);
    break;
  }
  // A failed result, or no entry of this test at all.
  return FinishNamespaceOperation(QPX_STATUS_SELF_TEST_ERROR, strName, nullptr, pKind->strFailure);
}
