/*
 * Reports how often the records of a vendor workload log reached an NVMe drive's warning or
 * critical temperature. CheckTemperatureEventsNVME turns away other drives, settles the number of
 * bytes to read, gets the two thresholds and then reads the log into a buffer of that size.
 * ReportEvents walks the buffer only after a successful read. Messages pass through Print, which
 * hands the shared suppress flag and output file to the display routine.
 */
#include "debugdata/temperature_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/buffer_utils.h"
#include "base/printer.h"
#include "base/text_utils.h"
#include "cli/format_text.h"
#include "cmdset/nvme_drive_checks.h"
#include "cmdset/nvme_log_page.h"
#include "record/debug_package_layouts.h"
#include "record/nvme_layouts.h"

namespace {

constexpr unsigned char kWorkloadLogId = 0xC5;
constexpr unsigned char kHealthLogId = 0x02;
constexpr unsigned int kMinPullSize = 1048576;
constexpr unsigned int kMaxPullSize = 17240064;

void Print(const std::string& strText) { DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp); }

// Both limits are themselves allowed: "0x200000" gives 2,097,152, while "4096" falls back to
// 1,048,576. ReportEvents relies on this floor when it subtracts the header size from the result.
unsigned int PullSize(const char* strText) {
  unsigned int uiSize = 0;
  if (StringToUL(strText, &uiSize) != 0 || uiSize < kMinPullSize || uiSize > kMaxPullSize) return kMinPullSize;
  return uiSize;
}

// The warning and critical thresholds in Celsius, from the identify data or,
// where it holds 0, from the health log; the status of that read, else 0.
QPX_STATUS ReadThresholds(PDRIVE_INFO pDrive, int* pnWarning, int* pnCritical) {
  const NVME_IDD_ADM_CMD_SET_ATTR& admin = pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities;
  *pnWarning = GetActualNVMeTemperature(pDrive, admin.usWCTEMP);
  *pnCritical = GetActualNVMeTemperature(pDrive, admin.usCCTEMP);
  // One zero is enough to fetch the health log. Its nonzero values then replace those from the
  // identify data, and a zero in it leaves the earlier value standing.
  if (*pnWarning != 0 && *pnCritical != 0) return QPX_STATUS_SUCCESS;
  NVME_SMART_DATA health;
  memset(&health, 0, sizeof(health));
  const QPX_STATUS status = static_cast<QPX_STATUS>(
      NVMEGetLogPage(pDrive, kHealthLogId, reinterpret_cast<unsigned char*>(&health), sizeof(health), 0, 0));
  // On a failed read the outputs keep what the identify data gave.
  if (status != QPX_STATUS_SUCCESS) return status;
  // The health log keeps the thresholds in Kelvin, like the identify data.
  if (health.usWCTEMP != 0) *pnWarning = GetActualNVMeTemperature(pDrive, health.usWCTEMP);
  if (health.usCCTEMP != 0) *pnCritical = GetActualNVMeTemperature(pDrive, health.usCCTEMP);
  return QPX_STATUS_SUCCESS;
}

// Counts the records at or above each threshold and prints the finding.
void ReportEvents(const unsigned char* pLog, unsigned int uiPullSize, int nWarning, int nCritical) {
  NVME_WORKLOAD_LOG header;
  memcpy(&header, pLog, sizeof(header));
  // Whole entries that fit after the header (the pull size is at least 1 MiB).
  const size_t nFit = (uiPullSize - sizeof(header)) / sizeof(NVME_WORKLOAD_LOG_ENTRY);
  // The drive's own entry count is capped by what the buffer can hold, so the loop never reads
  // past its end. Records beyond the cap are not examined.
  const size_t nRecords = header.usNumEntries < nFit ? header.usNumEntries : nFit;
  unsigned long ulCritical = 0, ulWarning = 0;
  unsigned int uiMaxCritical = 0, uiMaxWarning = 0;
  for (size_t i = 0; i < nRecords; ++i) {
    NVME_WORKLOAD_LOG_ENTRY entry;
    // Copied out because an entry's byte offset in the buffer need not suit the alignment of the
    // struct.
    memcpy(&entry, pLog + sizeof(header) + i * sizeof(entry), sizeof(entry));
    const unsigned int uiTemp = entry.ucMaxTemp;
    // The critical test comes first, so a record counts once, under the higher threshold it
    // reached. With thresholds 70 and 80, records of 72, 81 and 85 give one warning and two
    // critical events with a maximum of 85; only the critical line is then printed.
    if (uiTemp >= static_cast<unsigned int>(nCritical)) {
      ++ulCritical;
      if (uiTemp > uiMaxCritical) uiMaxCritical = uiTemp;
    } else if (uiTemp >= static_cast<unsigned int>(nWarning)) {
      ++ulWarning;
      if (uiTemp > uiMaxWarning) uiMaxWarning = uiTemp;
    }
  }
  if (ulCritical > 0) {
    Print(FormatText("Critical Temp.Threshold (%d C) reached %lu times, maximum temperature was: %d Celsius\n",
                     nCritical, ulCritical, static_cast<int>(uiMaxCritical)));
  } else if (ulWarning > 0) {
    Print(FormatText("Warning Temp.Threshold (%d C) reached %lu times, maximum temperature was: %d Celsius\n",
                     nWarning, ulWarning, static_cast<int>(uiMaxWarning)));
  } else {
    Print("No event of temperature reaching Critical/Warning thresholds");
    // The log's full size from its entry count, in 64-bit arithmetic. With 5,000 entries it is
    // 1,280,008 bytes, so a read of 1,048,576 leaves 231,432 bytes to report.
    const unsigned long long ullLogBytes = header.usNumEntries * 256ull + 8;
    if (ullLogBytes > uiPullSize) {
      Print(FormatText("There is %u bytes of more data than what is read (%u), please re-run with:\n",
                       static_cast<unsigned int>(ullLogBytes - uiPullSize), uiPullSize));
      Print(FormatText("\tqpxcli -P %u -c -n /dev/nvmeX\n", header.Length));
    }
  }
}

// Dereferences pDrive unchecked, so the caller must test for null first, as the short-circuit in
// CheckTemperatureEventsNVME does.
bool IsWorkloadLogModel(const DRIVE_INFO* pDrive) {
  return pDrive->eDriveType == NVME && (pDrive->eModel == P1X80 || pDrive->eModel == Y8 || pDrive->eModel == P1X80S);
}

}  // namespace

QPX_STATUS CheckTemperatureEventsNVME(PDRIVE_INFO pDrive, const char* strPullSize) {
  if (!pDrive || !IsWorkloadLogModel(pDrive)) {
    Print("This command is not supported for the drive\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  const unsigned int uiPullSize = PullSize(strPullSize);
  int nWarning = 0, nCritical = 0;
  QPX_STATUS status = ReadThresholds(pDrive, &nWarning, &nCritical);
  std::unique_ptr<unsigned char, FreeDeleter> pLog(static_cast<unsigned char*>(calloc(1, uiPullSize)));
  if (!pLog) {
    Print(FormatText("Failed to allocate buffer of size (%u) for temperature event log\n", uiPullSize));
    PrintErrorMessageCommon(status, nullptr, nullptr, gbIsSuppressSet, gfp);
    return status;
  }
  Print(FormatText("\nChecking for Critical(%u C) and Warning(%u C) temperature threshold events\n",
                   static_cast<unsigned int>(nCritical), static_cast<unsigned int>(nWarning)));
  status = static_cast<QPX_STATUS>(
      NVMEGetLogPage(pDrive, kWorkloadLogId, pLog.get(), static_cast<int>(uiPullSize), 0, 0));
  if (status != QPX_STATUS_SUCCESS)
    Print("Failed to read temperature event log of the drive");
  else
    ReportEvents(pLog.get(), uiPullSize, nWarning, nCritical);
  // Reached after a failed log read as well, so the status block follows either outcome.
  PrintErrorMessageCommon(status, nullptr, nullptr, gbIsSuppressSet, gfp);
  return status;
}
