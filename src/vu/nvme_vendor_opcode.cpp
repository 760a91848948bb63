/*
 * Builds zeroed admin commands and sends them, turning a failure in transport or in the completion
 * into one status and one log line.
 */
#include "vu/nvme_vendor_opcode.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"

NVME_ADMIN_COMMAND MakeNVMEVendorCommand(uint8_t ucOpcode, uint32_t uiCDW10) {
  NVME_ADMIN_COMMAND cmd;
  memset(&cmd, 0, sizeof cmd);
  cmd.ucOpcode = ucOpcode;
  cmd.uiCDW10 = uiCDW10;
  return cmd;
}

int SendNVMEVendorCommand(const char* strFunction, PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand,
                          unsigned char* pBuffer, int nBufferSize, int nTimeout,
                          const char* strTransportFailure, const char* strCompletionFailure) {
  // Refused without a log line, because the failure path below reads strDriveId from the drive.
  if (pDrive == nullptr || pCommand == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nStatus = SendNVMEAdminCommand(pDrive, pCommand, pBuffer, nBufferSize, nTimeout);
  if (nStatus != QPX_STATUS_SUCCESS) {
    // The message names the drive when it has a %s; printf ignores an unused
    // argument.
    LogMessage(strFunction, LOGLEVEL_ERROR, strTransportFailure, pDrive->strDriveId);
    return nStatus;
  }
  // Read only after the transport succeeded; before that the record need not hold a completion of
  // this command.
  if (pCommand->uiReturnCode != 0) {
    LogMessage(strFunction, LOGLEVEL_ERROR, strCompletionFailure, pCommand->uiReturnCode);
    return QPX_STATUS_COMMAND_FAILED;
  }
  return QPX_STATUS_SUCCESS;
}
