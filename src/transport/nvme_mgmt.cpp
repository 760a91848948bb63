/*
 * Reaches NVMe adapters through the VMkernel management interface and guards them with lock files.
 * A request starts from the adapter list, finds its adapter there by name, opens a management
 * handle with the signature stored in that entry, sends the ioctl and closes the handle. While a
 * transport run is open the list comes from one copy shared by the process, until
 * ForgetNvmeAdapterList marks it stale. Opening and sending take no lock themselves, so the caller
 * brackets them with AcquireLockNVME and ReleaseLockNVME.
 */
#include "transport/nvme_mgmt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/status.h"
#include "platform/vmk_mgmt.h"
#include "transport/lock_file.h"
#include "transport/run_scope.h"
#include "transport/nvme_mgmt_signatures.h"

namespace {

// Both instances are addressed without an instance id.
constexpr uint64_t kNoInstanceId = 0;
constexpr const char* kLockModule = "Util";

}  // namespace

namespace {

// The adapter list as last read in this process, and the status of reading
// it: one management call per run, unless an operation changed the adapters.
typedef struct _KEPT_ADAPTER_LIST {
  bool bRead;
  int nStatus;
  nvme_adapter_list list;
} KEPT_ADAPTER_LIST;

KEPT_ADAPTER_LIST gKeptAdapterList = {};

int ReadAdapterListFromDriver(nvme_adapter_list* list) {
  vmk_MgmtApiSignature signature;
  BuildNvmeGlobalSignature(&signature);
  vmk_MgmtUserHandle hGlobal = nullptr;
  if (PlatformMgmtInit(&signature, 0, &hGlobal) != 0) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  const int nResult = PlatformMgmtInvoke(hGlobal, kNoInstanceId, NVME_MGMT_GLOBAL_CB_LISTADAPTERS,
                                         &list->count, list->adapters);
  // The global handle serves this one call and is destroyed whether or not the call succeeded.
  PlatformMgmtDestroy(hGlobal);
  return nResult != 0 ? QPX_STATUS_INSUFFICIENT_RESOURCES : QPX_STATUS_SUCCESS;
}

}  // namespace

int GetAdapterInfoList(nvme_adapter_list* list) {
  if (list == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // Outside a run nothing is kept: each call asks the driver and fills the caller's list directly.
  if (!IsTransportRunOpen()) return ReadAdapterListFromDriver(list);
  if (!gKeptAdapterList.bRead) {
    memset(&gKeptAdapterList.list, 0, sizeof gKeptAdapterList.list);
    gKeptAdapterList.nStatus = ReadAdapterListFromDriver(&gKeptAdapterList.list);
    // Set after a failed read as well, so the failure is returned again without another driver
    // call until the list is forgotten.
    gKeptAdapterList.bRead = true;
  }
  if (gKeptAdapterList.nStatus == QPX_STATUS_SUCCESS) memcpy(list, &gKeptAdapterList.list, sizeof *list);
  return gKeptAdapterList.nStatus;
}

// Drops only the flag; the next GetAdapterInfoList within a run clears the old entries and reads
// anew.
void ForgetNvmeAdapterList() { gKeptAdapterList.bRead = false; }

// Returns a pointer into the caller's list, valid only as long as that list. The count is capped
// so that a larger value from the driver cannot lead past the array.
const nvmeAdapterInfo* FindNvmeAdapter(const nvme_adapter_list* list, const char* strName) {
  const uint32_t uiCount = list->count < NVME_MAX_ADAPTERS ? list->count : NVME_MAX_ADAPTERS;
  const size_t nNameLen = strlen(strName);
  if (nNameLen >= NVME_ADAPTER_NAME_LEN) return nullptr;
  for (uint32_t i = 0; i < uiCount; ++i) {
    // An entry name fills at most its 32 bytes; compare with its terminator.
    if (memcmp(list->adapters[i].name, strName, nNameLen + 1) == 0) return &list->adapters[i];
  }
  return nullptr;
}

int Nvme_Open(const nvme_adapter_list* adapters, PDRIVE_INFO pDrive, nvme_handle* handle) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  char strName[sizeof pDrive->strDriveId];
  // The precision bounds the read, as strDriveId may fill its field without a terminator.
  snprintf(strName, sizeof strName, "%.*s", static_cast<int>(sizeof strName - 1), pDrive->strDriveId);
  return Nvme_OpenAdapter(adapters, strName, handle);
}

int Nvme_OpenAdapter(const nvme_adapter_list* adapters, const char* strAdapter, nvme_handle* handle) {
  if (adapters == nullptr || strAdapter == nullptr || handle == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // Cleared before the lookups, so Nvme_Close does nothing on a handle whose opening failed.
  memset(handle, 0, sizeof *handle);
  if (adapters->count == 0) return QPX_STATUS_DRIVE_NOT_FOUND;
  const nvmeAdapterInfo* pAdapter = FindNvmeAdapter(adapters, strAdapter);
  if (pAdapter == nullptr) return QPX_STATUS_DRIVE_NOT_FOUND;
  memcpy(handle->name, pAdapter->name, sizeof handle->name);

  // One byte longer than the field, so a signature that fills it still ends in a terminator.
  char strSignature[VMK_MGMT_NAME_LEN + 1];
  memcpy(strSignature, pAdapter->signature, VMK_MGMT_NAME_LEN);
  strSignature[VMK_MGMT_NAME_LEN] = '\0';
  vmk_MgmtApiSignature signature;
  BuildNvmeAdapterSignature(strSignature, &signature);
  if (PlatformMgmtInit(&signature, 0, &handle->handle) != 0) {
    handle->handle = nullptr;
    return QPX_STATUS_IO_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

void Nvme_Close(nvme_handle* handle) {
  if (handle == nullptr || handle->handle == nullptr) return;
  PlatformMgmtDestroy(handle->handle);
  handle->handle = nullptr;
}

// Fails when either the management call or the driver's own status is non-zero. The NVMe
// completion in uio->comp is not judged here; the caller reads it.
int Send_Nvme_Mgmt_Ioctl(nvme_handle* handle, usr_io* uio, uint32_t ioctlCmd) {
  if (handle == nullptr || handle->handle == nullptr || uio == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nResult = PlatformMgmtInvoke(handle->handle, kNoInstanceId, NVME_MGMT_CB_IOCTL, &ioctlCmd, uio);
  if (nResult != 0 || uio->status != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "NVME Mgmt Ioctl return code %d status 0x%X\n", nResult, uio->status);
    return QPX_STATUS_IO_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

namespace {

// Takes the lock file strLockFile of adapter nDriveIndex ("/tmp/.vmhba<n>"
// and what follows).
int AcquireAdapterLock(const char* strLockFile, int nDriveIndex, int* pLockFd) {
  if (pLockFd == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (CreateLockFileIfMissing(strLockFile) != 0) {
    LogMessage(kLockModule, LOGLEVEL_ERROR, "Error creating lockfile %s!\n", strLockFile);
    return QPX_STATUS_IO_ERROR;
  }
  const int fd = OpenLockFile(strLockFile);
  if (fd < 0) {
    // Saved first, since logging may change errno before the report uses it.
    const int nErrno = errno;
    LogMessage(kLockModule, LOGLEVEL_ERROR, "Unable to open lock file %s for device %d, Error %d", strLockFile,
               nDriveIndex, nErrno);
    ReportLockFileRefused(strLockFile, ("vmhba" + std::to_string(nDriveIndex)).c_str(), nErrno);
    return QPX_STATUS_IO_ERROR;
  }
  const int nStatus = LockFileExclusive(fd, kLockModule, strLockFile);
  // The descriptor is handed over only on success; otherwise LockFileExclusive has closed it and
  // *pLockFd stays as it was.
  if (nStatus == QPX_STATUS_SUCCESS) *pLockFd = fd;
  return nStatus;
}

}  // namespace

int AcquireLockNVME(int nDriveIndex, int* pLockFd) {
  char strLockFile[256];
  snprintf(strLockFile, sizeof strLockFile, "/tmp/.vmhba%d", nDriveIndex);
  return AcquireAdapterLock(strLockFile, nDriveIndex, pLockFd);
}

// Uses a file of its own, so adapter 3 has "/tmp/.vmhba3" and "/tmp/.vmhba3.operation", and
// holding one does not block taking the other.
int AcquireOperationLockNVME(int nDriveIndex, int* pLockFd) {
  char strLockFile[256];
  snprintf(strLockFile, sizeof strLockFile, "/tmp/.vmhba%d.operation", nDriveIndex);
  return AcquireAdapterLock(strLockFile, nDriveIndex, pLockFd);
}

int ReleaseLockNVME(int lockfd) {
  UnlockFile(lockfd);
  return QPX_STATUS_SUCCESS;
}
