#include "transport/nvme_admin.h"

#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/log.h"
#include "base/status.h"
#include "platform/platform.h"
#include "transport/nvme_mgmt.h"
#include "transport/read_memo.h"

namespace {

// Namespace byte of a command addressed to no particular namespace.
constexpr uint8_t kNamespaceAll = 0xFF;
// Data-transfer bits of an NVMe opcode (bits 1:0).
constexpr uint8_t kOpcodeTransferMask = 0x03;
constexpr uint8_t kOpcodeTransferHostToDevice = 0x01;

uint32_t CompletionReturnCode(const NVME_COMPLETION& comp) {
  const uint32_t uiSC = (comp.usPhaseStatus >> NVME_COMPLETION_SC_SHIFT) & NVME_COMPLETION_SC_MASK;
  const uint32_t uiSCT = (comp.usPhaseStatus >> NVME_COMPLETION_SCT_SHIFT) & NVME_COMPLETION_SCT_MASK;
  return uiSCT * 256 + uiSC;
}

void BuildRequest(const NVME_ADMIN_COMMAND* pCommand, unsigned char* pBuffer, int nBufferSize, int nTimeOut,
                  NVME_ADMIN_COMMAND_DIRECTION eDirection, usr_io* pUio) {
  memset(pUio, 0, sizeof *pUio);
  memcpy(pUio->cmd, pCommand, sizeof pUio->cmd);
  pUio->namespaceID = pCommand->uiNamespaceId != 0 ? static_cast<uint8_t>(pCommand->uiNamespaceId & 0xFF)
                                                   : kNamespaceAll;
  if (pBuffer != nullptr) pUio->direction = eDirection;
  pUio->timeoutUs = static_cast<uint64_t>(nTimeOut) * 1000000u;
  pUio->length = pBuffer != nullptr ? static_cast<uint32_t>(nBufferSize) : 0;
  pUio->addr = reinterpret_cast<uintptr_t>(pBuffer);
}

bool IsBadRequest(const NVME_ADMIN_COMMAND* pCommand, const unsigned char* pBuffer, int nBufferSize, int nTimeOut) {
  return pCommand == nullptr || nBufferSize < 0 || nTimeOut < 0 || (pBuffer == nullptr && nBufferSize != 0);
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

// Runs one request on the listed adapter strAdapter under its lock
// "/tmp/.vmhba<nLockNumber>", which is held only around the request itself.
// Returns the status of getting there (adapter list, lock, instance: 2 for
// an adapter not listed); the request's own result goes to *pnRequestStatus.
int RunAdapterRequest(const char* strAdapter, int nLockNumber, usr_io* pUio, uint32_t uiIoctlCode,
                      int* pnRequestStatus) {
  std::unique_ptr<nvme_adapter_list> pList(new (std::nothrow) nvme_adapter_list());
  if (!pList) return QPX_STATUS_MALLOC_FAILED;
  int nStatus = GetAdapterInfoList(pList.get());
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  int nLockFd = -1;
  nStatus = AcquireLockNVME(nLockNumber, &nLockFd);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  nvme_handle handle;
  nStatus = Nvme_OpenAdapter(pList.get(), strAdapter, &handle);
  if (nStatus != QPX_STATUS_SUCCESS) {
    ReleaseLockNVME(nLockFd);
    return nStatus;
  }
  *pnRequestStatus = Send_Nvme_Mgmt_Ioctl(&handle, pUio, uiIoctlCode);
  ReleaseLockNVME(nLockFd);
  Nvme_Close(&handle);
  return QPX_STATUS_SUCCESS;
}

// The adapter name of a drive record, bounded by its field.
std::string AdapterOfDrive(const DRIVE_INFO* pDrive) {
  return std::string(pDrive->strDriveId, strnlen(pDrive->strDriveId, sizeof pDrive->strDriveId));
}

void LogRequestFailure(const char* strModule, uint32_t uiReturnCode) {
  LogMessage(strModule, LOGLEVEL_ERROR, "Nvme_Mgmt_Ioctl failed, command return code = 0x%08X\n", uiReturnCode);
}

// Sends one command (admin or I/O queue by the request code) to the adapter
// and copies its completion into the command record. Returns 0 when the
// driver ran the command, whatever its completion status; 7 when the driver
// refused or failed the request; otherwise the status of reaching it.
int SendAdapterCommand(const char* strModule, const char* strAdapter, int nLockNumber,
                       PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer, int nBufferSize, int nTimeOut,
                       NVME_ADMIN_COMMAND_DIRECTION eDirection, uint32_t uiIoctlCode) {
  usr_io uio;
  BuildRequest(pCommand, pBuffer, nBufferSize, nTimeOut, eDirection, &uio);
  int nRequestStatus = QPX_STATUS_SUCCESS;
  const int nStatus = RunAdapterRequest(strAdapter, nLockNumber, &uio, uiIoctlCode, &nRequestStatus);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  pCommand->CQE[0] = uio.comp.uiCommandSpecific;
  pCommand->uiReturnCode = CompletionReturnCode(uio.comp);
  if (nRequestStatus != QPX_STATUS_SUCCESS) {
    LogRequestFailure(strModule, pCommand->uiReturnCode);
    return QPX_STATUS_IO_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

// The lock number of an adapter name "vmhba" followed by one to nine
// decimal digits; false for any other word.
bool AdapterLockNumber(const char* strAdapter, int* pnNumber) {
  static const char kPrefix[] = "vmhba";
  const size_t nPrefix = sizeof kPrefix - 1;
  if (strncmp(strAdapter, kPrefix, nPrefix) != 0) return false;
  const char* pDigits = strAdapter + nPrefix;
  const size_t nDigits = strlen(pDigits);
  if (nDigits == 0 || nDigits > 9 || strspn(pDigits, "0123456789") != nDigits) return false;
  *pnNumber = atoi(pDigits);
  return true;
}

// Admin reads whose answers a read memo scope keeps (read_memo.h): Identify,
// Get Features, and Get Log Page of the error, SMART / health and firmware
// slot logs without a log specific field. Other logs are left out: some
// change with each read (a telemetry capture, a read-to-clear vendor log).
constexpr uint8_t kAdminGetLogPage = 0x02;
constexpr uint8_t kAdminIdentify = 0x06;
constexpr uint8_t kAdminGetFeatures = 0x0A;
constexpr uint32_t kLogPageIdMask = 0xFF;
constexpr uint32_t kLogSpecificFieldMask = 0xF00;
// Completions kept: success, and Invalid Field in Command (a controller
// without the command set asked for refuses it so, every time).
constexpr uint32_t kCompletionInvalidField = 0x002;

bool IsKeptAdminRead(const NVME_ADMIN_COMMAND* pCommand) {
  if (pCommand->ucOpcode == kAdminIdentify || pCommand->ucOpcode == kAdminGetFeatures) return true;
  if (pCommand->ucOpcode != kAdminGetLogPage || (pCommand->uiCDW10 & kLogSpecificFieldMask) != 0) return false;
  const uint32_t uiLog = pCommand->uiCDW10 & kLogPageIdMask;
  return uiLog >= 0x01 && uiLog <= 0x03;
}

// The submission entry that keys a kept read, and the kept answer: the data,
// then the completion fields.
constexpr size_t kSubmissionEntrySize = offsetof(NVME_ADMIN_COMMAND, uiReturnCode);
constexpr size_t kCompletionFieldsSize = sizeof(uint32_t) * 5;  // uiReturnCode, CQE[4]

// The admin send with the read memo: a kept answer is replayed into the
// command record and buffer; a new one is kept as said above; any command that
// is not a kept read drops the device's kept reads.
int SendAdminWithMemo(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer, int nBufferSize,
                      int nTimeOut) {
  if (!IsKeptAdminRead(pCommand)) {
    ForgetDriveReads(pDrive->strDriveId);
    return SendAdapterCommand("SendNVMEAdminCommand", AdapterOfDrive(pDrive).c_str(), pDrive->nDriveIndex, pCommand,
                              pBuffer, nBufferSize, nTimeOut, NvmeDirectionOfOpcode(pCommand->ucOpcode),
                              NVME_IOCTL_ADMIN_CMD);
  }
  const size_t nData = pBuffer != nullptr ? static_cast<size_t>(nBufferSize) : 0;
  std::string strAnswer(nData + kCompletionFieldsSize, '\0');
  unsigned char* pAnswer = reinterpret_cast<unsigned char*>(&strAnswer[0]);
  if (RecallCommandAnswer(pDrive, pCommand, kSubmissionEntrySize, pAnswer, strAnswer.size())) {
    if (nData != 0) memcpy(pBuffer, pAnswer, nData);
    memcpy(&pCommand->uiReturnCode, pAnswer + nData, kCompletionFieldsSize);
    return QPX_STATUS_SUCCESS;
  }
  const int nStatus = SendAdapterCommand("SendNVMEAdminCommand", AdapterOfDrive(pDrive).c_str(), pDrive->nDriveIndex,
                                         pCommand, pBuffer, nBufferSize, nTimeOut,
                                         NvmeDirectionOfOpcode(pCommand->ucOpcode), NVME_IOCTL_ADMIN_CMD);
  if (nStatus == QPX_STATUS_SUCCESS &&
      (pCommand->uiReturnCode == 0 || pCommand->uiReturnCode == kCompletionInvalidField)) {
    if (nData != 0) memcpy(pAnswer, pBuffer, nData);
    memcpy(pAnswer + nData, &pCommand->uiReturnCode, kCompletionFieldsSize);
    KeepCommandAnswer(pDrive, pCommand, kSubmissionEntrySize, pAnswer, strAnswer.size());
  }
  return nStatus;
}

}  // namespace

bool IsFormatJudgedModel(const DRIVE_INFO* pDrive) {
  return pDrive->eModel == P8M60MAX || pDrive->eModel == P8M60PRO;
}

NVME_ADMIN_COMMAND_DIRECTION NvmeDirectionOfOpcode(uint8_t ucOpcode) {
  return (ucOpcode & kOpcodeTransferMask) == kOpcodeTransferHostToDevice ? HOST_TO_DEVICE : DEVICE_TO_HOST;
}

int SendNVMEAdminCommand(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer,
                         int nBufferSize, int nTimeOut) {
  if (pDrive == nullptr || IsBadRequest(pCommand, pBuffer, nBufferSize, nTimeOut)) return QPX_STATUS_INVALID_PARAMETER;
  const int nStatus = SendAdminWithMemo(pDrive, pCommand, pBuffer, nBufferSize, nTimeOut);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  return JudgeCompletion(pDrive, pCommand);
}

int SendNVMEIOCommand(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer,
                      int nBufferSize, int nTimeOut) {
  if (!PlatformNvmePassthruCarried()) return QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER;
  if (pDrive == nullptr || IsBadRequest(pCommand, pBuffer, nBufferSize, nTimeOut)) return QPX_STATUS_INVALID_PARAMETER;
  return SendAdapterCommand(__func__, AdapterOfDrive(pDrive).c_str(), pDrive->nDriveIndex, pCommand, pBuffer,
                            nBufferSize, nTimeOut, NvmeDirectionOfOpcode(pCommand->ucOpcode), NVME_IOCTL_IO_CMD);
}

int SendNVMEAdminCommand1(const char* strDevicePath, PNVME_ADMIN_COMMAND pCommand,
                          unsigned char** ppBuffer, int* pnBufferSize, int nTimeOut,
                          bool bDeviceToHost) {
  if (!PlatformNvmePassthruCarried()) return QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER;
  if (strDevicePath == nullptr || ppBuffer == nullptr || pnBufferSize == nullptr ||
      IsBadRequest(pCommand, *ppBuffer, *pnBufferSize, nTimeOut)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The device word names an adapter of the driver's list, never a path.
  int nLockNumber = -1;
  if (!AdapterLockNumber(strDevicePath, &nLockNumber)) return QPX_STATUS_DRIVE_NOT_FOUND;
  const int nStatus = SendAdapterCommand(__func__, strDevicePath, nLockNumber, pCommand, *ppBuffer, *pnBufferSize,
                                         nTimeOut, bDeviceToHost ? DEVICE_TO_HOST : HOST_TO_DEVICE,
                                         NVME_IOCTL_ADMIN_CMD);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  return pCommand->uiReturnCode == 0 ? QPX_STATUS_SUCCESS : QPX_STATUS_NVME_ERROR;
}

int GetVMwareControllerStatus(PDRIVE_INFO pDrive, VMWARE_CONTROLLER_STATUS& eControllerStatus) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  std::unique_ptr<nvme_adapter_list> pList(new (std::nothrow) nvme_adapter_list());
  if (!pList) return QPX_STATUS_MALLOC_FAILED;
  const int nStatus = GetAdapterInfoList(pList.get());
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  const nvmeAdapterInfo* pAdapter = FindNvmeAdapter(pList.get(), AdapterOfDrive(pDrive).c_str());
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
  const int nStatus =
      RunAdapterRequest(AdapterOfDrive(pDrive).c_str(), pDrive->nDriveIndex, &uio, uiCode, &nRequestStatus);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  ForgetNvmeAdapterList();  // the adapter's state in the list has changed
  if (nRequestStatus != QPX_STATUS_SUCCESS) {
    LogRequestFailure(__func__, CompletionReturnCode(uio.comp));
    return nRequestStatus;
  }
  return QPX_STATUS_SUCCESS;
}
