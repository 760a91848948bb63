/*
 * Carries out the creation of NVMe namespaces and judges whether creation or deletion may go
 * ahead. The validation calls change nothing on the drive: they test its capabilities, free space
 * or controller state, and then whether namespaces are in use or mounted. The creation calls take
 * the operation lock before their first changing command, then create a namespace and attach it by
 * the id they got back. The SLC flow also sets the drive's physical capacity first and reads the
 * controller data again, because its later steps work from the drive record.
 */
#include "drive/nvme_namespace_flows.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/printer.h"
#include "base/status.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_namespace_commands.h"
#include "cmdset/nvme_physical_capacity.h"
#include "drive/mount_check.h"
#include "drive/nvme_namespace_paths.h"
#include "drive/qpx_api.h"
#include "transport/nvme_admin.h"
#include "transport/nvme_operation_lock.h"

namespace {

// Namespace statuses above the QPX_STATUS enumeration.
constexpr int kStatusNoFreeSpace = 192;
constexpr int kStatusSlcNotSupported = 193;
constexpr int kStatusSlcSpaceExceeded = 194;
constexpr int kStatusSpaceExceeded = 195;
constexpr int kStatusGranularity = 196;
constexpr int kStatusInvalidFormatIndex = 197;
constexpr int kStatusIdOutOfRange = 198;
constexpr int kStatusIdNotFound = 199;
constexpr int kStatusControllerOnline = 106;

constexpr int kMaxNamespaceId = 256;
constexpr unsigned long long kSlcSectorSize = 512;
// 8 blocks of 512 bytes make 4096 bytes.
constexpr unsigned long long kBlocksPer4K = 8;

// Declared apart from the definition because GCC does not accept a trailing attribute on a
// function definition. With it, the compiler checks the arguments against literal formats.
void Print(const char* strFormat, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* strFormat, ...) {
  char strLine[512];
  va_list args;
  va_start(args, strFormat);
  // Text beyond 511 characters is cut off.
  vsnprintf(strLine, sizeof strLine, strFormat, args);
  va_end(args);
  DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
}

bool IsPcmModel(const DRIVE_INFO* pDrive) { return pDrive->eModel == P1U70IT || pDrive->eModel == P3H30; }

bool HasNamespaceManagement(const DRIVE_INFO* pDrive) {
  return (pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.usOACS & NVME_OACS_NS_MANAGEMENT) != 0;
}

// The block size of format index nIndex: from the first namespace record,
// or from the formats common to all namespaces when the drive has none. 0
// when the index is beyond the drive's formats.
unsigned long long FormatBlockSize(PDRIVE_INFO pDrive, int nIndex, int* pnStatus) {
  *pnStatus = QPX_STATUS_SUCCESS;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  if (nvme.ucNumNamespaces > 0) {
    const NVME_NAMESPACE& first = nvme.aNamespaces[0];
    // The record holds a count of formats, so the index must be below it.
    if (nIndex >= first.ucNumLBAFormats) return 0;
    // The format stores the block size as a power of two: 9 gives 512 bytes, 12 gives 4096.
    return 1ull << first.lba_formats[nIndex].ucLBADataSize;
  }
  // Two kinds of failure leave this path: a failed command puts its status in pnStatus, while a
  // bad index returns 0 with a success status. The caller must therefore test the status before
  // the size.
  NVME_IDD_NS_DATA identify;
  *pnStatus = NVMEIdentifyNamespace(pDrive, NVME_ALL_NAMESPACES, reinterpret_cast<unsigned char*>(&identify));
  // NVMe reports this number less one: 0 stands for one format, so an index equal to it is still
  // valid.
  if (*pnStatus != QPX_STATUS_SUCCESS || nIndex > identify.ucNumLBAFormats) return 0;
  return 1ull << identify.lba_formats[nIndex].ucLBADataSize;
}

// The SLC size checks (models with physical capacity management).
int CheckSlcSize(const DRIVE_INFO* pDrive, unsigned long long* pullSize) {
  if (!IsPCMSupported(pDrive)) return QPX_STATUS_PCM_NOT_SUPPORTED;
  // Without configured SLC space the limit is 0, so a request for a definite size is refused. With
  // 1 GiB configured it is 1073741824 / 512 = 2097152 blocks.
  const unsigned long long ullSlcBlocks = IsSLCConfigured(pDrive) ? GetSLCCapacityBytes(pDrive) / kSlcSectorSize : 0;
  if (*pullSize == 0) *pullSize = ullSlcBlocks;
  if (*pullSize > ullSlcBlocks) {
    Print("The specified namespace size exceeds the available SLC space on the device!\n");
    return kStatusSlcSpaceExceeded;
  }
  return QPX_STATUS_SUCCESS;
}

// Busy and mount checks of one namespace before it is changed.
int CheckNamespaceFree(PDRIVE_INFO pDrive, int nId, const char* strMounted) {
  int nStatus = CheckIsVMwareNSBusy(pDrive, static_cast<unsigned int>(nId));
  if (nStatus != QPX_STATUS_SUCCESS) {
    Print("\nUnable to proceed on drive %s, namespace %d is in use\n", pDrive->strDriveId, nId);
    return nStatus;
  }
  nStatus = CheckIsDriveMounted(pDrive, nId);
  // Any non-zero result prints this text, including a host listing that could not be read, so the
  // returned status is more exact than the message.
  if (nStatus != QPX_STATUS_SUCCESS) Print(strMounted, pDrive->strDriveId, nId);
  return nStatus;
}

int CheckEveryNamespaceFree(PDRIVE_INFO pDrive, const char* strMounted) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The loop is bounded by the array as well as by the reported count. It stops at the first
  // namespace that is not free; a drive without valid records passes.
  for (int i = 0; i < nvme.ucNumNamespaces && i < MAX_NVME_NAMESPACES; ++i) {
    if (!nvme.aNamespaces[i].bisValid) continue;
    const int nStatus = CheckNamespaceFree(pDrive, nvme.aNamespaces[i].ucNamespaceID, strMounted);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  }
  return QPX_STATUS_SUCCESS;
}

bool HasValidNamespace(const DRIVE_INFO* pDrive) {
  for (int i = 0; i < pDrive->NVMEDriveInfo.ucNumNamespaces && i < MAX_NVME_NAMESPACES; ++i)
    if (pDrive->NVMEDriveInfo.aNamespaces[i].bisValid) return true;
  return false;
}

// Formats and deletes every namespace before a temporarily locked drive's
// capacity is configured again.
int ClearNamespaces(PDRIVE_INFO pDrive) {
  int nStatus = QPXFormatNVM(pDrive, NVME_ALL_NAMESPACES, 1, 0, 0, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage("CreateNVMESLCNamespace", LOGLEVEL_ERROR, "FormatNVM failed with Status = %d", nStatus);
    return nStatus;
  }
  // The results of the detach commands are not looked at; the delete that follows decides whether
  // the flow goes on.
  for (uint32_t uiId = 1; uiId <= pDrive->NVMEDriveInfo.ucNumNamespaces; ++uiId) NVMENamespaceAttach(pDrive, uiId, false);
  nStatus = NVMEDeleteNamespace(pDrive, NVME_ALL_NAMESPACES);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage("CreateNVMESLCNamespace", LOGLEVEL_ERROR, "\nCould not delete namespace! Status:%d\n", nStatus);
    return nStatus;
  }
  // The capacity state changes with the namespaces gone: judge the next
  // step by what the drive reports now, not by the state before.
  nStatus = NVMEIdentifyController(pDrive, reinterpret_cast<unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify));
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage("CreateNVMESLCNamespace", LOGLEVEL_ERROR, "Failed to read identify controller data of %s", pDrive->strDriveId);
  return nStatus;
}

}  // namespace

// The size counts blocks of the chosen format, or of 512 bytes in SLC mode; 0 asks for all the
// space there is. The order of the checks settles which status a request with several faults gets,
// and nothing on the drive changes before the lock is taken.
int CreateNVMeNamespace(PDRIVE_INFO pDrive, bool bSLCMode, unsigned long long ullNameSpaceSize, int nFLBAS) {
  if (!pDrive || pDrive->eDriveType != NVME) return QPX_STATUS_INVALID_PARAMETER;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  if (!HasNamespaceManagement(pDrive)) {
    Print("Drive doesnt support Name space management capabilities!\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  if (nvme.ullUnAllocatedSpace == 0) {
    Print("No free space is available in the device to create new namespace!\n");
    return kStatusNoFreeSpace;
  }
  // Only the index bits pick the format here, while the create command below gets the low byte of
  // nFLBAS with its other bits kept.
  const int nIndex = nFLBAS & NVME_FLBAS_FORMAT_INDEX_MASK;
  int nStatus = QPX_STATUS_SUCCESS;
  const unsigned long long ullBlockSize = FormatBlockSize(pDrive, nIndex, &nStatus);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  if (ullBlockSize == 0) {
    Print("Invalid LBA Formate Index!\n");
    return kStatusInvalidFormatIndex;
  }
  const bool bPcmModel = IsPcmModel(pDrive);
  if (bSLCMode && !bPcmModel) {
    Print("SLC space is not supported for the drive!\n");
    return kStatusSlcNotSupported;
  }
  unsigned long long ullSize = ullNameSpaceSize;
  if (bSLCMode) {
    if ((nStatus = CheckSlcSize(pDrive, &ullSize)) != QPX_STATUS_SUCCESS) return nStatus;
  } else {
    // The free space is in bytes and the request in blocks, so it is converted first, rounding
    // down: 1 GiB at 4096 bytes a block gives 262144 blocks.
    const unsigned long long ullFreeBlocks = nvme.ullUnAllocatedSpace / ullBlockSize;
    if (ullSize > ullFreeBlocks) {
      Print("The specified namespace size exceeds the available space on the device!\n");
      return kStatusSpaceExceeded;
    }
    if (ullSize == 0) ullSize = ullFreeBlocks;
  }
  // At 512 bytes a block the size must be a multiple of 8: 1000 blocks pass, 1001 are refused.
  // This also holds for a size filled in from the free space, which is refused and not rounded
  // down. Blocks of 4096 bytes meet the rule by themselves.
  if (ullBlockSize == kSlcSectorSize && ullSize % kBlocksPer4K != 0) {
    Print("Namespace size granularity invalid. Must be multiple of 512 or 4096(in bytes)!\n");
    return kStatusGranularity;
  }
  // These models take format 0 alone, even where the drive reports further formats that passed the
  // range check above.
  if (bPcmModel && nIndex != 0) {
    Print("Invalid LBA Formate Index!\n");
    return kStatusInvalidFormatIndex;
  }
  // The lock object lives until the function returns, so create and attach both run under it.
  NVME_OPERATION_LOCK lock(pDrive);
  if (lock.Status() != QPX_STATUS_SUCCESS) return lock.Status();
  uint32_t uiId = 0;
  nStatus = NVMECreateNamespace(pDrive, 0, ullSize, static_cast<unsigned char>(nFLBAS), 0, 0, &uiId, bSLCMode);
  if (nStatus != QPX_STATUS_SUCCESS) {
    Print("Create Namespace Failed with Error 0x%08X\n", nStatus);
    return nStatus;
  }
  // A new namespace is not usable through the controller until it is attached. If this fails, the
  // namespace is not deleted again, and the printed id is what the user needs to deal with it.
  nStatus = NVMENamespaceAttach(pDrive, uiId, true);
  if (nStatus != QPX_STATUS_SUCCESS) {
    Print("Attach Namespace Failed with Error 0x%08X\n", nStatus);
    Print("Namespace %u was created but not attached.\n", uiId);
    return nStatus;
  }
  return QPX_STATUS_SUCCESS;
}

int ValidateCreateSLCNamespace(PDRIVE_INFO pDrive, int nPercentage) {
  (void)nPercentage;  // judged by the capacity command itself
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != NVME || !IsPcmModel(pDrive) || !HasNamespaceManagement(pDrive)) {
    Print("Drive doesnt support Name space management capabilities!\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  if (pDrive->NVMEDriveInfo.ullUnAllocatedSpace == 0) {
    Print("No free space is available in the device to create new namespace!\n");
    return kStatusNoFreeSpace;
  }
  // The whole drive must be free, not just one namespace, because the creation flow may format and
  // delete all of them.
  return CheckEveryNamespaceFree(pDrive, "\nUnable to proceed on drive %s, namespace %d is mounted or does not exist\n");
}

int ValidateDeleteNamespace(PDRIVE_INFO pDrive, int nNameSpaceID, unsigned long long* pullEUI) {
  if (!pDrive || !pullEUI) return QPX_STATUS_INVALID_PARAMETER;
  // Only the upper end is tested here: -1 has to pass because it means all namespaces, and other
  // low values are left to the record lookup.
  if (nNameSpaceID > kMaxNamespaceId) {
    Print("The specified namespace ID is outside valid range!\n");
    return kStatusIdOutOfRange;
  }
  if (!HasNamespaceManagement(pDrive)) {
    Print("Drive doesnt support Name space management capabilities!\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  VMWARE_CONTROLLER_STATUS eController = CONTROLLER_OFFLINE;
  const int nStatus = GetVMwareControllerStatus(pDrive, eController);
  if (nStatus != QPX_STATUS_SUCCESS) {
    Print("Unable to Get the Controller status!\n");
    return nStatus;
  }
  // An online controller rules out deletion, so this comes before the host is asked about single
  // namespaces.
  if (eController == CONTROLLER_ONLINE) {
    Print("Cannot delete the Namespace when the controller is in online state!\n");
    return kStatusControllerOnline;
  }
  const char* strMounted = "\nUnable to proceed on drive %s, namespace %d is mounted";
  // With -1 the EUI output is not written, as there is no single namespace to name.
  if (nNameSpaceID == -1) return CheckEveryNamespaceFree(pDrive, strMounted);
  const PNVME_NAMESPACE pNamespace = FindNamespaceRecord(pDrive, static_cast<unsigned int>(nNameSpaceID));
  // The EUI is handed out before the in-use and mount checks, so it is set even when they refuse
  // the deletion.
  if (pNamespace != nullptr) {
    *pullEUI = pNamespace->ullEUI;
    return CheckNamespaceFree(pDrive, nNameSpaceID, strMounted);
  }
  Print("The specified namespace ID does not exist.Could not delete!\n");
  return kStatusIdNotFound;
}

// May wipe the drive, yet makes no in-use or mount check in its own steps;
// ValidateCreateSLCNamespace holds those and belongs before it. Failures after the capacity change
// are returned without restoring the earlier split.
int CreateNVMESLCNamespace(PDRIVE_INFO pDrive, short sSLCpercentage, bool bLock) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != NVME || !IsPcmModel(pDrive)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if (!IsPCMSupported(pDrive)) return QPX_STATUS_PCM_NOT_SUPPORTED;
  // A locked split ends the flow here, before anything is touched. A temporarily locked one can
  // still be changed, but its namespaces have to go first.
  if (GetPCMState(pDrive) == PCM_STATE_LOCKED) return QPX_STATUS_PCM_LOCKED;
  NVME_OPERATION_LOCK lock(pDrive);
  if (lock.Status() != QPX_STATUS_SUCCESS) return lock.Status();
  int nStatus;
  // The clearing runs only if both conditions hold, since && stops at the first false one. In
  // other states existing namespaces are left alone.
  if (GetPCMState(pDrive) == PCM_STATE_TEMP_LOCKED && HasValidNamespace(pDrive) &&
      (nStatus = ClearNamespaces(pDrive)) != QPX_STATUS_SUCCESS) {
    return nStatus;
  }
  if ((nStatus = NVMEPhysicalCapacityManagement(pDrive, sSLCpercentage)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to Set Physical Capacity to SLC for %s", pDrive->strDriveId);
    return nStatus;
  }
  // The record still describes the split from before the capacity command. Without this read, the
  // SLC test and the capacity below would rest on old data.
  nStatus = NVMEIdentifyController(pDrive, reinterpret_cast<unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to read identify controller data of %s", pDrive->strDriveId);
    return nStatus;
  }
  // A capacity command that succeeded is not taken as proof; the drive must now report SLC space.
  if (!IsSLCConfigured(pDrive)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to Set Physical Capacity appropriately for %s", pDrive->strDriveId);
    return QPX_STATUS_PCM_CONFIG_FAILED;
  }
  // Locks only after the new split is confirmed. If a later step fails, the lock stays in place.
  if (bLock && (nStatus = NVMEPhysicalCapacityLock(pDrive)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to Set Physical Capacity Lock for %s", pDrive->strDriveId);
    return nStatus;
  }
  // The namespace takes the whole SLC capacity, counted in 512-byte blocks and created with format
  // 0.
  const unsigned long long ullBlocks = GetSLCCapacityBytes(pDrive) / kSlcSectorSize;
  if (ullBlocks % kBlocksPer4K != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Namespace size granularity invalid. Must be multiple of 4096(in bytes)!\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  uint32_t uiId = 0;
  if ((nStatus = NVMECreateNamespace(pDrive, 0, ullBlocks, 0, 0, 0, &uiId, true)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Fail to create SLC NameSpace with status:%d\n", nStatus);
    return nStatus;
  }
  // A failure here falls through to the common return with its status. The id is printed because
  // the caller does not get it back in any other way.
  if ((nStatus = NVMENamespaceAttach(pDrive, uiId, true)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Attach Namespace Failed with Error 0x%08X\n", nStatus);
    Print("Namespace %u was created but not attached.\n", uiId);
  }
  return nStatus;
}
