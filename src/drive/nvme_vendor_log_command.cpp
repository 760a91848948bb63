/*
 * Builds and sends the admin commands behind the vendor log dumps. A command starts zeroed, so
 * that dwords a caller does not set go out as 0. It is sent with a 10 second timeout, and its
 * completion is checked only if sending gave 0, so a non-zero result can come from either step.
 */
#include "drive/nvme_vendor_log_command.h"

#include <cstring>

#include "cmdset/nvme_status.h"

namespace {
const int kVendorLogTimeoutS = 10;
const uint8_t kOpcodeVendorRead = 0xD2;
const uint32_t kMaxPieceDwords = 16384;
}  // namespace

NVME_ADMIN_COMMAND MakeVendorLogCommand(uint8_t ucOpcode) {
  NVME_ADMIN_COMMAND cmd;
  memset(&cmd, 0, sizeof cmd);
  cmd.ucOpcode = ucOpcode;
  return cmd;
}

int SendVendorLogCommand(const char* strFunction, PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND* pCommand,
                         unsigned char* pBuffer, int nBufferSize) {
  const int nStatus = SendNVMEAdminCommand(pDrive, pCommand, pBuffer, nBufferSize, kVendorLogTimeoutS);
  if (nStatus != 0) return nStatus;
  return CheckNVMECompletion(strFunction, pDrive, pCommand);
}

int SendVendorReadCommand(const char* strFunction, PDRIVE_INFO pDrive, uint32_t uiCDW10, uint32_t uiCDW12,
                          uint32_t uiCDW13, unsigned char* pBuffer, int nBufferSize) {
  NVME_ADMIN_COMMAND cmd = MakeVendorLogCommand(kOpcodeVendorRead);
  cmd.uiCDW10 = uiCDW10;
  cmd.uiCDW12 = uiCDW12;
  cmd.uiCDW13 = uiCDW13;
  return SendVendorLogCommand(strFunction, pDrive, &cmd, pBuffer, nBufferSize);
}

uint32_t VendorLogPieceDwords(const DRIVE_INFO* pDrive, uint32_t uiNoLimit) {
  const uint8_t ucMDTS = pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS;
  // An MDTS of 0 means that the drive states no limit, so the caller's value applies. Otherwise
  // the size doubles per step: 1 gives 2048 dwords, 3 gives 8192.
  if (ucMDTS == 0) return uiNoLimit;
  // From 2^4 pages up the 64 KiB cap holds anyway.
  return ucMDTS >= 4 ? kMaxPieceDwords : 1024u << ucMDTS;
}
