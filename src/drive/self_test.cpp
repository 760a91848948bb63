/*
 * Starts self-tests and reports on them, working from the self-test fields of the SMART READ DATA
 * sector for SATA drives and from the device self-test log page for NVMe. An ordinary SATA test is
 * read, validated, timed and started, and its progress is then fetched by separate status calls. A
 * selective test needs its log page built first; the run call then writes that page, starts the
 * test and blocks until it ends. SATA polling and single readings share one decoder for the
 * execution status byte. No state is kept here between calls.
 */
#include "drive/self_test.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/buffer_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "cmdset/ata_commands.h"
#include "cmdset/nvme_log_page.h"
#include "config/qpx_config.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kStatusInProgress = 0x0F;
// Bounds the selective test's poll interval and command time-out, not the total time the test may
// take.
constexpr unsigned int kMaxPollMinutes = 10;
constexpr uint8_t kExtendedTimeInWord = 0xFF;
constexpr unsigned char kSelectiveSubcommand = 0x04;
constexpr unsigned char kSelectiveLogAddress = 0x09;
constexpr unsigned int kSecondsPerMinute = 60;
constexpr uint32_t kSettleSecondsAfterSelective = 180;

// EXECUTE OFF-LINE IMMEDIATE subcommands by SMART_SELF_TEST value 0-5.
const unsigned char kSubcommands[] = {0x01, 0x02, 0x03, 0x81, 0x82, 0x83};

bool IsConveyance(int nType) { return nType == CONVEYANCE_SELF_TEST || nType == CONVEYANCE_SELF_TEST_CAPTIVE; }
bool IsExtended(int nType) { return nType == EXTENDED_SELF_TEST || nType == EXTENDED_SELF_TEST_CAPTIVE; }
// Relies on the SMART_SELF_TEST values being contiguous, and keeps the index into kSubcommands
// within its six entries.
bool IsKnownType(int nType) { return nType >= SHORT_SELF_TEST && nType <= CONVEYANCE_SELF_TEST_CAPTIVE; }

// One byte cannot hold long times: a byte of 45 means 45 minutes, while FFh with a word of 600
// means 600 minutes.
unsigned int ExtendedMinutes(const SMARTDATA& data) {
  return data.ucExtendedSelfTestTime == kExtendedTimeInWord ? data.usExtendedSelfTestTime : data.ucExtendedSelfTestTime;
}

unsigned int LongestPollingMinutes(const SMARTDATA& data) {
  return std::max({static_cast<unsigned int>(data.ucShortSelfTestTime), ExtendedMinutes(data),
                   static_cast<unsigned int>(data.ucConveyanceSelfTestTime)});
}

// The floor of one second keeps a polling loop from spinning when a drive reports a polling time
// of 0.
void SleepSeconds(uint32_t uiSeconds) { PlatformSleepMs(std::max<uint32_t>(uiSeconds, 1) * 1000u); }

// Rereads the whole sector for its one status byte; *pucStatus is written only on success.
QPX_STATUS ReadExecutionStatus(PDRIVE_INFO pDrive, uint8_t* pucStatus) {
  SMARTDATA data;
  const QPX_STATUS eStatus = GetSMARTReadDataStructure(pDrive, &data);
  if (eStatus == QPX_STATUS_SUCCESS) *pucStatus = data.ucSelfTestStatus;
  return eStatus;
}

}  // namespace

// The command fills a full sector, of which only the self-test part is handed on. On failure
// *psmartData is left untouched, so callers must check the status before using it.
QPX_STATUS GetSMARTReadDataStructure(PDRIVE_INFO pDrive, PSMARTDATA psmartData) {
  ATA_SMART_DATA sector;
  const int nStatus = AtaSMARTReadData(pDrive, reinterpret_cast<unsigned char*>(&sector));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SMART Read Attributes failed, drive %s, Error - %d", pDrive->strDriveId,
               nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  *psmartData = sector.sSmartData;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS ValidateSMARTSelfTestSupport(PDRIVE_INFO, int nSelfTestType, const SMARTDATA* psmartData) {
  if (!IsKnownType(nSelfTestType)) return QPX_STATUS_SMART_TEST_NOT_SUPPORTED;
  // Short and extended tests share one capability bit, while conveyance tests have their own;
  // captive variants need the same bit as their off-line ones.
  const uint8_t ucNeeded = IsConveyance(nSelfTestType) ? ATA_SMART_CONVEYANCE_SUPPORTED : ATA_SMART_SELF_TEST_SUPPORTED;
  return (psmartData->ucOfflineCapability & ucNeeded) ? QPX_STATUS_SUCCESS : QPX_STATUS_SMART_TEST_NOT_SUPPORTED;
}

QPX_STATUS GetSMARTTestPollingTime(PDRIVE_INFO, int nSelfTestType, const SMARTDATA* psmartData,
                                   unsigned int* pMinute) {
  if (!IsKnownType(nSelfTestType)) return QPX_STATUS_SMART_TEST_NOT_SUPPORTED;
  if (IsConveyance(nSelfTestType)) {
    *pMinute = psmartData->ucConveyanceSelfTestTime;
  } else if (IsExtended(nSelfTestType)) {
    *pMinute = ExtendedMinutes(*psmartData);
  } else {
    *pMinute = psmartData->ucShortSelfTestTime;
  }
  return QPX_STATUS_SUCCESS;
}

// With short 2, conveyance 5 and extended 300 minutes the longest is 300 and the result 10. It
// cannot fail, which is why RunSMARTSelectiveSelfTest ignores its status.
QPX_STATUS GetMaxSMARTTestPollingTime(PDRIVE_INFO, const SMARTDATA* psmartData, unsigned int* pMinute) {
  *pMinute = std::min(LongestPollingMinutes(*psmartData), kMaxPollMinutes);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS RunSMARTSelfTest(PDRIVE_INFO pDrive, int nSelfTestType) {
  SMARTDATA data;
  QPX_STATUS eStatus = GetSMARTReadDataStructure(pDrive, &data);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "GetSMARTReadDataStructure failed, drive %s, Error - %d", pDrive->strDriveId,
               eStatus);
    return eStatus;
  }
  // Must come before the subcommand lookup, since it is the first step to reject a type outside
  // the table.
  eStatus = ValidateSMARTSelfTestSupport(pDrive, nSelfTestType, &data);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "ValidateSMARTSelfTestSupport failed, drive %s, Error - %d",
               pDrive->strDriveId, eStatus);
    return eStatus;
  }
  unsigned int uiMinutes = 0;
  eStatus = GetSMARTTestPollingTime(pDrive, nSelfTestType, &data, &uiMinutes);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "GetSMARTTestPollingTime failed, drive %s, Error - %d", pDrive->strDriveId,
               eStatus);
    return eStatus;
  }
  // The time-out is the command's 16-bit field; longer tests are capped.
  const uint32_t uiSeconds = std::min<uint32_t>(uiMinutes * kSecondsPerMinute, 0xFFFF);
  // An extended time of 1100 minutes makes 66000 seconds, so 65535 is passed and the cast loses
  // nothing.
  const int nStatus = AtaSMARTExecuteOfflineImmediate(pDrive, kSubcommands[nSelfTestType],
                                                      static_cast<unsigned short>(uiSeconds));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "RunAtaSMARTExecuteOfflineImmediate failed, drive %s, Error - %d",
               pDrive->strDriveId, nStatus);
  }
  return static_cast<QPX_STATUS>(nStatus);
}

QPX_STATUS FillSMARTLog9(PDRIVE_INFO pDrive, const SATA_SELECTIVE_SELF_TEST_CONFIG* pConfig,
                         PSATA_SMART_LOG_PAGE_9 pSmartLog9) {
  if (!pDrive || !pConfig || !pSmartLog9) return QPX_STATUS_INVALID_PARAMETER;
  uint64_t ullSectors = 0;
  // Words 100 to 103 hold the 48-bit sector count, lowest word first, so the loop starts at the
  // top. Word 101 = 1 with the others 0 gives 65536 sectors and a last LBA of 65535.
  for (int nWord = 103; nWord >= 100; --nWord) {
    ullSectors = ullSectors << 16 | StoredIdentifyWord(pDrive, nWord);
  }
  // Wraps to the largest 64-bit value for a count of 0, which is why the loop below tests the
  // count itself as well.
  const uint64_t ullLastLBA = ullSectors - 1;
  // The order, start then end for each span, must match the page's LBA fields, because the array
  // is copied over them as one block.
  const uint64_t aSpans[10] = {pConfig->StartingLBATestSpan1, pConfig->EndngLBATestSpan1,
                               pConfig->StartingLBATestSpan2, pConfig->EndngLBATestSpan2,
                               pConfig->StartingLBATestSpan3, pConfig->EndngLBATestSpan3,
                               pConfig->StartingLBATestSpan4, pConfig->EndngLBATestSpan4,
                               pConfig->StartingLBATestSpan5, pConfig->EndngLBATestSpan5};
  // Unused spans are checked too; left at 0 they pass on a drive that has sectors.
  for (uint64_t ullLBA : aSpans) {
    // A drive without a sector count has no LBA to test.
    if (ullSectors == 0 || ullLBA > ullLastLBA) {
      LogMessage(__func__, LOGLEVEL_ERROR, "LBA value is greater than last lba\n");
      return QPX_STATUS_INVALID_PARAMETER;
    }
  }
  // Cleared only once the spans are accepted, so a refused configuration leaves the caller's page
  // as it was.
  memset(pSmartLog9, 0, sizeof(*pSmartLog9));
  pSmartLog9->rev = 1;
  // Needs the ten LBA fields to lie next to each other from LBAa1 on, 80 bytes without padding.
  memcpy(&pSmartLog9->LBAa1, aSpans, sizeof(aSpans));
  pSmartLog9->feature = 0;
  pSmartLog9->self_test_pending_time = 1;
  const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pSmartLog9);
  unsigned int uiSum = 0;
  // The last byte makes all bytes of the page add up to 0 modulo 256. A sum of 0x1234 leaves 0x34
  // and gives 0xCC; a low byte of 0 gives 0x100, which the cast cuts to 0. This must stay the last
  // step, as a later change to the page would break the sum.
  for (size_t i = 0; i < sizeof(*pSmartLog9) - 1; ++i) uiSum += pBytes[i];
  pSmartLog9->checksum = static_cast<uint8_t>(0x100 - (uiSum & 0xFF));
  return QPX_STATUS_SUCCESS;
}

// Expects a page as FillSMARTLog9 leaves it. Blocks the caller for the whole test, and any failing
// step ends the run with its own status.
QPX_STATUS RunSMARTSelectiveSelfTest(PDRIVE_INFO pDrive, PSATA_SMART_LOG_PAGE_9 pSmartLog9) {
  SMARTDATA data;
  QPX_STATUS eStatus = GetSMARTReadDataStructure(pDrive, &data);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "GetSMARTReadDataStructure failed, drive %s, Error - %d", pDrive->strDriveId,
               eStatus);
    return eStatus;
  }
  if (!(data.ucOfflineCapability & ATA_SMART_SELECTIVE_SUPPORTED)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SMARTSelectiveSelfTest Supported bit is not set, drive %s, Error - %d",
               pDrive->strDriveId, QPX_STATUS_SMART_TEST_NOT_SUPPORTED);
    return QPX_STATUS_SMART_TEST_NOT_SUPPORTED;
  }
  unsigned int uiMinutes = 0;
  GetMaxSMARTTestPollingTime(pDrive, &data, &uiMinutes);
  // At most 600 seconds, so the cast to the 16-bit time-out below is lossless.
  const uint32_t uiInterval = uiMinutes * kSecondsPerMinute;
  // Checked before anything is written, so a page changed after its checksum was set is not sent
  // to the drive.
  if (ValidateChecksum(reinterpret_cast<const unsigned char*>(pSmartLog9), sizeof(*pSmartLog9)) !=
      QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Checksum error in SATA_SMART_LOG_PAGE_9 structure, drive %s, Error - %d",
               pDrive->strDriveId, QPX_STATUS_CHECKSUM_ERROR);
    return QPX_STATUS_CHECKSUM_ERROR;
  }
  // The page must be on the drive before the start command, because the drive takes the spans to
  // test from this log.
  int nStatus = AtaWriteSMARTLogPage(pDrive, kSelectiveLogAddress, reinterpret_cast<unsigned char*>(pSmartLog9));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "AtaWriteSMARTLogPage failed, drive %s, Error - %d", pDrive->strDriveId,
               nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  nStatus = AtaSMARTExecuteOfflineImmediate(pDrive, kSelectiveSubcommand, static_cast<unsigned short>(uiInterval));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "RunAtaSMARTExecuteOfflineImmediate failed, drive %s, Error - %d",
               pDrive->strDriveId, nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  // Polled at the capped interval; given up only from the drive's own
  // (uncapped) polling time.
  eStatus = VerifySelfTestExecutionStatus(pDrive, uiInterval, LongestPollingMinutes(data) * kSecondsPerMinute);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "VerifySelfTestExecutionStatus failed, drive %s, Error - %d",
               pDrive->strDriveId, eStatus);
    return eStatus;
  }
  // Reached only after a test that passed; these two models get three more minutes before the
  // caller may go on.
  if (pDrive->eModel == RK280 || pDrive->eModel == RK350) SleepSeconds(kSettleSecondsAfterSelective);
  return QPX_STATUS_SUCCESS;
}

// The high four bits are the outcome and the low four the tenths still to do. 0xF3 is running at
// 70 percent, 0x00 is done at 100, and 0x73 is a failure at 70. Both fields are set before any
// return, so they are valid with an error status too.
QPX_STATUS DecodeSelfTestExecutionStatus(uint8_t ucSelfTestStatus, PSELF_TEST_PROGRESS pSelftestProgress) {
  const uint8_t ucStatus = ucSelfTestStatus >> 4;
  const uint8_t ucRemaining = ucSelfTestStatus & 0x0F;
  pSelftestProgress->nSelftestInProgress = 0;
  // Tenths of 10 to 15 are held at 0 percent; the subtraction would otherwise go negative and wrap
  // in the unsigned field.
  pSelftestProgress->usPercentComplete =
      static_cast<uint16_t>(ucRemaining >= 10 ? 0 : 100 - ucRemaining * 10);
  if (ucStatus == 0 && ucRemaining == 0) return QPX_STATUS_SUCCESS;
  if (ucStatus != kStatusInProgress) return QPX_STATUS_SELF_TEST_ERROR;
  if (ucRemaining == 0) return QPX_STATUS_DEVICE_ERROR;
  pSelftestProgress->nSelftestInProgress = 1;
  return QPX_STATUS_SUCCESS;
}

// With 4 intervals and 600 seconds of slack, a 600-second poll and a 7200-second test give up
// after 29400 seconds.
QPX_STATUS VerifySelfTestExecutionStatus(PDRIVE_INFO pDrive, uint32_t uiPollSeconds, uint32_t uiTestSeconds) {
  const uint32_t uiLonger = std::max<uint32_t>({uiTestSeconds, uiPollSeconds, 1});
  const time_t tGiveUp = PlatformTimeNow() + static_cast<time_t>(qpxconfig::kSelfTestWaitIntervals) * uiLonger +
                         qpxconfig::kSelfTestWaitSlackS;
  for (;;) {
    uint8_t ucByte = 0;
    const QPX_STATUS eRead = ReadExecutionStatus(pDrive, &ucByte);
    // A single failed read ends the wait; it is not retried, and the test itself is not stopped.
    if (eRead != QPX_STATUS_SUCCESS) return eRead;
    char strLine[64];
    snprintf(strLine, sizeof(strLine), "\nStatus 0x%X , Percent-Remaining %d\n", ucByte >> 4, ucByte & 0x0F);
    DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
    SELF_TEST_PROGRESS progress;
    const QPX_STATUS eStatus = DecodeSelfTestExecutionStatus(ucByte, &progress);
    if (eStatus == QPX_STATUS_SELF_TEST_ERROR) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Self Test failed, drive %s, ucExecutionStatus %d", pDrive->strDriveId,
                 ucByte >> 4);
    }
    // Tested before the deadline, so a test that has just ended late still returns its real
    // result.
    if (eStatus != QPX_STATUS_SUCCESS || !progress.nSelftestInProgress) return eStatus;
    // Checked between the reading and the sleep: at least one reading is taken, and the wait can
    // overrun the deadline by about one poll interval.
    if (PlatformTimeNow() >= tGiveUp) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Self test on drive %s has not ended in time", pDrive->strDriveId);
      return QPX_STATUS_SELFTEST_IN_PROGRESS;
    }
    SleepSeconds(uiPollSeconds);
  }
}

QPX_STATUS GetSATASelftestStatus(PDRIVE_INFO pDrive, PSELF_TEST_PROGRESS pSelftestProgress) {
  // A failed read therefore leaves a zeroed reading, not old values.
  memset(pSelftestProgress, 0, sizeof(*pSelftestProgress));
  // Spaces the readings for callers that ask in a loop.
  SleepSeconds(1);
  uint8_t ucByte = 0;
  const QPX_STATUS eRead = ReadExecutionStatus(pDrive, &ucByte);
  if (eRead != QPX_STATUS_SUCCESS) return eRead;
  const QPX_STATUS eStatus = DecodeSelfTestExecutionStatus(ucByte, pSelftestProgress);
  if (eStatus == QPX_STATUS_SELF_TEST_ERROR) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Self Test failed, drive %s, ucExecutionStatus %d", pDrive->strDriveId,
               ucByte >> 4);
  }
  LogMessage(__func__, LOGLEVEL_DEBUG, "GetSATASelftestStatus drive %s,nSelftestInProgress=%d, usPercentComplete=%d",
             pDrive->strDriveId, pSelftestProgress->nSelftestInProgress, pSelftestProgress->usPercentComplete);
  return eStatus;
}

// Success means only that the log was read: the outcome of an earlier test is not examined.
QPX_STATUS GetNVMESelftestStatus(PDRIVE_INFO pDrive, PSELF_TEST_PROGRESS pSelftestProgress) {
  memset(pSelftestProgress, 0, sizeof(*pSelftestProgress));
  SleepSeconds(1);
  unsigned char aLog[NVME_DST_LOG_SIZE] = {};
  const int nStatus = NVMEGetLogPage(pDrive, NVME_LOG_DEVICE_SELF_TEST, aLog, sizeof(aLog), 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "NVMEGetLogPage failed, drive %s, Error - %d", pDrive->strDriveId, nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  // This is the raw operation byte, not a 0 or 1 flag: an extended test reads as 2. Compare it
  // with 0 only.
  pSelftestProgress->nSelftestInProgress = aLog[NVME_DST_CURRENT_OPERATION];
  pSelftestProgress->usPercentComplete = aLog[NVME_DST_CURRENT_COMPLETION];
  LogMessage(__func__, LOGLEVEL_DEBUG, "GetNVMESelftestStatus drive %s,nSelftestInProgress=%d, usPercentComplete=%d",
             pDrive->strDriveId, pSelftestProgress->nSelftestInProgress, pSelftestProgress->usPercentComplete);
  return QPX_STATUS_SUCCESS;
}
