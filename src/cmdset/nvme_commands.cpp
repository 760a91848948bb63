/*
 * Turns each request into one NVMe admin command, checking its pointers before anything is sent.
 * The usual path is MakeAdminCommand and then SendAdminJudged, so a transport error and a rejected
 * completion both come back as a status. NVMEIdentifyZoned and NVMESetFeatures call
 * SendNVMEAdminCommand themselves because they judge the completion in their own way. The drive
 * record supplies the model and the stored SMART warning that steer some requests, and it receives
 * the write cache state.
 */
#include "cmdset/nvme_commands.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_admin_send.h"
#include "cmdset/nvme_model_sets.h"
#include "cmdset/nvme_status.h"
#include "transport/nvme_admin.h"

namespace {

// Status code type and status code of a completion (SCT x 256 + SC).
constexpr uint32_t kNvmeStatusFieldMask = 0x7FF;
constexpr uint32_t kNvmeStatusInvalidField = 0x002;  // generic status, Invalid Field in Command

// Common sender of the four Identify functions that need no special judgement. cns and csi fill
// CDW10 and CDW11 whole, so a command set id must arrive already shifted into bits 31:24. The full
// 4096 bytes are requested whatever the CNS, and func carries the public caller's name into the
// completion check.
int Identify(const char* func, PDRIVE_INFO pDrive, unsigned char* pBuffer, uint32_t nsid,
             uint32_t cns, uint32_t csi) {
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_IDENTIFY, nsid, cns, csi);
  return SendAdminJudged(func, pDrive, cmd, pBuffer, NVME_IDENTIFY_DATA_SIZE, NVME_ADMIN_TIMEOUT_S);
}

// P4L60PRO and P4L60MAX refuse security traffic while their reliability is
// degraded (the drive is in its boot-failure mode).
bool IsSecurityRefused(const DRIVE_INFO* pDrive) {
  // Uses the warning byte stored in the drive record and sends nothing, so the answer is only as
  // current as the last update of sSmart.
  return (pDrive->eModel == P4L60PRO || pDrive->eModel == P4L60MAX) &&
         (pDrive->NVMEDriveInfo.sSmart.ucCriticalWarningRaw & NVME_CRITICAL_WARNING_RELIABILITY);
}

// The data a Get Features of this feature transfers (0 for none).
uint32_t GetFeaturesDataLength(uint32_t uiFeatureIdentifier, const unsigned char* pBuffer) {
  // CDW10 carries the select in bits 10:8; the supported capabilities
  // (select 3) come in completion dword 0 alone.
  if (((uiFeatureIdentifier >> 8) & 0x7) == 3) return 0;
  // Only bits 7:0 name the feature. 10Dh (select 1 of feature 0Dh) therefore still needs 4096
  // bytes, while 30Dh has already returned 0 above.
  switch (uiFeatureIdentifier & 0xFF) {
    case NVME_FEATURE_LBA_RANGE_TYPE:
    case NVME_FEATURE_HOST_MEMORY_BUFFER:
      return NVME_FEATURE_DATA_SIZE;
    // The buffer is optional here: without one the length is 0 and the caller still gets
    // completion dword 0.
    case NVME_FEATURE_AUTONOMOUS_POWER_STATE:
      return pBuffer ? NVME_FEATURE_APST_DATA_SIZE : 0;
    default:
      return 0;
  }
}

}  // namespace

int NVMEIdentifyController(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // NSID 0, because the controller structure does not belong to a namespace.
  int nStatus = Identify(__func__, pDrive, pBuffer, 0, NVME_CNS_CONTROLLER, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get controller identify data from %s status=%d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}

int NVMEIdentifyNamespace(PDRIVE_INFO pDrive, uint32_t uiNamespaceId, unsigned char* pBuffer) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  int nStatus = Identify(__func__, pDrive, pBuffer, uiNamespaceId, NVME_CNS_NAMESPACE, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Failed to get identify data of namespace %u from %s status=%d", uiNamespaceId,
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}

int NVMEIdentifyNamespaceIDs(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // The list holds the ids greater than the NSID given, so 0 starts it at the first active
  // namespace.
  int nStatus = Identify(__func__, pDrive, pBuffer, 0, NVME_CNS_ACTIVE_NAMESPACE_IDS, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get namespace IDs from %s", pDrive->strDriveId);
  }
  return nStatus;
}

int NVMEIdentify(PDRIVE_INFO pDrive, unsigned char* pBuffer, uint32_t nsid, uint32_t cns,
                 uint32_t csi) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  int nStatus = Identify(__func__, pDrive, pBuffer, nsid, cns, csi);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get identify data from %s status=%d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}

int NVMEIdentifyZoned(PDRIVE_INFO pDrive, unsigned char* pBuffer, uint32_t nsid, uint32_t cns) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_IDENTIFY, nsid, cns, NVME_IDENTIFY_CSI_ZONED);
  // Sent without SendAdminJudged so that the raw completion can be examined before
  // CheckNVMECompletion judges it.
  const int nStatus = SendNVMEAdminCommand(pDrive, &cmd, pBuffer, NVME_IDENTIFY_DATA_SIZE, NVME_ADMIN_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // The mask keeps only status type and code, so flag bits above them do not hide the match: 4002h
  // still compares equal to 002h.
  if ((cmd.uiReturnCode & kNvmeStatusFieldMask) == kNvmeStatusInvalidField) {
    // A controller without the zoned command set answers so: no error.
    LogMessage(__func__, LOGLEVEL_INFO, "%s has no zoned command set (identify CNS %02Xh refused)",
               pDrive->strDriveId, cns);
    return QPX_STATUS_NVME_ERROR_INVALID_FIELD;
  }
  return CheckNVMECompletion(__func__, pDrive, &cmd);
}

int NVMEGetFeatures(PDRIVE_INFO pDrive, uint32_t uiFeatureIdentifier, uint32_t* puiAttributeValue,
                    unsigned char* pBuffer, uint32_t nNamespaceID, uint32_t uiCDW11) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The length is settled first because it decides whether a buffer is mandatory. Features 03h and
  // 0Dh without one stop at the next check; 0Ch without one has length 0 and passes.
  const uint32_t uiLength = GetFeaturesDataLength(uiFeatureIdentifier, pBuffer);
  if (uiLength != 0 && !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  const uint32_t uiNamespace = IsNVMEClientSetModel(pDrive->eModel) ? 1 : nNamespaceID;
  NVME_ADMIN_COMMAND cmd =
      MakeAdminCommand(NVME_ADMIN_GET_FEATURES, uiNamespace, uiFeatureIdentifier, uiCDW11);
  // A buffer the feature does not use is replaced by null, so pointer and length always agree.
  int nStatus = SendAdminJudged(__func__, pDrive, cmd, uiLength ? pBuffer : nullptr, uiLength,
                             NVME_ADMIN_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "NVMEGetFeatures! failed to get feature id : %x from drive : %s\n",
               uiFeatureIdentifier, pDrive->strDriveId);
    return nStatus;
  }
  // Reached only after the completion was judged good; on failure the caller's value stays as it
  // was.
  if (puiAttributeValue) *puiAttributeValue = cmd.CQE[0];
  return QPX_STATUS_SUCCESS;
}

int NVMESetFeatures(PDRIVE_INFO pDrive, uint32_t uiFeatureIdentifier, uint32_t uiAttributes,
                    bool bSave, unsigned char* pBuffer) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The whole identifier is compared here, not just its low byte as in GetFeaturesDataLength, so
  // pass the plain feature id and request saving through bSave.
  const uint32_t uiLength =
      uiFeatureIdentifier == NVME_FEATURE_LBA_RANGE_TYPE ? NVME_FEATURE_DATA_SIZE : 0;
  if (uiLength != 0 && !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // With bSave, feature 06h becomes CDW10 80000006h. The NSID is 0 for each feature set through
  // here.
  NVME_ADMIN_COMMAND cmd =
      MakeAdminCommand(NVME_ADMIN_SET_FEATURES, 0,
                  uiFeatureIdentifier | (bSave ? NVME_SET_FEATURES_SAVE : 0u), uiAttributes);
  int nStatus = SendNVMEAdminCommand(pDrive, &cmd, uiLength ? pBuffer : nullptr,
                                     static_cast<int>(uiLength), NVME_ADMIN_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "NVMESetFeatures failed for feature id : %x from drive : %s\n",
               uiFeatureIdentifier, pDrive->strDriveId);
    return nStatus;
  }
  // Any nonzero return code is a failure. It is logged raw and not mapped, so the log holds the
  // only detail of why the drive refused.
  if (cmd.uiReturnCode != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "NVMESetFeatures failed with status code %X\n",
               cmd.uiReturnCode);
    return QPX_STATUS_COMMAND_FAILED;
  }
  return QPX_STATUS_SUCCESS;
}

int NVMESecuritySend(PDRIVE_INFO pDrive, uint32_t uiDW10, unsigned char* pBuffer,
                     uint32_t uiBufferSize) {
  // A transfer of zero bytes is allowed and may come with a null buffer; a nonzero size needs one.
  if (!pDrive || (uiBufferSize != 0 && !pBuffer)) return QPX_STATUS_INVALID_PARAMETER;
  // Checked before the command is built, so a refused drive sees no traffic and the caller can
  // tell this status from a drive's rejection.
  if (IsSecurityRefused(pDrive)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Not sending Security Send command as drive is in BFM :%s",
               pDrive->strDriveId);
    return QPX_STATUS_DRIVE_RELIABILITY_TRIP;
  }
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_SECURITY_SEND, 0, uiDW10, uiBufferSize);
  // Waits up to 1200 seconds, against 10 for Security Receive, so a caller may be blocked for 20
  // minutes.
  int nStatus = SendAdminJudged(__func__, pDrive, cmd, uiBufferSize ? pBuffer : nullptr,
                             uiBufferSize, NVME_SECURITY_SEND_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed security send command for drive:%s",
               pDrive->strDriveId);
  }
  return nStatus;
}

int NVMESecurityReceive(PDRIVE_INFO pDrive, uint32_t uiDW10, unsigned char* pBuffer,
                        uint32_t uiBufferSize) {
  if (!pDrive || (uiBufferSize != 0 && !pBuffer)) return QPX_STATUS_INVALID_PARAMETER;
  // The same gate as in NVMESecuritySend: a protocol exchange is refused in both directions, not
  // left half open.
  if (IsSecurityRefused(pDrive)) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Not sending Security Receive command as drive is in BFM :%s", pDrive->strDriveId);
    return QPX_STATUS_DRIVE_RELIABILITY_TRIP;
  }
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_SECURITY_RECEIVE, 0, uiDW10, uiBufferSize);
  int nStatus = SendAdminJudged(__func__, pDrive, cmd, uiBufferSize ? pBuffer : nullptr,
                             uiBufferSize, NVME_ADMIN_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed Security Receive command for drive:%s",
               pDrive->strDriveId);
  }
  return nStatus;
}

int NVMEGetVolatileWriteCache(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  uint32_t uiValue = 0;
  // NSID 0 is passed, but NVMEGetFeatures replaces it with 1 for the client set models. No buffer
  // is needed, as the state comes back in completion dword 0.
  int nStatus =
      NVMEGetFeatures(pDrive, NVME_FEATURE_VOLATILE_WRITE_CACHE, &uiValue, nullptr, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Failed to get the volatile write cache state from %s, status %d",
               pDrive->strDriveId, nStatus);
    return nStatus;
  }
  // The whole dword is compared, not bit 0 alone: a value of 3 would be recorded as disabled.
  pDrive->NVMEDriveInfo.eWriteCacheStatus = uiValue == 1 ? WC_ENABLED : WC_DISABLED;
  return QPX_STATUS_SUCCESS;
}
