// Management signatures of the NVMe driver's management interface: the
// global instance that lists the adapters, and the per-adapter instance that
// runs one request. Also the signature of the maker's older PCIe drive
// line's driver, which the tool knows but never opens.
#pragma once

#include <cstdint>

#include "platform/vmk_mgmt.h"

#define NVME_MGMT_SIGNATURE_VERSION 0x01000000u  // 1.0.0.0
#define NVME_MGMT_GLOBAL_NAME "nvmeMgmt"
#define NVME_MGMT_VENDOR "VMware"

// Callback ids of the global instance and of the adapter instances.
#define NVME_MGMT_GLOBAL_CB_LISTADAPTERS 16
#define NVME_MGMT_CB_SMART 16
#define NVME_MGMT_CB_IOCTL 17

// Parameter sizes.
#define NVME_MGMT_ADAPTER_COUNT_SIZE 4
#define NVME_MGMT_ADAPTER_TABLE_SIZE 5120
#define NVME_MGMT_SMART_IN_SIZE 4
#define NVME_MGMT_SMART_OUT_SIZE 208
#define NVME_MGMT_IOCTL_CODE_SIZE 4
#define NVME_MGMT_IOCTL_RECORD_SIZE 120

// Callbacks of the older PCIe drive line's driver, all kernel callbacks.
enum class QUVERA_PCIE_MGMT_CB : uint64_t {
  execDriveTaskfile = 18,
  getDriverVersion = 19,
  getDeviceStatus = 20,
  readPciConfigSpace = 21,
  readRegister = 22,
  writeRegister = 23,
  getSuperDebugData = 24,
  mgmt_AtaPassThroughEnable = 25,
  device_detach = 26,
};
#define QUVERA_PCIE_MGMT_VENDOR "QUVERA"
#define QUVERA_PCIE_MGMT_CALLBACK_COUNT 9

// Fills *pSignature with the global instance's signature ("nvmeMgmt").
void BuildNvmeGlobalSignature(vmk_MgmtApiSignature* pSignature);

// Fills *pSignature with an adapter instance's signature; its name is the
// adapter entry's signature text (32 bytes, taken as given).
void BuildNvmeAdapterSignature(const char* strSignatureName, vmk_MgmtApiSignature* pSignature);

// The older PCIe drive line's signature (vendor "QUVERA", empty name).
void BuildQuveraPcieSignature(vmk_MgmtApiSignature* pSignature);
