/*
 * Builds a zeroed NVMe admin command and sends one, folding the transport status and the
 * completion check into a single result.
 */
#include "cmdset/nvme_admin_send.h"

#include <cstring>

#include "base/status.h"
#include "cmdset/nvme_status.h"

// The completion is checked only after a successful transport. cmd is a reference, so the caller
// can still read the completion fields afterwards.
int SendAdminJudged(const char* func, PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND& cmd, unsigned char* pBuffer,
                    uint32_t uiLength, int nTimeOut) {
  const int nStatus = SendNVMEAdminCommand(pDrive, &cmd, pBuffer, static_cast<int>(uiLength), nTimeOut);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  return CheckNVMECompletion(func, pDrive, &cmd);
}

NVME_ADMIN_COMMAND MakeAdminCommand(uint8_t ucOpcode, uint32_t uiNamespaceId, uint32_t uiCDW10, uint32_t uiCDW11) {
  NVME_ADMIN_COMMAND cmd;
  memset(&cmd, 0, sizeof(cmd));
  cmd.ucOpcode = ucOpcode;
  cmd.uiNamespaceId = uiNamespaceId;
  cmd.uiCDW10 = uiCDW10;
  cmd.uiCDW11 = uiCDW11;
  return cmd;
}
