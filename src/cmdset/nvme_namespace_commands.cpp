/*
 * Creates, deletes, attaches and detaches namespaces, and lists the LBA formats a drive offers.
 * Create and attach fill a 4,096-byte data buffer for the drive, while delete needs only the
 * namespace id. Creating a namespace does not attach it: the caller takes the id that
 * NVMECreateNamespace returns and passes it to NVMENamespaceAttach.
 */
#include "cmdset/nvme_namespace_commands.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_admin_send.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_model_sets.h"
#include "transport/nvme_mgmt.h"

namespace {

constexpr uint32_t kSelectCreate = 0;
constexpr uint32_t kSelectDelete = 1;
constexpr uint32_t kAttach = 0;
constexpr uint32_t kDetach = 1;
constexpr size_t kDataSize = 4096;

}  // namespace

int NVMECreateNamespace(PDRIVE_INFO pDrive, uint32_t uiNamespaceID, unsigned long long ullNamespaceSize,
                        unsigned char ucLBAFormat, unsigned char ucDPS, unsigned char ucNMIC,
                        uint32_t* uioutNamespaceId, bool bSLCMode) {
  if (!pDrive || !uioutNamespaceId) return QPX_STATUS_INVALID_PARAMETER;
  // The trailing parentheses zero the buffer, so every field not set below reaches the drive as 0.
  // A failed allocation gives a null pointer here rather than an exception.
  std::unique_ptr<unsigned char[]> pData(new (std::nothrow) unsigned char[kDataSize]());
  if (!pData) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  NVME_IDD_NS_DATA* pCreate = reinterpret_cast<NVME_IDD_NS_DATA*>(pData.get());
  pCreate->ullNamespaceSize = ullNamespaceSize;
  // Capacity equals size, so the namespace is created with all its blocks backed, not thinly
  // provisioned.
  pCreate->ullNamespaceCapacity = ullNamespaceSize;
  const bool bWhole = IsNVMEP1U70ITSetModel(pDrive->eModel);
  // With ucLBAFormat 12h, the P1U70IT set sends 12h and the other models send 2.
  pCreate->ucFLBAS = bWhole ? ucLBAFormat : ucLBAFormat & NVME_FLBAS_FORMAT_INDEX_MASK;
  pCreate->ucDPS = ucDPS & NVME_DPS_PROTECTION_TYPE_MASK;
  pCreate->ucNMIC = ucNMIC;
  // On models outside the P1U70IT set bSLCMode is ignored without an error.
  if (bWhole && bSLCMode) pData[NVME_CREATE_SLC_OFFSET] = 1;
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_NAMESPACE_MANAGEMENT, uiNamespaceID, kSelectCreate, 0);
  const int nStatus = SendAdminJudged(__func__, pDrive, cmd, pData.get(), kDataSize, NVME_NAMESPACE_TIMEOUT_S);
  // On failure *uioutNamespaceId keeps its old value; on success it takes dword 0 of the
  // completion.
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to create namespace id=%u size=%llu lbaformat=%u ucDPS=0x%02X ucNMIC=0x%02X\n",
               uiNamespaceID, ullNamespaceSize, ucLBAFormat, ucDPS, ucNMIC);
    return nStatus;
  }
  *uioutNamespaceId = cmd.CQE[0];
  return QPX_STATUS_SUCCESS;
}

int NVMEDeleteNamespace(PDRIVE_INFO pDrive, uint32_t uiNamespaceID) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_NAMESPACE_MANAGEMENT, uiNamespaceID, kSelectDelete, 0);
  const int nStatus = SendAdminJudged(__func__, pDrive, cmd, nullptr, 0, NVME_NAMESPACE_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to delete namespace id=%u\n", uiNamespaceID);
  return nStatus;
}

int NVMENamespaceAttach(PDRIVE_INFO pDrive, uint32_t uiNamespaceID, bool bAttach) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aucList[kDataSize] = {};
  // The controller list is little-endian: a 16-bit count, then the ids. CNTLID 0102h is stored as
  // 02h in byte 2 and 01h in byte 3.
  const uint16_t usCntlid = pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.usCNTLID;
  aucList[0] = 1;  // one controller id follows
  aucList[2] = static_cast<unsigned char>(usCntlid);
  aucList[3] = static_cast<unsigned char>(usCntlid >> 8);
  NVME_ADMIN_COMMAND cmd =
      MakeAdminCommand(NVME_ADMIN_NAMESPACE_ATTACHMENT, uiNamespaceID, bAttach ? kAttach : kDetach, 0);
  const int nStatus = SendAdminJudged(__func__, pDrive, cmd, aucList, kDataSize, NVME_NAMESPACE_TIMEOUT_S);
  // Stands before the status check, so the list is dropped after a failed command too.
  ForgetNvmeAdapterList();  // the attachment changed: the next command reads the adapter list again
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to %s namespace id=%u\n", bAttach ? "attach" : "detach", uiNamespaceID);
  return nStatus;
}

int NVMEGetLBAIndexAndMetaData(PDRIVE_INFO pDrive, PNVME_LBA_META_INFO pLBAIndex, bool bWithDuplicates) {
  if (!pDrive || !pLBAIndex) return QPX_STATUS_INVALID_PARAMETER;
  // Cleared before the identify command, so a failed read leaves an empty list and the count
  // starts from 0.
  memset(pLBAIndex, 0, sizeof(*pLBAIndex));
  NVME_IDD_NS_DATA identify;
  const int nStatus = NVMEIdentifyNamespace(pDrive, NVME_ALL_NAMESPACES, reinterpret_cast<unsigned char*>(&identify));
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // The drive reports the number of formats less one, so 1 means two formats. The clamp keeps a
  // larger report from running the loop past NVME_LBA_FORMAT_COUNT entries.
  const int nFormats = identify.ucNumLBAFormats + 1 < NVME_LBA_FORMAT_COUNT ? identify.ucNumLBAFormats + 1
                                                                           : NVME_LBA_FORMAT_COUNT;
  for (int i = 0; i < nFormats; ++i) {
    const NVME_NS_LBA_FORMAT format = identify.lba_formats[i];
    bool bSeen = false;
    // With duplicates wanted, this loop never runs and each format is appended. Without them,
    // formats A, B, A, C become A, B, C: C moves from index 3 to 2, so a position in the list is
    // then no longer the drive's format index.
    for (int j = 0; !bWithDuplicates && j < pLBAIndex->count; ++j) {
      const NVME_NS_LBA_FORMAT listed = pLBAIndex->lbaMetaInfo[j];
      bSeen = bSeen || (listed.ucLBADataSize == format.ucLBADataSize && listed.usMetadataSize == format.usMetadataSize);
    }
    if (!bSeen) pLBAIndex->lbaMetaInfo[pLBAIndex->count++] = format;
  }
  return QPX_STATUS_SUCCESS;
}
