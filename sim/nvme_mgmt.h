// The host NVMe driver's management interface: the global instance
// "nvmeMgmt" (callback 16 lists the adapters) and one instance per adapter,
// opened by the adapter's signature name (callback 17 runs a request: 1 admin
// command, 2 I/O command, 9 controller online, 10 controller offline).
#pragma once

#include <cstdint>
#include <string>

#include <cjson/cJSON.h>

#include "platform/vmk_mgmt.h"

namespace sim {

int MgmtInit(vmk_MgmtApiSignature* pSignature, uint64_t ullCookie, vmk_MgmtUserHandle* pHandle);
int MgmtInvoke(vmk_MgmtUserHandle hHandle, uint64_t ullInstanceId, uint64_t ullCallbackId, void* pParam1,
               void* pParam2);
int MgmtDestroy(vmk_MgmtUserHandle hHandle);

// The host member "nvme_passthru": the driver carries the raw entries (an
// admin command addressed by adapter name, and I/O commands, request code 2).
bool NvmePassthruCarried();

// The signature name of an NVMe drive's adapter instance: "signature", else
// "nvmeMgmt-" and the adapter name.
std::string AdapterSignature(const cJSON* pDrive);

// Destroys the open handles (ResetHost).
void ResetMgmt();

}  // namespace sim
