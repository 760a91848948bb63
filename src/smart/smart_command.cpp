/*
 * Routes one SMART request: DisplaySmartOption tests the flags of the run record in a fixed order
 * and passes the request to a log display, a self-test or the attribute view. The branches kept
 * here first check that the drive in gpQuveraDrive fits the request. Both self-test branches then
 * ask for confirmation, and call a runner only when the user has not declined. A refused request
 * ends in its branch with a status and reaches no runner.
 */
#include "smart/smart_command.h"

#include <cstdio>

#include "base/log.h"
#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "cmdset/ata_commands.h"
#include "record/drive_info.h"
#include "smart/self_test_runners.h"
#include "smart/smart_attribute_values.h"
#include "smart/smart_logs.h"
#include "smart/unified_smart_log.h"
#include "transport/device_handle.h"

namespace {

constexpr char kNotSupported[] = "This command is not supported for the drive\n";
constexpr char kSelectiveFailed[] = "Failed to run SMART Selective Self-Test";
constexpr QPX_STATUS kUserAborted = static_cast<QPX_STATUS>(156);

QPX_STATUS NotSupported() {
  DisplayResultCommon(kNotSupported, gbIsSuppressSet, gfp);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

// True when the user declined at the confirmation (never asked with -r).
bool Declined() { return !gbIsSuppressSet && AreYouSurePrompt() != 0; }

// Needs gpQuveraDrive to be set. The drive checks come before the prompt, so the user is not asked
// to confirm a test that is refused anyway.
QPX_STATUS RunSelfTestBranch(PCOMMONVARIABLES pCommon) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const SMART_SELF_TEST eType = pCommon->eSmartSelfTestType;
  // Relies on the order of SMART_SELF_TEST: every type after EXTENDED_SELF_TEST is refused for
  // SAS.
  if (pDrive->eDriveType == SAS && eType > EXTENDED_SELF_TEST) {
    printf("Invalid SAS Device Self-Test Type value %d.Valid values are 0 or 1.\n", static_cast<int>(eType));
    fflush(stdout);
    return NotSupported();
  }
  if (pDrive->sAvagoRaidInfo.bIsMegaRAID && eType >= SHORT_SELF_TEST_CAPTIVE && eType <= CONVEYANCE_SELF_TEST_CAPTIVE)
    return NotSupported();
  // The abort takes the same status message path as a test result, and that call's return value
  // becomes the command's status.
  if (Declined()) return DisplaySmartSelfTestStatusMessage(kUserAborted, eType, 0, pDrive);
  return pDrive->eDriveType == SAS ? RunSASSelfTestCLI(eType) : RunSMARTSelfTestCLI(eType);
}

QPX_STATUS RunSelectiveBranch(PCOMMONVARIABLES pCommon) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // Words 100-103 of the identify data, word 100 least significant.
  unsigned long long llSectors = 0;
  // Starts with word 103 so that word 100 ends up in the low 16 bits: words 100 = 1234h and 101 =
  // 0001h, the others 0, give 11234h.
  for (int nWord = 103; nWord >= 100; nWord--) llSectors = (llSectors << 16) | StoredIdentifyWord(pDrive, nWord);
  // Pointers into the record, in start and end pairs for spans 1 to 5; the call at the end passes
  // them on in this order.
  uint64_t* bounds[] = {&pCommon->ullStartingLBATestSpan1, &pCommon->ullEndngLBATestSpan1,
                        &pCommon->ullStartingLBATestSpan2, &pCommon->ullEndngLBATestSpan2,
                        &pCommon->ullStartingLBATestSpan3, &pCommon->ullEndngLBATestSpan3,
                        &pCommon->ullStartingLBATestSpan4, &pCommon->ullEndngLBATestSpan4,
                        &pCommon->ullStartingLBATestSpan5, &pCommon->ullEndngLBATestSpan5};
  // A drive without sectors has no allowed bound at all (the largest would
  // wrap); such a drive, or a bound beyond the drive, ends the request.
  bool bBeyond = llSectors == 0;
  if (!bBeyond) {
    const unsigned long long ullMax = llSectors - 1;
    printf("MAX LBA %llx\n", ullMax);
    for (uint64_t* b : bounds) {
      // UINT64_MAX stands for the last sector and is replaced in the record itself, before the
      // range check that it would otherwise fail. With 1000 sectors it becomes 999, while a given
      // bound of 1000 is refused.
      if (*b == UINT64_MAX) *b = ullMax;
      if (*b > ullMax) bBeyond = true;
    }
  }
  if (bBeyond) {
    printf("LBA value should be less than number of user addressable logical sectors of a drive:%llx\n", llSectors);
    fflush(stdout);
    PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, pDrive->strDriveId, kSelectiveFailed, gbIsSuppressSet, gfp);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  fflush(stdout);
  if (Declined()) {
    PrintErrorMessageCommon(kUserAborted, pDrive->strDriveId, kSelectiveFailed, gbIsSuppressSet, gfp);
    return kUserAborted;
  }
  return RunSelectiveSelfTest(*bounds[0], *bounds[1], *bounds[2], *bounds[3], *bounds[4], *bounds[5], *bounds[6],
                              *bounds[7], *bounds[8], *bounds[9]);
}

// The ranges compare enumerator values, so a model inserted into DRIVE_MODEL between two ends of a
// range is taken in as well.
bool HasUnifiedLog(DRIVE_MODEL m) {
  return m == JV470 || m == S3R60 || m == S3R80 || (m >= S6K20ECO && m <= S6K20MAX) ||
         (m >= S6N30ECO && m <= S6N30MAX) || m == S6N31 || m == S6N32 || (m >= RK710 && m <= JV880) ||
         (m >= S6T50MAX && m <= S6T50BOOT) || (m >= S6V80MAX && m <= S6V80BOOT);
}

QPX_STATUS RunUnifiedLogBranch(PCOMMONVARIABLES pCommon) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (!pDrive || pDrive->eDriveType != SATA || !HasUnifiedLog(pDrive->eModel)) return NotSupported();
  bool bIsAHCI = false;
  const int status = CheckForAhciMode(pDrive, bIsAHCI);
  if (status != 0)
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to determine AHCI mode, assuming IDE mode for Smart Log\n");
  // A failed check is only logged; bIsAHCI then decides, and it starts as false.
  if (bIsAHCI) return DisplayUnifiedSMARTLog(pCommon, true);
  // With a drive index below 1 the IDE message is left out and the status of the mode check is
  // returned.
  if (pCommon->nDriveIndex < 1) return static_cast<QPX_STATUS>(status);
  char line[1000];
  snprintf(line, sizeof line,
           "Cannot get unified smart on %s beacuse the system is in IDE mode.\n The system must be in AHCI mode to "
           "get the unified SMART log.\n",
           pDrive->strDriveId);
  DisplayResultCommon(line, gbIsSuppressSet, gfp);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

}  // namespace

// The first flag that is set wins, so the order of the tests is the priority: a log request with
// the binary flag also set goes to DisplaySMARTErrorLog, and verbosity comes before the unified
// log.
QPX_STATUS DisplaySmartOption(PCOMMONVARIABLES pRecord) {
  if (pRecord->bIsLogSet) return DisplaySMARTErrorLog(pRecord);
  if (pRecord->bIsJsonLogSet) return DisplayJSONSMARTErrorLog(pRecord);
  if (pRecord->bIsTestSet) return RunSelfTestBranch(pRecord);
  if (pRecord->bIsSMARTSelectiveSelftestSet) return RunSelectiveBranch(pRecord);
  if (pRecord->bIsSMARTVerbositySet) return DisplaySmartAttributeValues(pRecord);
  if (pRecord->bIsUnifiedSMARTLogSet) return RunUnifiedLogBranch(pRecord);
  if (pRecord->bIsGPLLogSet || pRecord->bIsBinaryLogSet) return GetAndDisplayGPLLog(pRecord);
  return DisplaySmartAttributeValues(pRecord);
}
