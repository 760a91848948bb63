// Our declarations of the VMkernel management user library, written from what
// the NVMe transport needs: an API signature with its callback table, an
// instance handle, and a synchronous invocation with parameters.
#pragma once

#include <cstdint>

#define VMK_MGMT_NAME_LEN 32
#define VMK_MGMT_VENDOR_LEN 32
#define VMK_MGMT_MAX_PARAMS 16

enum VMK_MGMT_LOCATION { VMK_MGMT_CALLBACK_KERNEL = 1, VMK_MGMT_CALLBACK_USER = 2 };
enum VMK_MGMT_PARAM_TYPE { VMK_MGMT_PARMTYPE_IN = 0, VMK_MGMT_PARMTYPE_OUT = 1, VMK_MGMT_PARMTYPE_INOUT = 2 };

typedef struct _vmk_MgmtCallbackInfo {
  uint32_t location;      // VMK_MGMT_LOCATION
  uint32_t synchronous;   // 1: the call returns when the driver is done
  uint32_t numParms;
  uint32_t parmSizes[VMK_MGMT_MAX_PARAMS];
  uint32_t parmTypes[VMK_MGMT_MAX_PARAMS];  // VMK_MGMT_PARAM_TYPE
  uint64_t callbackId;
} vmk_MgmtCallbackInfo;

typedef struct _vmk_MgmtApiSignature {
  uint32_t version;                 // e.g. 01000000h for 1.0.0.0
  char name[VMK_MGMT_NAME_LEN];
  char vendor[VMK_MGMT_VENDOR_LEN];
  uint32_t numCallbacks;
  vmk_MgmtCallbackInfo* callbacks;
} vmk_MgmtApiSignature;

typedef void* vmk_MgmtUserHandle;

// The seam's wrappers of vmk_MgmtUserInit, vmk_MgmtUserCallbackInvokeInt and
// vmk_MgmtUserDestroy. Each returns 0 on success, non-zero on failure.
int PlatformMgmtInit(vmk_MgmtApiSignature* pSignature, uint64_t ullCookie,
                     vmk_MgmtUserHandle* pHandle);
// Invokes callback ullCallbackId of instance ullInstanceId with up to two
// parameters (the sizes and directions come from the signature).
int PlatformMgmtInvoke(vmk_MgmtUserHandle hHandle, uint64_t ullInstanceId,
                       uint64_t ullCallbackId, void* pParam1, void* pParam2);
int PlatformMgmtDestroy(vmk_MgmtUserHandle hHandle);
