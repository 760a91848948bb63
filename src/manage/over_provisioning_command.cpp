/*
 * Changes how much of a drive's capacity the host can address. ManageOverProvisioning checks the
 * drive and splits by type. On NVMe the request becomes a block count, and after a confirmation
 * the old namespace is deleted and a new one created and attached. On other drives it becomes a
 * last LBA, which ChangeOverProvisioning checks and sets. pRecord->ullMaxAddress carries the
 * request on both paths: a request in gigabytes is overwritten there with the converted value, so
 * the conversion must run just once for each request.
 */
#include "manage/over_provisioning_command.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_namespace_commands.h"
#include "drive/capacity_part_number.h"
#include "drive/mount_check.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "cli/progress_dots.h"
#include "record/nvme_layouts.h"
#include "transport/device_handle.h"

namespace {

// IDEMA LBA1-03 counts per decimal gigabyte.
const uint64_t kIdemaBlocks512PerGB = 1953504;
// The constant part of the 512-byte formula. IDEMA counts from 50 GB, 97696368 + 1953504 * (GB -
// 50); multiplied out, the constant is 97696368 - 97675200 = 21168.
const uint64_t kIdemaBlocks512Base = 21168;
const uint64_t kIdemaBlocks4KPerGB = 244188;
// The 4K pair is the 512-byte pair divided by 8: 1953504 / 8 = 244188 and 21168 / 8 = 2646.
const uint64_t kIdemaBlocks4KBase = 2646;
const uint64_t kIdemaBytesPerGB = 1000194048;
// The byte pair is the 512-byte pair times 512: 21168 * 512 = 10838016. The three pairs must
// change together, or the capacity test and the block count disagree.
const uint64_t kIdemaBytesBase = 10838016;
// Clearing these 12 bits rounds a size down to a multiple of 4096 blocks, which is 2 MiB with
// 512-byte blocks and 16 MiB with 4K blocks. The constant has 64 bits so that its complement keeps
// the upper half of a block count.
const uint64_t kNamespaceBlockUnitMask = 0xFFF;

const char kCapacityTooLarge[] =
    "\nCannot perform Over Provisioning on the drive because capacity entered is greater than max capacity of the "
    "drive.\n";
const char kChangeFailed[] = "Failed to change over provisioning!";

// NVMe models with over-provisioning, as ranges of model numbers.
const int kNvmeModelRanges[][2] = {{3004, 3006}, {3009, 3011}, {3014, 3017}, {3024, 3025}, {3034, 3038}};

bool IsOverProvisioningNvmeModel(DRIVE_MODEL eModel) {
  for (const auto& range : kNvmeModelRanges) {
    if (eModel >= range[0] && eModel <= range[1]) return true;
  }
  return false;
}

// Passes one text as both the success and the failure text, for places where the outcome is
// already known.
QPX_STATUS Report(QPX_STATUS eStatus, const char* strText) { return ReportManageResult(eStatus, strText, strText); }

QPX_STATUS ReportDeclined() {
  PrintErrorMessageCommon(QPX_STATUS_ABORTED_BY_USER, nullptr, nullptr, gbIsSuppressSet, gfp);
  return QPX_STATUS_ABORTED_BY_USER;
}

// The low 64 bits of TNVMCAP, or the failed Identify Controller's status.
QPX_STATUS ReadTotalCapacity(PDRIVE_INFO pDrive, uint64_t* pullBytes) {
  std::vector<unsigned char> identify(sizeof(NVME_IDD_CNTL_DATA), 0);
  const int nStatus = NVMEIdentifyController(pDrive, identify.data());
  // *pullBytes is left unwritten on this path, so callers must test the status before they use it.
  if (nStatus != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(nStatus);
  const auto* pData = reinterpret_cast<const NVME_IDD_CNTL_DATA*>(identify.data());
  // TNVMCAP is a 16-byte little-endian count of bytes. Its first eight bytes are the low half,
  // which a little-endian host can copy straight into the integer; memcpy also avoids a misaligned
  // read.
  memcpy(pullBytes, pData->admin_command_capabilities.ucTNVMCAP, sizeof(*pullBytes));
  return QPX_STATUS_SUCCESS;
}

// The drive checks before any conversion: refusals are printed.
QPX_STATUS CheckOverProvisioningDrive(PDRIVE_INFO pDrive) {
  if (pDrive->eDriveType == NVME) {
    if (!IsOverProvisioningNvmeModel(pDrive->eModel)) {
      return ReportNotSupportedForDrive();
    }
    if (pDrive->eDriveStatus == DRIVE_STATUS_IN_WRITE_PROTECT) {
      DisplayResultCommon("Drive is not ready to take this command!\n", gbIsSuppressSet, gfp);
      return QPX_STATUS_DEVICE_NOT_READY;
    }
    return QPX_STATUS_SUCCESS;
  }
  // The controller is stored in the part of the record that belongs to the drive type; here a
  // drive that is not SAS is read through the SATA part.
  const RAID_CONTROLLER eRaid = pDrive->eDriveType == SAS ? pDrive->SASDriveInfo.eRAIDController
                                                          : pDrive->SataDriveInfo.eRAIDController;
  // Both tests depend on the order of the RAID_CONTROLLER values, so an inserted value can change
  // which controllers are refused. ADAPTEC itself passes for SATA, and ChangeOverProvisioning
  // prints a warning for it later.
  const bool bBehindRaid = pDrive->eDriveType == SAS ? eRaid >= JX_RAID : eRaid > ADAPTEC;
  if (bBehindRaid) {
    return Report(QPX_STATUS_COMMAND_NOT_SUPPORTED,
                  "\nCannot perform Over Provisioning on drive because the drive is behind a RAID Controller.\n"
                  "Please connect the drive directly to the system to perform the operation.\n");
  }
  // Also a comparison by order: a TCG status above TCG_STATUS_DISABLED counts as encryption
  // enabled.
  if (pDrive->eTCGStatus > TCG_STATUS_DISABLED) {
    return Report(QPX_STATUS_OP_FAIL_TCG_ENABLED,
                  "\nCannot perform Over Provisioning on the drive because encryption has been enabled on the "
                  "drive.\n");
  }
  return QPX_STATUS_SUCCESS;
}

// The namespace step of an NVMe change to ullBlocks blocks.
QPX_STATUS ChangeNvmeNamespace(PDRIVE_INFO pDrive, uint64_t ullBlocks) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The first entry alone decides: an ID of 0 there means that the drive has no namespace.
  const int nId = nvme.aNamespaces[0].ucNamespaceID;
  if (nId == 0) {
    return Report(QPX_STATUS_COMMAND_NOT_SUPPORTED,
                  "\nCannot perform Over Provisioning as the drive has no namespaces.\n");
  }
  const QPX_STATUS eMounted = CheckIsDriveMounted(pDrive, nId);
  if (eMounted != QPX_STATUS_SUCCESS) {
    return Report(eMounted, "Drive is in mounted state!. Please unmount the drive and try again.");
  }
  // NVMEChangeOverProvision deletes all namespaces at once, so a drive with a second one is
  // refused here, before the prompt.
  if (nvme.ucNumNamespaces > 1) {
    return Report(QPX_STATUS_COMMAND_NOT_SUPPORTED,
                  "\nCannot perform Over Provisioning as the drive has more than one namespaces.\n");
  }
  DisplayResultCommon(
      "WARNING: This command will delete namespace and create a new namespace. All data will be erased. Backup "
      "all required data before performing this operation. \n",
      gbIsSuppressSet, gfp);
  if (!ManageUserConfirms()) return ReportDeclined();
  // The two zeros are ucDPS and ucNMIC: no protection information, and a namespace that is not
  // shared between controllers.
  return NVMEChangeOverProvision(pDrive, ullBlocks, 0, 0);
}

QPX_STATUS ManageNvmeOverProvisioning(PCOMMONVARIABLES pRecord, PDRIVE_INFO pDrive) {
  // The new namespace keeps the LBA format of the first one, so this block size is also valid for
  // the converted count.
  const uint16_t usBlockSize = pDrive->NVMEDriveInfo.aNamespaces[0].usLBADataSize;
  uint64_t ullTotal = 0;
  // With this flag ullMaxAddress holds gigabytes; without it, the value is already a number of
  // blocks and is just checked against the total capacity.
  if (pRecord->eManageSubFlag == SSD_CHANGE_OP_GB) {
    int nCapacity = 0;
    const QPX_STATUS eStatus = GetDriveCapacityUsingMPN(pDrive, &nCapacity);
    if (eStatus != QPX_STATUS_SUCCESS) return Report(eStatus, "Failed to get native drive capacity!");
    QPX_STATUS eRead = ReadTotalCapacity(pDrive, &ullTotal);
    if (eRead != QPX_STATUS_SUCCESS) return Report(eRead, kChangeFailed);
    uint64_t ullBlocks = 0;
    eRead = NvmeOverProvisioningBlocks(pRecord->ullMaxAddress, nCapacity, usBlockSize, ullTotal, &ullBlocks);
    if (eRead != QPX_STATUS_SUCCESS) return Report(eRead, kCapacityTooLarge);
    pRecord->ullMaxAddress = ullBlocks;
  } else {
    const QPX_STATUS eRead = ReadTotalCapacity(pDrive, &ullTotal);
    if (eRead != QPX_STATUS_SUCCESS) return Report(eRead, kChangeFailed);
    // The zero test must stand first because it protects the division. Dividing the total, instead
    // of multiplying the request by the block size, keeps a huge request from wrapping into a
    // small one.
    if (usBlockSize == 0 || pRecord->ullMaxAddress > ullTotal / usBlockSize) {
      return Report(QPX_STATUS_INVALID_PARAMETER, kCapacityTooLarge);
    }
  }
  return ChangeNvmeNamespace(pDrive, pRecord->ullMaxAddress);
}

}  // namespace

// Converts decimal gigabytes into the last addressable LBA, one less than the IDEMA block count:
// 480 GB gives 1953504 * 480 + 21168 - 1 = 937703087. A request above the drive's nominal capacity
// is refused and *pullLastLBA stays unwritten.
QPX_STATUS OverProvisioningLastLBA(DRIVE_TYPE eType, uint64_t ullGigabytes, int nCapacityGB, uint64_t ullNativeMax,
                                   uint64_t* pullLastLBA) {
  // Has to run before the range check, which would refuse 7681 on a 7680 GB drive.
  if (nCapacityGB == 7680 && ullGigabytes == 7681) ullGigabytes = 7680;
  // The whole request is compared, so no product below can wrap.
  if (nCapacityGB < 0 || ullGigabytes > static_cast<uint64_t>(nCapacityGB)) return QPX_STATUS_INVALID_PARAMETER;
  uint64_t ullLast = kIdemaBlocks512PerGB * ullGigabytes + kIdemaBlocks512Base - 1;
  // SATA requests are lowered to the native maximum here. For other types the value stays as
  // computed, and ChangeOverProvisioning refuses it if it exceeds the native maximum.
  if (eType == SATA && ullLast > ullNativeMax) ullLast = ullNativeMax;
  *pullLastLBA = ullLast;
  return QPX_STATUS_SUCCESS;
}

// Converts gigabytes into a namespace size in blocks. With 512-byte blocks 480 GB gives 937703088,
// which is rounded down to 937701376, a multiple of 4096. *pullBlocks is written on success alone.
QPX_STATUS NvmeOverProvisioningBlocks(uint64_t ullGigabytes, int nCapacityGB, uint16_t usBlockSize,
                                      uint64_t ullTotalCapacity, uint64_t* pullBlocks) {
  // A request one gigabyte above the nominal size counts as the nominal size, so 7681 on a 7680 GB
  // drive becomes 7680. A negative capacity is excluded first, because the cast would turn it into
  // a huge number.
  if (nCapacityGB >= 0 && ullGigabytes == static_cast<uint64_t>(nCapacityGB) + 1) ullGigabytes = nCapacityGB;
  uint64_t ullBlocks = ullGigabytes;
  if (usBlockSize == 512 || usBlockSize == 4096) {
    // The first test keeps the product in the second from wrapping, so their order matters. The
    // second compares bytes: 480 GB needs 1000194048 * 480 + 10838016 = 480103981056 bytes of
    // total capacity.
    if (ullGigabytes > (UINT64_MAX - kIdemaBytesBase) / kIdemaBytesPerGB ||
        kIdemaBytesPerGB * ullGigabytes + kIdemaBytesBase > ullTotalCapacity) {
      return QPX_STATUS_INVALID_PARAMETER;
    }
    // The rounding that follows goes down, so the result still fits the capacity tested above.
    ullBlocks = usBlockSize == 512 ? kIdemaBlocks512PerGB * ullGigabytes + kIdemaBlocks512Base
                                   : kIdemaBlocks4KPerGB * ullGigabytes + kIdemaBlocks4KBase;
  }
  *pullBlocks = ullBlocks & ~kNamespaceBlockUnitMask;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS ManageOverProvisioning(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const QPX_STATUS eChecked = CheckOverProvisioningDrive(pDrive);
  // The check has already printed its refusal.
  if (eChecked != QPX_STATUS_SUCCESS) return eChecked;
  if (pDrive->eDriveType == NVME) return ManageNvmeOverProvisioning(pRecord, pDrive);
  if (pRecord->eManageSubFlag == SSD_CHANGE_OP_GB) {
    int nCapacity = 0;
    GetDriveCapacityUsingMPN(pDrive, &nCapacity);
    uint64_t ullLast = 0;
    const QPX_STATUS eStatus = OverProvisioningLastLBA(pDrive->eDriveType, pRecord->ullMaxAddress, nCapacity,
                                                       pDrive->SataDriveInfo.ullNativeMaxAddress, &ullLast);
    if (eStatus != QPX_STATUS_SUCCESS) return Report(eStatus, kCapacityTooLarge);
    // From here the field holds a last LBA, the unit ChangeOverProvisioning takes; without
    // SSD_CHANGE_OP_GB it came in as one.
    pRecord->ullMaxAddress = ullLast;
  }
  return ChangeOverProvisioning(pRecord->ullMaxAddress);
}

// Sets the last addressable LBA of a SATA or SAS drive. The range, mount and mode checks and the
// prompt come before QPXSetAccessibleMaxAddress, because the change erases the drive. The status
// returned is the one reported, or the abort status if the user declines.
QPX_STATUS ChangeOverProvisioning(unsigned long long ullMaxAddress) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const bool bSas = pDrive->eDriveType == SAS;
  const uint64_t ullNative =
      bSas ? pDrive->SASDriveInfo.ullNativeMaxAddress : pDrive->SataDriveInfo.ullNativeMaxAddress;
  // A native maximum of 0 gives nothing to compare the request with, so it is treated as no
  // support.
  if (ullNative == 0) return Report(QPX_STATUS_COMMAND_NOT_SUPPORTED, "Over provisioning is not supported for this drive.\n");
  if (ullMaxAddress > ullNative) {
    char strText[128];
    snprintf(strText, sizeof(strText), "Invalid max LBA entered. Value is larger than the native max of %llu",
             static_cast<unsigned long long>(ullNative));
    return Report(QPX_STATUS_INVALID_PARAMETER, strText);
  }
  const AVAGO_RAID_INFO& raid = pDrive->sAvagoRaidInfo;
  QPX_STATUS eMounted = QPX_STATUS_SUCCESS;
  // A drive in security lock skips the mount check. The -1 stands where the NVMe path passes a
  // namespace ID.
  if (pDrive->eDriveStatus != DRIVE_STATUS_IN_SECURITY_LOCK) {
    eMounted = CheckIsDriveMounted(pDrive, -1);
    if (eMounted != QPX_STATUS_SUCCESS) {
      if (raid.bIsMegaRAID) {
        char strText[128];
        // The precision limits the copy to 16 characters, so the device name needs no terminator
        // within that length.
        snprintf(strText, sizeof(strText),
                 "Drive is part of a logical device whose Device is %.16s, please unmount the RAID volume\n",
                 raid.strLDOSDev);
        DisplayResultCommon(strText, gbIsSuppressSet, gfp);
      }
      LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is in mounted state!\n", pDrive->strDriveId);
      return Report(eMounted, kChangeFailed);
    }
  }
  // With output suppressed this whole block is skipped: the AHCI check, the warnings and the
  // prompt. The command then follows directly on the mount check.
  if (!gbIsSuppressSet) {
    bool bAhci = false;
    // Two separate results: the status says whether the mode could be read, bAhci says what it is.
    const int nStatus = CheckForAhciMode(pDrive, bAhci);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "CheckForAHCIMode failed with status=%d for drive=%s\n", nStatus,
                 pDrive->strDriveId);
      return Report(static_cast<QPX_STATUS>(nStatus), "Sanitize failed and over provisioning was not performed.");
    }
    if (!bAhci) {
      char strText[512];
      snprintf(strText, sizeof(strText),
               "\nCannot perform OP on %s because the system is in IDE mode.\nThe system must be in AHCI mode to "
               "perform OP.\n",
               pDrive->strDriveId);
      return Report(QPX_STATUS_COMMAND_NOT_SUPPORTED, strText);
    }
    DisplayResultCommon(
        "WARNING: Setting the Max Addressable LBA will erase all data on the drive. Backup all required data "
        "before performing this operation.\n",
        gbIsSuppressSet, gfp);
    const RAID_CONTROLLER eRaid = bSas ? pDrive->SASDriveInfo.eRAIDController : pDrive->SataDriveInfo.eRAIDController;
    // The MegaRAID record says whether the drive is in an array, so this warning is definite. For
    // ADAPTEC no such membership flag is consulted, hence the "may be" in the other text.
    if (raid.bIsMegaRAID && raid.bIsInArray) {
      DisplayResultCommon("\nWARNING: This drive is part of a logical device, performing this operation may result "
                          "in corruption of the logical device!\n",
                          gbIsSuppressSet, gfp);
    } else if (!raid.bIsMegaRAID && eRaid == ADAPTEC) {
      DisplayResultCommon("\nWARNING: This drive may be a part of a logical device, performing this operation may "
                          "result in corruption of the logical device!\n",
                          gbIsSuppressSet, gfp);
    }
    if (AreYouSurePrompt() != 0) return ReportDeclined();
  }
  const QPX_STATUS eStatus =
      RunWithProgressDots([&] { return QPXSetAccessibleMaxAddress(pDrive, ullMaxAddress); });
  // Ends the line of progress dots before a result is printed.
  DisplayResultCommon("\n", gbIsSuppressSet, gfp);
  if (eStatus != QPX_STATUS_SUCCESS) return Report(eStatus, kChangeFailed);
  // eStatus is success from here on; the drive type just selects the closing text.
  if (bSas) {
    DisplayResultCommon("WARNING: Format unit operation will leave the drive with 512byte sector size. If want to "
                        "change to a different LBA size then need to run format unit operation.\n",
                        gbIsSuppressSet, gfp);
    return Report(eStatus, "Successfully completed format unit and changed the over provision on the drive. "
                           "\nPlease power cycle the system for setting to take full effect.");
  }
  if (pDrive->eDriveType == SATA) {
    return Report(eStatus, "Successfully erased and changed the over provision on the drive. Please \npower cycle "
                           "the system for setting to take full effect.");
  }
  return Report(eStatus, "Successfully changed the over provision on the drive. Please power cycle \nthe system "
                         "for setting to take full effect.");
}

// Replaces the drive's namespaces with one of ullNamespaceSize blocks. The steps depend on each
// other: read the old format, detach, delete, create, attach. A failure after the deletion is
// reported but the deletion is not undone, so the drive can be left without an attached namespace.
QPX_STATUS NVMEChangeOverProvision(PDRIVE_INFO pDrive, unsigned long long ullNamespaceSize, unsigned char ucDPS,
                                   unsigned char ucNMIC) {
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  std::vector<unsigned char> identify(sizeof(NVME_IDD_NS_DATA), 0);
  int nStatus = NVMEIdentifyNamespace(pDrive, nvme.aNamespaces[0].ucNamespaceID, identify.data());
  if (nStatus != QPX_STATUS_SUCCESS) {
    return Report(static_cast<QPX_STATUS>(nStatus), "\nCould not retrieve current namespace status.\n");
  }
  // Read before the deletion, since the value belongs to the namespace about to go. The block
  // count was computed for this format, so another index would change the size in bytes.
  const unsigned char ucFormat =
      reinterpret_cast<const NVME_IDD_NS_DATA*>(identify.data())->ucFLBAS & NVME_FLBAS_FORMAT_INDEX_MASK;
  if (nvme.ucNumNamespaces != 0) {
    for (uint32_t id = 1; id <= nvme.ucNumNamespaces; ++id) NVMENamespaceAttach(pDrive, id, false);
    // FFFFFFFFh is the NVMe broadcast ID and selects all namespaces for deletion.
    nStatus = NVMEDeleteNamespace(pDrive, 0xFFFFFFFFu);
    if (nStatus != QPX_STATUS_SUCCESS) return Report(static_cast<QPX_STATUS>(nStatus), "\nCould not delete namespace!\n");
  }
  // Filled in by the create command, as the controller chooses the ID; the attach below needs it.
  uint32_t uiNewId = 0;
  nStatus = NVMECreateNamespace(pDrive, 0, ullNamespaceSize, ucFormat, ucDPS, ucNMIC, &uiNewId, false);
  if (nStatus != QPX_STATUS_SUCCESS) return Report(static_cast<QPX_STATUS>(nStatus), "\nCould not create namespace!\n");
  // A newly created namespace is not attached to a controller, so the host could not use it
  // without this step.
  nStatus = NVMENamespaceAttach(pDrive, uiNewId, true);
  return ReportManageResult(static_cast<QPX_STATUS>(nStatus), "Overprovisioning change successful!",
                            "\nCould not attach namespace to controller!\n");
}
