#include "drive/smart_log_page_count.h"

#include "cmdset/ata_commands.h"

namespace {

constexpr unsigned char kSmartLogDirectory = 0x00;
constexpr int kLastLogAddress = 0xFF;

}  // namespace

QPX_STATUS GetSMARTLogPageCount(PDRIVE_INFO pDrive, int nLogPageNo, uint16_t* pusPageCount) {
  if (!pDrive || !pusPageCount || nLogPageNo < 0 || nLogPageNo > kLastLogAddress) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  unsigned char aDirectory[ATA_SECTOR_SIZE] = {};
  const int nStatus = GetSMARTLogPage(pDrive, kSmartLogDirectory, 1, aDirectory);
  if (nStatus != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(nStatus);
  // Entry n of the directory is word n; its low byte holds the page count
  // (the high byte is reserved in the SMART directory).
  *pusPageCount = aDirectory[2 * nLogPageNo];
  return QPX_STATUS_SUCCESS;
}
