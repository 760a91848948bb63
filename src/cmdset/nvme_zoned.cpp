/*
 * Builds the two zone management commands and sends them over the I/O path. Both put the start LBA
 * in place with ZoneCommand, add their own dwords and go through SendZoneCommand, which judges
 * transport and completion.
 */
#include "cmdset/nvme_zoned.h"

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_admin_send.h"
#include "cmdset/nvme_status.h"

namespace {

// Splits the LBA into low and high halves: 0x123456789 gives 0x23456789 in CDW10 and 0x1 in CDW11.
NVME_ADMIN_COMMAND ZoneCommand(uint8_t ucOpcode, uint32_t nsId, unsigned long long sLba) {
  return MakeAdminCommand(ucOpcode, nsId, static_cast<uint32_t>(sLba), static_cast<uint32_t>(sLba >> 32));
}

int SendZoneCommand(const char* func, PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND& cmd, unsigned char* pBuffer,
                    uint32_t nBufferSize) {
  int nStatus = SendNVMEIOCommand(pDrive, &cmd, pBuffer, static_cast<int>(nBufferSize), NVME_ZONED_TIMEOUT_S);
  // The completion is examined only after the transport succeeded; otherwise the transport's own
  // status is returned.
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = CheckNVMECompletion(func, pDrive, &cmd);
  return nStatus;
}

}  // namespace

int NVMEReportZones(PDRIVE_INFO pDrive, uint32_t nsId, unsigned long long sLba, unsigned char bExtended,
                    unsigned char rOption, bool bPartial, unsigned char* pBuffer, uint32_t nBufferSize) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Less than 4 bytes would make the dword count below wrap around to 0xFFFFFFFF.
  if (!pBuffer || nBufferSize < 4) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = ZoneCommand(NVME_IO_ZONE_MGMT_RECEIVE, nsId, sLba);
  // Zero-based count of dwords: 4096 bytes give 1023.
  cmd.uiCDW12 = nBufferSize / 4 - 1;
  // With bExtended 0, rOption 1 and bPartial true the value is 0x10100.
  cmd.uiCDW13 = bExtended | static_cast<uint32_t>(rOption) << 8 | static_cast<uint32_t>(bPartial) << 16;
  const int nStatus = SendZoneCommand(__func__, pDrive, cmd, pBuffer, nBufferSize);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to fetch zones for namespace id=%u\n", nsId);
  return nStatus;
}

int NVMEZoneMgmtSend(PDRIVE_INFO pDrive, uint32_t nsId, unsigned long long sLba, bool bSelectAll, unsigned char zsa,
                     unsigned char* pBuffer, uint32_t nBufferSize) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = ZoneCommand(NVME_IO_ZONE_MGMT_SEND, nsId, sLba);
  cmd.uiCDW13 = zsa | static_cast<uint32_t>(bSelectAll) << 8;
  // Without a buffer the length is forced to 0, whatever nBufferSize says.
  const int nStatus = SendZoneCommand(__func__, pDrive, cmd, pBuffer, pBuffer ? nBufferSize : 0);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to issue Zone Management Send command for namespace id=%u\n", nsId);
  return nStatus;
}
