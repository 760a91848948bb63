/*
 * Builds the namespace part of a drive record in two steps that share one id list.
 * ReadActiveNamespaces fetches the list and sets ucNumNamespaces, then FillNamespaceRecords walks
 * that many ids and fills the row at each id's position. All rows are zeroed first, so one that
 * cannot be read keeps namespace id 0, and HasUndescribedNamespaces looks for exactly that. Within
 * a row the order matters: identify data comes first, because the host device lookup, the boot
 * check and the capacity sum depend on it.
 */
#include "drive/nvme_namespace_records.h"

#include <cstdint>
#include <cstring>

#include "base/log.h"
#include "cmdset/nvme_commands.h"
#include "record/nvme_layouts.h"
#include "drive/boot_drive_check.h"
#include "drive/nvme_namespace_paths.h"

namespace {

// The namespace that stands for all namespaces: its identify data gives the
// LBA formats a new namespace can be created with.
constexpr uint32_t kCommonNamespaceId = 0xFFFFFFFFu;
// The record's namespace id is one byte.
constexpr uint32_t kHighestRecordedNamespaceId = 0xFF;
// LBA data sizes (powers of two) that a 16-bit block size can hold.
constexpr uint8_t kLargestLbaDataSizeExponent = 15;
constexpr unsigned int kRecordedLbaFormats = NVME_LBA_FORMAT_COUNT;

// Puts the id together byte by byte from little-endian data, so neither the list's alignment nor
// the host's byte order matters: bytes 02 01 00 00 give 258. The caller keeps nIndex inside the
// list.
uint32_t ListId(const unsigned char* pList, size_t nIndex) {
  const unsigned char* p = pList + 4 * nIndex;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The first byte ends up highest: seven bytes of 00 followed by 2B give 0x2B. Printed as
// hexadecimal, the value therefore shows its digits in the order of the bytes.
uint64_t BigEndian64(const unsigned char* p) {
  uint64_t ullValue = 0;
  for (int i = 0; i < 8; ++i) ullValue = (ullValue << 8) | p[i];
  return ullValue;
}

// The formats and their count (NLBAF is zero-based), which never exceeds
// the 16 formats the record holds.
void CopyLbaFormats(PNVME_NAMESPACE pNamespace, const NVME_IDD_NS_DATA& identify) {
  // A raw count of 0 means one format. A raw 63 means 64, which the next statement cuts to 16.
  const unsigned int uiFormats = identify.ucNumLBAFormats + 1u;
  pNamespace->ucNumLBAFormats =
      static_cast<uint8_t>(uiFormats < kRecordedLbaFormats ? uiFormats : kRecordedLbaFormats);
  // The copy below uses the source's size, so a smaller destination array would be overrun. This
  // stops the build if the two ever differ.
  static_assert(sizeof(pNamespace->lba_formats) == sizeof(identify.lba_formats), "16 formats each");
  memcpy(pNamespace->lba_formats, identify.lba_formats, sizeof(identify.lba_formats));
}

void FillFromIdentify(PDRIVE_INFO pDrive, PNVME_NAMESPACE pNamespace, uint32_t uiNamespaceId,
                      const NVME_IDD_NS_DATA& identify) {
  // The narrowing loses nothing, because FillNamespaceRecords passes over ids above 255 before it
  // gets here.
  pNamespace->ucNamespaceID = static_cast<uint8_t>(uiNamespaceId);
  // The EUI-64 is stored with its highest byte first, so it is read as bytes at its offset.
  // Reading the member directly on a little-endian host would reverse it.
  pNamespace->ullEUI = BigEndian64(reinterpret_cast<const unsigned char*>(&identify) + offsetof(NVME_IDD_NS_DATA, ullEUI));
  // This and the next two values count logical blocks, not bytes. They need usLBADataSize to
  // become a capacity.
  pNamespace->ullTotalSize = identify.ullNamespaceSize;
  pNamespace->ullMaxCapacity = identify.ullNamespaceCapacity;
  pNamespace->ullAllocatedSize = identify.ullNamespaceUtilization;
  // The masked index is at most 15, so the reference taken below stays inside the 16 entries even
  // before the index is compared with the formats on offer.
  const unsigned int uiFormatIndex = identify.ucFLBAS & NVME_FLBAS_FORMAT_INDEX_MASK;
  const NVME_NS_LBA_FORMAT& format = identify.lba_formats[uiFormatIndex];
  if (uiFormatIndex > identify.ucNumLBAFormats) {
    // The selected format is not one the namespace offers: its block size
    // (and so the capacity) is unknown, never taken from an unused entry.
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Namespace %u on %s selects LBA format %u of %u formats: its block size is unknown\n", uiNamespaceId,
               pDrive->strDriveId, uiFormatIndex, identify.ucNumLBAFormats + 1u);
    pNamespace->usLBADataSize = 0;
    pNamespace->usMetaDataSize = 0;
  } else if (format.ucLBADataSize <= kLargestLbaDataSizeExponent) {
    // The field is a power of two: 9 gives 512 bytes and 12 gives 4096. An exponent of 16 would
    // give 65536, which turns into 0 in 16 bits, hence the limit of 15.
    pNamespace->usLBADataSize = static_cast<uint16_t>(1u << format.ucLBADataSize);
  } else {
    // The block size keeps the 0 it was cleared to, so this namespace adds nothing to the drive's
    // total capacity.
    LogMessage(__func__, LOGLEVEL_ERROR, "Namespace %u on %s reports an LBA data size of 2^%u bytes\n",
               uiNamespaceId, pDrive->strDriveId, format.ucLBADataSize);
  }
  if (uiFormatIndex <= identify.ucNumLBAFormats) pNamespace->usMetaDataSize = format.usMetadataSize;
  CopyLbaFormats(pNamespace, identify);
  // A size of 0 leaves the row with its id but not valid: the boot check and the capacity sum skip
  // it, yet it does not count as undescribed.
  pNamespace->bisValid = identify.ullNamespaceSize != 0;
}

void FillBootFlag(PDRIVE_INFO pDrive, PNVME_NAMESPACE pNamespace, uint32_t uiNamespaceId) {
  // Once a namespace has marked the drive as the boot device, those after it are not checked and
  // keep their own flag clear.
  if (!pNamespace->bisValid || pDrive->bIsBootDevice) return;
  const bool bIsBootDrive = CheckBootDrive(pDrive, static_cast<int>(uiNamespaceId));
  pNamespace->bIsBootDevice = bIsBootDrive;
  pDrive->bIsBootDevice = bIsBootDrive;
}

void FillZonedFacts(PDRIVE_INFO pDrive, PNVME_NAMESPACE pNamespace, uint32_t uiNamespaceId,
                    unsigned char* pBuffer) {
  // The buffer still holds the ordinary identify data, which must not be mistaken for zoned data.
  memset(pBuffer, 0, NVME_IDENTIFY_DATA_SIZE);
  const int nStatus = NVMEIdentifyZoned(pDrive, pBuffer, uiNamespaceId, NVME_CNS_CSI_NAMESPACE);
  if (nStatus != QPX_STATUS_SUCCESS) {
    // A namespace of another command set refuses it with Invalid Field (44): expected.
    LogMessage(__func__, nStatus == QPX_STATUS_NVME_ERROR_INVALID_FIELD ? LOGLEVEL_INFO : LOGLEVEL_ERROR,
               "Failed to get ZNS identify data for namespace %d on %s\n",
               static_cast<int>(uiNamespaceId), pDrive->strDriveId);
    // The zoned fields stay zero from the clearing of the records, and the rest of the row remains
    // usable.
    return;
  }
  const NVME_ZNS_IDD_NS_DATA* pZoned = reinterpret_cast<const NVME_ZNS_IDD_NS_DATA*>(pBuffer);
  NVME_ZNS_NAMESPACE& zns = pNamespace->sZnsData;
  zns.zoc = pZoned->zoc;
  zns.ozcs = pZoned->ozcs;
  zns.mar = pZoned->mar;
  zns.mor = pZoned->mor;
  zns.rrl = pZoned->rrl;
  zns.frl = pZoned->frl;
  // Only the first of the zoned format entries is kept.
  zns.lbafe = pZoned->lbafe[0];
}

// One active namespace into its record.
void FillNamespace(PDRIVE_INFO pDrive, PNVME_NAMESPACE pNamespace, uint32_t uiNamespaceId, unsigned char* pBuffer) {
  memset(pBuffer, 0, NVME_IDENTIFY_DATA_SIZE);
  if (NVMEIdentifyNamespace(pDrive, uiNamespaceId, pBuffer) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get identify data for namespace %d on %s\n",
               static_cast<int>(uiNamespaceId), pDrive->strDriveId);
    // Nothing has been written to the row yet, so it keeps namespace id 0 and is later reported as
    // undescribed.
    return;
  }
  // Must come before the steps below. GetNamespaceOSDevice finds this row by its id and the host
  // path by its EUI-64, FillBootFlag needs bisValid, and FillZonedFacts overwrites the buffer that
  // the identify data sits in.
  FillFromIdentify(pDrive, pNamespace, uiNamespaceId, *reinterpret_cast<const NVME_IDD_NS_DATA*>(pBuffer));
  if (GetNamespaceOSDevice(pDrive, static_cast<int>(uiNamespaceId), pNamespace->strOSDevice) != QPX_STATUS_SUCCESS) {
    // A missing host device is only logged. The identify data already stored does not depend on
    // it.
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get OS Device for namespace %d on %s\n",
               static_cast<int>(uiNamespaceId), pDrive->strDriveId);
  }
  FillBootFlag(pDrive, pNamespace, uiNamespaceId);
  FillZonedFacts(pDrive, pNamespace, uiNamespaceId, pBuffer);
}

// A namespace count held to the rows of aNamespaces.
uint16_t TableBound(uint32_t uiCount) {
  // The comparison is made in 32 bits before narrowing. A count of 65537 cut to 16 bits first
  // would become 1.
  return static_cast<uint16_t>(uiCount < static_cast<uint32_t>(MAX_NVME_NAMESPACES) ? uiCount : MAX_NVME_NAMESPACES);
}

bool ManagesNamespaces(const DRIVE_INFO* pDrive) {
  return (pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.usOACS & NVME_OACS_NS_MANAGEMENT) != 0;
}

}  // namespace

unsigned int CountActiveNamespaces(const unsigned char* pList, size_t nListBytes, unsigned int uiNumNamespaces) {
  const size_t nIds = pList ? nListBytes / 4 : 0;
  // The comparison below needs two ids, so a null list or one shorter than 8 bytes counts as
  // empty.
  if (nIds < 2) return 0;
  if (ListId(pList, 1) < ListId(pList, 0)) return 1;
  // Active ids ascend and the unused rest of the list is zero, so the first drop marks the end:
  // for 1, 2, 5, 0 the drop is at position 3, and 3 is returned. Position uiNumNamespaces is
  // included so that a drop right after the last possible id is seen.
  for (size_t i = 2; i <= uiNumNamespaces && i < nIds; ++i) {
    if (ListId(pList, i) < ListId(pList, i - 1)) return static_cast<unsigned int>(i);
  }
  // No drop within NN ids: a list whose first id is 0 is empty; otherwise
  // every id up to NN, or up to the end of the list, is active.
  if (ListId(pList, 0) == 0) return 0;
  // With 1,024 ascending ids and an NN of 2,000 this gives 1,024. Holding the count to the
  // record's rows is left to the caller.
  return static_cast<unsigned int>(uiNumNamespaces < nIds ? uiNumNamespaces : nIds);
}

QPX_STATUS ReadActiveNamespaces(PDRIVE_INFO pDrive, unsigned char* pList) {
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The identify controller data must already be in the record, because this count limits how far
  // the list is searched.
  const uint32_t uiNumNamespaces = nvme.sControllerIdentify.nvm_command_capabilties.uiNumNamespaces;
  // A provisional count that remains only when the list cannot be read. A successful read replaces
  // it below.
  nvme.ucNumNamespaces = TableBound(uiNumNamespaces);
  memset(pList, 0, NVME_NAMESPACE_LIST_SIZE);
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMEIdentifyNamespaceIDs(pDrive, pList));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get namespace IDs!\n");
    return eStatus;
  }
  // Counted before it is limited, so that the message can give the real number.
  const unsigned int uiActive = CountActiveNamespaces(pList, NVME_NAMESPACE_LIST_SIZE, uiNumNamespaces);
  if (uiActive > static_cast<unsigned int>(MAX_NVME_NAMESPACES)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s has %u active namespaces, the first %d are described\n",
               pDrive->strDriveId, uiActive, MAX_NVME_NAMESPACES);
  }
  nvme.ucNumNamespaces = TableBound(uiActive);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS FillNamespaceRecords(PDRIVE_INFO pDrive, const unsigned char* pList) {
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The records describe the namespaces as they are now.
  memset(nvme.aNamespaces, 0, sizeof(nvme.aNamespaces));
  unsigned char aucIdentify[NVME_IDENTIFY_DATA_SIZE];
  // Each id keeps its position in the list as its row. An id that is passed over leaves a zeroed
  // row behind instead of moving the later ones up.
  for (unsigned int i = 1; i <= nvme.ucNumNamespaces; ++i) {
    const uint32_t uiNamespaceId = ListId(pList, i - 1);
    if (uiNamespaceId == 0) continue;
    if (uiNamespaceId > kHighestRecordedNamespaceId) {
      // A one-byte id would name another namespace.
      LogMessage(__func__, LOGLEVEL_ERROR, "Namespace %u on %s cannot be described, passed over\n", uiNamespaceId,
                 pDrive->strDriveId);
      continue;
    }
    FillNamespace(pDrive, &nvme.aNamespaces[i - 1], uiNamespaceId, aucIdentify);
  }
  // With no active namespace there is no row to take the LBA formats from, though creating one
  // needs them. They go into row 0 while ucNumNamespaces stays 0, so the loops over rows in use do
  // not take it for a namespace.
  if (ManagesNamespaces(pDrive) && nvme.ucNumNamespaces == 0) {
    memset(aucIdentify, 0, sizeof(aucIdentify));
    const QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMEIdentifyNamespace(pDrive, kCommonNamespaceId, aucIdentify));
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get identify data for namespace %u on %s\n",
                 kCommonNamespaceId, pDrive->strDriveId);
      return eStatus;
    }
    CopyLbaFormats(&nvme.aNamespaces[0], *reinterpret_cast<const NVME_IDD_NS_DATA*>(aucIdentify));
  }
  pDrive->ullTotalCapacity = 0;
  for (unsigned int i = 0; i < nvme.ucNumNamespaces; ++i) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[i];
    // Uses the capacity, not the size, in blocks: 1,000,000 blocks of 4096 bytes add
    // 4,096,000,000. A row with an unknown block size adds 0.
    if (ns.bisValid) pDrive->ullTotalCapacity += static_cast<unsigned long long>(ns.usLBADataSize) * ns.ullMaxCapacity;
  }
  return QPX_STATUS_SUCCESS;
}

// Meaningful only after FillNamespaceRecords, which zeroes the rows and gives an id to those it
// could read. A drive without active namespaces gives false, as no row is looked at.
bool HasUndescribedNamespaces(const DRIVE_INFO* pDrive) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  const int nRows = nvme.ucNumNamespaces < MAX_NVME_NAMESPACES ? nvme.ucNumNamespaces : MAX_NVME_NAMESPACES;
  for (int i = 0; i < nRows; ++i) {
    if (nvme.aNamespaces[i].ucNamespaceID == 0) return true;
  }
  return false;
}
