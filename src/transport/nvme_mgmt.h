// The NVMe driver's management interface: the adapter list of the global
// instance, the per-adapter instance, its request callback, and the adapter
// lock file "/tmp/.vmhba%d" that is held around each request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"
#include "platform/vmk_mgmt.h"
#include "transport/nvme_admin.h"

#define NVME_MAX_ADAPTERS 64
#define NVME_ADAPTER_NAME_LEN 32

#pragma pack(push, 1)
typedef struct _nvmeAdapterInfo {
  char name[NVME_ADAPTER_NAME_LEN];       // 0  "vmhba" and the adapter number
  char signature[VMK_MGMT_NAME_LEN];      // 32 name of the adapter's management instance
  uint64_t status;                        // 64 bit 0: controller online
  uint64_t cookie;                        // 72
} nvmeAdapterInfo;

typedef struct _nvme_adapter_list {
  uint32_t count;                               // 0
  nvmeAdapterInfo adapters[NVME_MAX_ADAPTERS];  // 4
} nvme_adapter_list;
#pragma pack(pop)
static_assert(sizeof(nvmeAdapterInfo) == 80, "adapter entry is 80 bytes");
static_assert(offsetof(nvmeAdapterInfo, status) == 64, "adapter status at 64");
static_assert(sizeof(nvme_adapter_list) == 5124, "adapter list is 5,124 bytes");
static_assert(offsetof(nvme_adapter_list, adapters) == 4, "adapter entries at 4");

#define NVME_ADAPTER_STATUS_ONLINE 0x1u

typedef struct _nvme_handle {
  char name[NVME_ADAPTER_NAME_LEN];  // the adapter name
  vmk_MgmtUserHandle handle;         // the management library's handle, or null
} nvme_handle;

// Request codes of the adapter instance's callback 17.
typedef enum _NVME_IOCTL_CODE {
  NVME_IOCTL_START = 0,
  NVME_IOCTL_ADMIN_CMD = 1,
  NVME_IOCTL_IO_CMD = 2,
  NVME_IOCTL_RESTART = 3,
  NVME_IOCTL_HOTREMOVE = 4,
  NVME_IOCTL_HOTADD = 5,
  NVME_IOCTL_EVENT = 6,
  NVME_IOCTL_SET_CACHE = 7,
  NVME_IOCTL_DUMP_REGS = 8,
  NVME_IOCTL_SET_CTRLR_ONLINE = 9,
  NVME_IOCTL_SET_CTRLR_OFFLINE = 10,
  NVME_IOCTL_DUMP_STATS_DATA = 11,
} NVME_IOCTL_CODE;

// Fills the adapter list from the global instance. Returns 0, 6 (no list)
// or 8 (the instance cannot be opened or the listing fails). Within a run
// (run_scope.h) the list is read from the driver once and then answered from
// memory, a failure too, until ForgetNvmeAdapterList.
int GetAdapterInfoList(nvme_adapter_list* list);

// Makes the next GetAdapterInfoList read the list from the driver again: for
// every operation that changes the adapters or their state (online/offline,
// namespace attach/detach), and at the end of a run. The controller reset of
// this host never reaches the driver, so it keeps the list.
void ForgetNvmeAdapterList();

// The adapter lookup: the entry count is bounded by the 64 entries the list
// holds. Returns the entry named exactly strName, or null.
const nvmeAdapterInfo* FindNvmeAdapter(const nvme_adapter_list* list, const char* strName);

// Opens the management instance of the drive's adapter (the list entry named
// exactly as strDriveId). Returns 0, 6 (list or drive missing), 2 (empty
// list or adapter not listed) or 7 (the instance cannot be opened).
int Nvme_Open(const nvme_adapter_list* adapters, PDRIVE_INFO pDrive, nvme_handle* handle);
// The same for the adapter named exactly strAdapter.
int Nvme_OpenAdapter(const nvme_adapter_list* adapters, const char* strAdapter, nvme_handle* handle);
// Destroys the handle's instance, when there is one.
void Nvme_Close(nvme_handle* handle);

// Runs one request (callback 17 with the request code and the record).
// Returns 0, or 7 when the invocation or the driver's status fails.
int Send_Nvme_Mgmt_Ioctl(nvme_handle* handle, usr_io* uio, uint32_t ioctlCmd);

// The adapter lock "/tmp/.vmhba<nDriveIndex>". Returns 0 with the locked
// descriptor in *pLockFd, 7 (lock file cannot be created or opened, lock
// error) or 33 (held elsewhere for all four tries).
int AcquireLockNVME(int nDriveIndex, int* pLockFd);
// The adapter's operation lock "/tmp/.vmhba<nDriveIndex>.operation", with
// the same answers (nvme_operation_lock.h holds it).
int AcquireOperationLockNVME(int nDriveIndex, int* pLockFd);
int ReleaseLockNVME(int lockfd);
