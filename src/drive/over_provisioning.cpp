/*
 * Changes how many blocks a SATA or SAS drive offers, in most cases after erasing it.
 * QPXSetAccessibleMaxAddress turns away unsuitable drives and requests, then hands over to
 * ChangeSata or ChangeSas. The SATA path rounds the request, checks it, erases and only then sets
 * the new maximum, which SetMaxAddress checks once more. The SAS path erases, sets a block count
 * and formats. The steps share the drive record, whose native maximum is the upper bound on both
 * paths, so the order of refresh, check and change matters.
 */
#include "drive/over_provisioning.h"

#include <cstdio>

#include "base/log.h"
#include "base/printer.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_max_address.h"
#include "cmdset/scsi_max_address.h"
#include "config/qpx_config.h"
#include "drive/capacity_part_number.h"
#include "drive/drive_enumeration.h"
#include "drive/drive_info_sata.h"
#include "drive/mount_check.h"
#include "drive/qpx_api.h"
#include "drive/sata_erase.h"
#include "platform/platform.h"
#include "transport/device_handle.h"

namespace {

constexpr int kWordCommandSets = 82;
constexpr unsigned short kBitHpa = 0x0400;    // bit 10
constexpr int kWordCommandSets3 = 119;
constexpr unsigned short kBitAmax = 0x0100;   // bit 8
constexpr unsigned int kG620MRaidWaitMs = 60 * 1000;

// Picks the rounding unit for OverProvisioningMaxLBA. Two family tests are ranges over the
// enumeration, so a model inserted between the ECO and MAX values joins that family. The capacity
// must match exactly: 3840 counts in sixteens, 1920 in eights.
bool CountsInSixteens(DRIVE_MODEL eModel, int nCapacityGB) {
  const bool bFamily = (eModel >= S6K20ECO && eModel <= S6K20MAX) || (eModel >= S6N30ECO && eModel <= S6N30MAX) ||
                       eModel == S6N31 || eModel == S6N32;
  return bFamily && (nCapacityGB == 3840 || nCapacityGB == 7680);
}

// The rounding uses the model held in the record before GetDriveInfoClient refreshes it. A refusal
// up to and including CheckMaxAddressTarget leaves the data in place; a failure after the erase
// does not.
QPX_STATUS ChangeSata(PDRIVE_INFO pDrive, int nCapacityGB, unsigned long long ullMaxAddress) {
  const unsigned long long ullNewMax = OverProvisioningMaxLBA(pDrive->eModel, nCapacityGB, ullMaxAddress);
  if (ullNewMax == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid LBA value %llu for drive %s\n", ullMaxAddress, pDrive->strDriveId);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  QPX_STATUS eStatus = GetDriveInfoClient(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eModel == UNSUPPORTED_MODEL) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if (pDrive->eDriveStatus != DRIVE_STATUS_IN_SECURITY_LOCK &&
      (eStatus = RefuseWhenMounted(pDrive)) != QPX_STATUS_SUCCESS)
    return eStatus;
  // A request that cannot succeed must not erase the drive first.
  bool bUseAMAX = false;
  if ((eStatus = CheckMaxAddressTarget(pDrive, nullptr, ullNewMax, &bUseAMAX)) != QPX_STATUS_SUCCESS) return eStatus;
  const bool bMegaRAID = pDrive->sAvagoRaidInfo.bIsMegaRAID;
  if (pDrive->SataDriveInfo.bSanitizeSupport) {
    // Behind MegaRAID the sanitize is skipped and the change goes ahead without it.
    if (!bMegaRAID && (eStatus = SanitizeBlockErase(pDrive)) != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR,
                 "QPXSanitizeBlockErase failed with status=%d for drive=%s and overprovisioning not performed\n",
                 eStatus, pDrive->strDriveId);
      return eStatus;
    }
  } else {
    char strPassword[sizeof qpxconfig::kOverProvisioningErasePassword];
    snprintf(strPassword, sizeof strPassword, "%s", qpxconfig::kOverProvisioningErasePassword);
    if ((eStatus = SecureEraseClientDrive(pDrive, strPassword)) != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR,
                 "QPXSecureErase failed with status=%d for drive=%s and overprovisioning not performed\n", eStatus,
                 pDrive->strDriveId);
      return eStatus;
    }
  }
  if (bMegaRAID && pDrive->eModel == G620M) PlatformSleepMs(kG620MRaidWaitMs);
  // The check in SetMaxAddress relies on the record, so the record is refreshed once the erase and
  // the wait are over.
  GetDriveInfoClient(pDrive);
  return SetMaxAddress(pDrive, ullNewMax);
}

// Erase, capacity, format, in that order: a failed erase returns with the capacity unchanged,
// whereas a failed format returns an error with the new capacity already set. A last LBA of 999
// becomes 1000 blocks, and that count is what is compared, set and shown to the user.
QPX_STATUS ChangeSas(PDRIVE_INFO pDrive, unsigned long long ullMaxAddress) {
  QPX_STATUS eStatus = RefuseWhenMounted(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // ullMaxAddress is the last LBA: the drive keeps one block more.
  const unsigned long long ullBlocks = ullMaxAddress + 1;
  const unsigned long long ullNative = pDrive->SASDriveInfo.ullNativeMaxAddress;
  if (ullBlocks > ullNative) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Target max address (%llu) is larger than native max (%llu) for %s\n",
               ullBlocks, ullNative, pDrive->strDriveId);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Drives behind an Adaptec or MegaRAID controller skip the sanitize; eStatus then keeps the
  // success of the mount test.
  if (pDrive->SASDriveInfo.eRAIDController != ADAPTEC && !pDrive->sAvagoRaidInfo.bIsMegaRAID &&
      (eStatus = QPXSanitizeBlockErase(pDrive)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "QPXSanitizeBlockErase failed with status=%d for drive=%s and overprovisioning not performed\n",
               eStatus, pDrive->strDriveId);
    return eStatus;
  }
  if ((eStatus = static_cast<QPX_STATUS>(SetNewMaxAddressSAS(pDrive, ullBlocks))) != QPX_STATUS_SUCCESS)
    return eStatus;
  FORMAT_UNIT_REQUEST request = {};
  request.uiBlockSize = 512;
  if ((eStatus = QPXFormatUnit(pDrive, &request)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "FormatUnit failed with status=%d for drive=%s and overprovisioning not performed\n", eStatus,
               pDrive->strDriveId);
    // The new capacity is set already: the user must know that the drive
    // changed and is not formatted for it.
    char strLine[512];
    snprintf(strLine, sizeof strLine,
             "\nThe capacity of drive %s was changed to %llu blocks, but the format unit that follows failed.\n"
             "Run the format unit again to complete the over provisioning.\n",
             pDrive->strDriveId, ullBlocks);
    DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
    return eStatus;
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

// Integer division drops the remainder of the block count. A request of 1000 is 1001 blocks: in
// eights 125 x 8 = 1000, giving LBA 999; in sixteens 62 x 16 = 992, giving 991. A request of 6 is
// 7 blocks and gives 0, and so does the largest 64-bit value, whose count wraps to 0. ChangeSata
// takes 0 as a refusal.
unsigned long long OverProvisioningMaxLBA(DRIVE_MODEL eModel, int nCapacityGB, unsigned long long ullMaxAddress) {
  const unsigned long long ullUnit = CountsInSixteens(eModel, nCapacityGB) ? 16 : 8;
  const unsigned long long ullCount = (ullMaxAddress + 1) / ullUnit * ullUnit;
  return ullCount == 0 ? 0 : ullCount - 1;
}

QPX_STATUS CheckMaxAddressTarget(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned long long ullMaxAddress,
                                 bool* pbUseAMAX) {
  const bool bUseAMAX = (StoredIdentifyWord(pDrive, kWordCommandSets3) & kBitAmax) && pDrive->eModel != H820IT;
  *pbUseAMAX = bUseAMAX;
  if (!bUseAMAX && !(StoredIdentifyWord(pDrive, kWordCommandSets) & kBitHpa)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s does not support AMAX or HPA feature set, cannot get/set max LBA!",
               pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // Only the Host Protected Area path asks the drive for its native maximum; with Accessible Max
  // Address the comparison below uses the value already in the record.
  if (!bUseAMAX) {
    const int nStatus = AtaGetNativeMaxAddress(pDrive, pDriveHandle, false);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get native max address for %s\n", pDrive->strDriveId);
      return static_cast<QPX_STATUS>(nStatus);
    }
    // A native maximum of 0 is replaced by one derived from the part number. When that fails too
    // it stays 0, and the comparison below refuses any request above 0.
    if (pDrive->SataDriveInfo.ullNativeMaxAddress == 0) {
      int nCapacityGB = 0;
      const QPX_STATUS eStatus = GetDriveCapacityUsingMPN(pDrive, &nCapacityGB);
      if (eStatus != QPX_STATUS_SUCCESS || nCapacityGB <= 0) {
        LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get drive capacity using MPN, status = %d", eStatus);
      } else {
        pDrive->SataDriveInfo.ullNativeMaxAddress = IdemaSectorCount(nCapacityGB) - 1;
      }
    }
  }
  const unsigned long long ullNative = pDrive->SataDriveInfo.ullNativeMaxAddress;
  if (ullMaxAddress > ullNative) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Target max address (%llu) is larger than native max (%llu) for %s\n",
               ullMaxAddress, ullNative, pDrive->strDriveId);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS SetMaxAddress(PDRIVE_INFO pDrive, unsigned long long ullMaxAddress) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  DRIVE_HANDLE_GUARD handle;
  // A MegaRAID drive is not opened here, so both calls below get the handle as the guard starts
  // it.
  if (!pDrive->sAvagoRaidInfo.bIsMegaRAID) {
    const int nOpen = OpenDrive(pDrive, &handle.pHandle, true);
    if (nOpen != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to open handle to drive %s\n", pDrive->strDriveId);
      return static_cast<QPX_STATUS>(nOpen);
    }
  }
  bool bUseAMAX = false;
  // This repeats the check ChangeSata made before the erase, now with the opened handle, and
  // yields the method for the set. On the Host Protected Area path it also reads the native
  // maximum, which ATA requires immediately before SET MAX ADDRESS EXT, so put no other drive
  // command between these two calls.
  const QPX_STATUS eCheck = CheckMaxAddressTarget(pDrive, handle.pHandle, ullMaxAddress, &bUseAMAX);
  if (eCheck != QPX_STATUS_SUCCESS) return eCheck;
  const int nStatus = AtaSetAccessibleMaxAddress(pDrive, handle.pHandle, ullMaxAddress, bUseAMAX);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Set Max Address Ext failed for %s\n", pDrive->strDriveId);
  return static_cast<QPX_STATUS>(nStatus);
}

QPX_STATUS QPXSetAccessibleMaxAddress(PDRIVE_INFO pDrive, unsigned long long ullMaxAddress) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  bool bAHCIMode = false;
  QPX_STATUS eStatus = static_cast<QPX_STATUS>(CheckForAhciMode(pDrive, bAHCIMode));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to determine AHCI mode, assuming IDE mode for OP\n");
    return eStatus;
  }
  if (!bAHCIMode) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if ((eStatus = IsDriveValid(pDrive, true)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s is not a valid drive!", pDrive->strDriveId);
    return eStatus;
  }
  if (pDrive->eDriveType == NVME) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s is an NVMe drive, OP is not supported for NVMe", pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // This relies on the order of the enumeration: every state above TCG_STATUS_DISABLED is refused.
  if (pDrive->eTCGStatus > TCG_STATUS_DISABLED) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s has TCG enabled, Unable to perform OP!\n", pDrive->strDriveId);
    return QPX_STATUS_OP_FAIL_TCG_ENABLED;
  }
  if (ullMaxAddress == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid LBA value %llu for drive %s\n", ullMaxAddress, pDrive->strDriveId);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The capacity only serves the SATA rounding, but it is read before the types part, so a SAS
  // drive whose part number gives no capacity is refused as well.
  int nCapacityGB = 0;
  if ((eStatus = GetDriveCapacityUsingMPN(pDrive, &nCapacityGB)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get drive capacity from MPN, status = %d!\n", eStatus);
    return eStatus;
  }
  if (pDrive->eDriveType == SATA) return ChangeSata(pDrive, nCapacityGB, ullMaxAddress);
  if (pDrive->eDriveType == SAS) return ChangeSas(pDrive, ullMaxAddress);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}
