#include "transport/nvme_admin.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/log.h"
#include "base/status.h"
#include "transport/nvme_mgmt.h"

namespace {

// Namespace byte of a command addressed to no particular namespace.
constexpr uint8_t kNamespaceAll = 0xFF;
// Data-transfer bits of an NVMe opcode (bits 1:0).
constexpr uint8_t kOpcodeTransferMask = 0x03;
constexpr uint8_t kOpcodeTransferHostToDevice = 0x01;

// The drive models whose Format NVM completion the transport judges.
bool IsFormatJudgedModel(const DRIVE_INFO* pDrive) {
  return pDrive->eModel == P8M60MAX || pDrive->eModel == P8M60PRO;
}

uint32_t CompletionReturnCode(const NVME_COMPLETION& comp) {
  const uint32_t uiSC = (comp.usPhaseStatus >> NVME_COMPLETION_SC_SHIFT) & NVME_COMPLETION_SC_MASK;
  const uint32_t uiSCT = (comp.usPhaseStatus >> NVME_COMPLETION_SCT_SHIFT) & NVME_COMPLETION_SCT_MASK;
  return uiSCT * 256 + uiSC;
}

void BuildRequest(const NVME_ADMIN_COMMAND* pCommand, unsigned char* pBuffer, int nBufferSize, int nTimeOut,
                  usr_io* pUio) {
  memset(pUio, 0, sizeof *pUio);
  memcpy(pUio->cmd, pCommand, sizeof pUio->cmd);
  pUio->namespaceID = pCommand->uiNamespaceId != 0 ? static_cast<uint8_t>(pCommand->uiNamespaceId & 0xFF)
                                                   : kNamespaceAll;
  if (pBuffer != nullptr) pUio->direction = NvmeDirectionOfOpcode(pCommand->ucOpcode);
  pUio->timeoutUs = static_cast<uint64_t>(nTimeOut) * 1000000u;
  pUio->length = pBuffer != nullptr ? static_cast<uint32_t>(nBufferSize) : 0;
  pUio->addr = reinterpret_cast<uintptr_t>(pBuffer);
}

// Firmware Commit with action 1 and Format NVM on two partner models are
// judged here; every other completion is left to the caller.
int JudgeCompletion(const DRIVE_INFO* pDrive, const NVME_ADMIN_COMMAND* pCommand) {
  const uint32_t uiRc = pCommand->uiReturnCode;
  const bool bDone = uiRc == 0 || uiRc == NVME_RC_FIRMWARE_ACTIVATION_REQUIRES_CONVENTIONAL_RESET;
  if (pCommand->ucOpcode == NVME_ADMIN_FIRMWARE_COMMIT) {
    const uint32_t uiAction = (pCommand->uiCDW10 >> NVME_COMMIT_ACTION_SHIFT) & NVME_COMMIT_ACTION_MASK;
    if (uiAction != NVME_COMMIT_ACTION_REPLACE_AND_ACTIVATE) return QPX_STATUS_SUCCESS;
    if (uiRc == NVME_RC_FIRMWARE_ACTIVATION_REQUIRES_RESET) return QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
    if (bDone) return QPX_STATUS_SUCCESS;
    LogMessage("SendNVMEAdminCommand", LOGLEVEL_ERROR, "NVME Firmware Activate Command failed with error %x\n",
               uiRc);
    return QPX_STATUS_IO_ERROR;
  }
  if (pCommand->ucOpcode == NVME_ADMIN_FORMAT_NVM && IsFormatJudgedModel(pDrive)) {
    if (bDone) return QPX_STATUS_SUCCESS;
    LogMessage("SendNVMEAdminCommand", LOGLEVEL_ERROR, "NVMFormat Command failed with error %x\n", uiRc);
    return QPX_STATUS_IO_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

// Runs one request on the drive's adapter under the adapter lock, which is
// held only around the request itself. Returns the status of getting there
// (adapter list, lock, instance); the request's own result goes to
// *pnRequestStatus.
int RunAdapterRequest(PDRIVE_INFO pDrive, usr_io* pUio, uint32_t uiIoctlCode, int* pnRequestStatus) {
  std::unique_ptr<nvme_adapter_list> pList(new (std::nothrow) nvme_adapter_list());
  if (!pList) return QPX_STATUS_MALLOC_FAILED;
  int nStatus = GetAdapterInfoList(pList.get());
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  int nLockFd = -1;
  nStatus = AcquireLockNVME(pDrive->nDriveIndex, &nLockFd);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  nvme_handle handle;
  nStatus = Nvme_Open(pList.get(), pDrive, &handle);
  if (nStatus != QPX_STATUS_SUCCESS) {
    ReleaseLockNVME(nLockFd);
    return nStatus;
  }
  *pnRequestStatus = Send_Nvme_Mgmt_Ioctl(&handle, pUio, uiIoctlCode);
  ReleaseLockNVME(nLockFd);
  Nvme_Close(&handle);
  return QPX_STATUS_SUCCESS;
}

void LogRequestFailure(const char* strModule, uint32_t uiReturnCode) {
  LogMessage(strModule, LOGLEVEL_ERROR, "Nvme_Mgmt_Ioctl failed, command return code = 0x%08X\n", uiReturnCode);
}

}  // namespace

NVME_ADMIN_COMMAND_DIRECTION NvmeDirectionOfOpcode(uint8_t ucOpcode) {
  return (ucOpcode & kOpcodeTransferMask) == kOpcodeTransferHostToDevice ? HOST_TO_DEVICE : DEVICE_TO_HOST;
}

int SendNVMEAdminCommand(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer,
                         int nBufferSize, int nTimeOut) {
  if (pDrive == nullptr || pCommand == nullptr || nBufferSize < 0 || nTimeOut < 0 ||
      (pBuffer == nullptr && nBufferSize != 0)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  usr_io uio;
  BuildRequest(pCommand, pBuffer, nBufferSize, nTimeOut, &uio);
  int nRequestStatus = QPX_STATUS_SUCCESS;
  const int nStatus = RunAdapterRequest(pDrive, &uio, NVME_IOCTL_ADMIN_CMD, &nRequestStatus);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  pCommand->CQE[0] = uio.comp.uiCommandSpecific;
  pCommand->uiReturnCode = CompletionReturnCode(uio.comp);
  if (nRequestStatus != QPX_STATUS_SUCCESS) {
    LogRequestFailure(__func__, pCommand->uiReturnCode);
    return QPX_STATUS_IO_ERROR;
  }
  return JudgeCompletion(pDrive, pCommand);
}

int SendNVMEIOCommand(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer,
                      int nBufferSize, int nTimeOut) {
  (void)pDrive;
  (void)pCommand;
  (void)pBuffer;
  (void)nBufferSize;
  (void)nTimeOut;
  return QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER;
}

int SendNVMEAdminCommand1(const char* strDevicePath, PNVME_ADMIN_COMMAND pCommand,
                          unsigned char** ppBuffer, int* pnBufferSize, int nTimeOut,
                          bool bDeviceToHost) {
  (void)strDevicePath;
  (void)pCommand;
  (void)ppBuffer;
  (void)pnBufferSize;
  (void)nTimeOut;
  (void)bDeviceToHost;
  return QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER;
}

int GetVMwareControllerStatus(PDRIVE_INFO pDrive, VMWARE_CONTROLLER_STATUS& eControllerStatus) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  std::unique_ptr<nvme_adapter_list> pList(new (std::nothrow) nvme_adapter_list());
  if (!pList) return QPX_STATUS_MALLOC_FAILED;
  const int nStatus = GetAdapterInfoList(pList.get());
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  char strName[sizeof pDrive->strDriveId];
  snprintf(strName, sizeof strName, "%.*s", static_cast<int>(sizeof strName - 1), pDrive->strDriveId);
  const nvmeAdapterInfo* pAdapter = FindNvmeAdapter(pList.get(), strName);
  if (pAdapter == nullptr) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  eControllerStatus = (pAdapter->status & NVME_ADAPTER_STATUS_ONLINE) ? CONTROLLER_ONLINE : CONTROLLER_OFFLINE;
  return QPX_STATUS_SUCCESS;
}

int SetVMwareControllerStatus(PDRIVE_INFO pDrive, VMWARE_CONTROLLER_STATUS eStatus) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  usr_io uio;
  memset(&uio, 0, sizeof uio);
  const uint32_t uiCode = eStatus == CONTROLLER_ONLINE ? NVME_IOCTL_SET_CTRLR_ONLINE : NVME_IOCTL_SET_CTRLR_OFFLINE;
  int nRequestStatus = QPX_STATUS_SUCCESS;
  const int nStatus = RunAdapterRequest(pDrive, &uio, uiCode, &nRequestStatus);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  if (nRequestStatus != QPX_STATUS_SUCCESS) {
    LogRequestFailure(__func__, CompletionReturnCode(uio.comp));
    return nRequestStatus;
  }
  return QPX_STATUS_SUCCESS;
}
