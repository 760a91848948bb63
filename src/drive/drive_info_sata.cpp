#include "drive/drive_info_sata.h"

#include <cstring>

#include "base/log.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_max_address.h"
#include "cmdset/ata_sanitize.h"
#include "record/ata_layouts.h"
#include "cmdset/ata_smart_trip.h"
#include "cmdset/tcg_discovery.h"
#include "drive/boot_drive_check.h"
#include "drive/capacity_part_number.h"
#include "drive/drive_status.h"
#include "drive/host_facts.h"
#include "drive/model_detection_sata_sas.h"
#include "drive/sata_protected_status.h"
#include "drive/sata_smart_attributes.h"
#include "transport/device_handle.h"
#include "vu/sata_vu_unlock.h"

namespace {

// IDENTIFY DEVICE words and bits read here.
constexpr int kWordCommandSets = 82;          // bit 0 SMART, bit 10 Host Protected Area supported
constexpr int kBitSmartSupported = 0;
constexpr int kBitHpaSupported = 10;
constexpr int kWordCommandSets3 = 119;        // bit 8: Accessible Max Address Configuration supported
constexpr int kBitAmaxSupported = 8;
constexpr int kWordSecurityStatus = 128;      // bit 2: security locked, bit 3: security frozen
constexpr int kBitSecurityLocked = 2;
constexpr int kBitSecurityFrozen = 3;

// One bit of a stored identify word.
bool IdentifyBit(const DRIVE_INFO* pDrive, int nWord, int nBit) {
  return (StoredIdentifyWord(pDrive, nWord) >> nBit) & 1;
}

// IDENTIFY DEVICE into the record, the identity decoded from it and the
// model refined.
QPX_STATUS ReadIdentity(PDRIVE_INFO pDrive) {
  QPX_STATUS eStatus = ReadIdentifyIntoRecord(__func__, pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = GetDriveInfoFromIdentify(pDrive);
  if (eStatus == QPX_STATUS_DRIVE_IS_BUSY) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is busy!\n", pDrive->strDriveId);
    pDrive->eDriveStatus = DRIVE_STATUS_IS_BUSY;
    return eStatus;
  }
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get details from identify\n");
    return eStatus;
  }
  eStatus = GetActualSMIDriveModel(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    // The refinement reads SMART READ DATA; without it the drive keeps the
    // model its identify data gave.
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to GetActualSMIDriveModel, status = %d\n", eStatus);
  }
  return QPX_STATUS_SUCCESS;
}

// The TCG discovery of a drive with a security subsystem that is not
// security-locked; its failure makes a MegaRAID member
// TCG_STATUS_NOT_SUPPORTED and ends the fill of any other drive.
QPX_STATUS ReadTcgState(PDRIVE_INFO pDrive) {
  if (pDrive->eTCGStatus < TCG_STATUS_DISABLED || IdentifyBit(pDrive, kWordSecurityStatus, kBitSecurityLocked)) {
    return QPX_STATUS_SUCCESS;
  }
  const QPX_STATUS eStatus = GetTCGDetails(pDrive);
  if (eStatus == QPX_STATUS_SUCCESS) return eStatus;
  LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get discovery details from %s, unable to check locked status!\n",
             pDrive->strDriveId);
  if (!pDrive->sAvagoRaidInfo.bIsMegaRAID) return eStatus;
  pDrive->eTCGStatus = TCG_STATUS_NOT_SUPPORTED;
  return QPX_STATUS_SUCCESS;
}

// Step 10 of the fill: a drive of a known model with sanitize support, no
// TCG security, no RAID controller, not security-locked and in AHCI mode is
// asked for a running sanitize. A sanitize in progress marks the drive busy.
QPX_STATUS CheckSanitizeInProgress(PDRIVE_INFO pDrive, bool bAhciMode) {
  const SATA_DRIVE_INFO& sata = pDrive->SataDriveInfo;
  if (pDrive->eModel == UNSUPPORTED_MODEL || !sata.bSanitizeSupport || pDrive->eTCGStatus != TCG_STATUS_NOT_SUPPORTED ||
      sata.eRAIDController != NONE || pDrive->sAvagoRaidInfo.bIsMegaRAID ||
      IdentifyBit(pDrive, kWordSecurityStatus, kBitSecurityLocked) || !bAhciMode) {
    return QPX_STATUS_SUCCESS;
  }
  SANITIZEPROGRESS progress;
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(AtaSanitizeStatus(pDrive, nullptr, &progress));
  if (eStatus != QPX_STATUS_SUCCESS && eStatus != QPX_STATUS_COMMAND_NOT_SUPPORTED) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get sanitize progress!\n");
    return eStatus;
  }
  if (eStatus == QPX_STATUS_SUCCESS && progress.nSanitizeInProgress) {
    LogMessage(__func__, LOGLEVEL_INFO, "Sanitize operation is in progress on drive %s\n", pDrive->strDriveId);
    pDrive->eDriveStatus = DRIVE_STATUS_IS_BUSY;
  }
  return eStatus;
}

// The driver facts, then the sanitize check; *peSanitize keeps the status of
// the sanitize check (0 or 18) for the end of the fill.
QPX_STATUS ReadHostFacts(PDRIVE_INFO pDrive, QPX_STATUS* peSanitize) {
  bool bAhciMode = false;
  QPX_STATUS eStatus = static_cast<QPX_STATUS>(CheckForAhciMode(pDrive, bAhciMode));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to determine AHCI mode!\n");
    return eStatus;
  }
  eStatus = static_cast<QPX_STATUS>(GetDriverInfo(pDrive));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get driver info\n");
    return eStatus;
  }
  *peSanitize = CheckSanitizeInProgress(pDrive, bAhciMode);
  return *peSanitize == QPX_STATUS_COMMAND_NOT_SUPPORTED ? QPX_STATUS_SUCCESS : *peSanitize;
}

// The vendor-unique command set is locked before the SMART reads for a drive
// of a known model that is not TCG-locked, except the models RK130, RK280,
// RK350, JV620, RK590, RK591 and JV621 to DASK1; a failure is only logged.
void LockVendorUniqueCommands(PDRIVE_INFO pDrive) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  if (eModel == UNSUPPORTED_MODEL || pDrive->eTCGStatus == TCG_STATUS_LOCKED) return;
  if (eModel == RK130 || eModel == RK280 || eModel == RK350 || eModel == JV620 || eModel == RK590 ||
      eModel == RK591 || (eModel >= JV621 && eModel <= DASK1)) {
    return;
  }
  if (VULockCommand(pDrive) != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to issue lock command.\n");
}

// The write-protect state is read for every model but JV470, RK130, S3R60 to
// S6K20MAX, S6N30ECO to S6N30MAX, S6N31 to JV880 and JV621.
bool ReadsProtectedStatus(DRIVE_MODEL eModel) {
  return !(eModel == JV470 || eModel == RK130 || (eModel >= S3R60 && eModel <= S6K20MAX) ||
           (eModel >= S6N30ECO && eModel <= S6N30MAX) || (eModel >= S6N31 && eModel <= JV880) || eModel == JV621);
}

// The SMART attributes and thresholds. SMART is enabled for the reads when
// it is off and disabled again afterwards, whatever the reads gave; a failed
// read ends the fill, so that a drive whose health cannot be read is never
// reported in good health.
QPX_STATUS ReadSmartData(PDRIVE_INFO pDrive) {
  bool bEnabledHere = false;
  if (!pDrive->SataDriveInfo.bSMARTEnabled) {
    const QPX_STATUS eEnable = static_cast<QPX_STATUS>(ManageSmartValue(pDrive, true));
    if (eEnable != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to enable SMART on drive %s\n", pDrive->strDriveId);
      return eEnable;
    }
    bEnabledHere = true;
  }
  LockVendorUniqueCommands(pDrive);
  QPX_STATUS eStatus = static_cast<QPX_STATUS>(GetSATA_SMART_ATTRIBUTEs(pDrive));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get smart attributes\n");
  } else if (pDrive->eModel != RK280) {
    eStatus = GetSMARTThresholds(pDrive);
    if (eStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get smart thresholds\n");
  }
  if (bEnabledHere && ManageSmartValue(pDrive, false) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to disable SMART on drive %s\n", pDrive->strDriveId);
  }
  return eStatus;
}

void CheckSmartTrips(PDRIVE_INFO pDrive) {
  int nTrips = 0;
  if (CheckForSmartTrip(pDrive, nullptr, &nTrips)) {
    LogMessage(__func__, LOGLEVEL_WARNING, "Drive %s has %d SMART trips!", pDrive->strDriveId, nTrips);
    pDrive->eDriveStatus = DRIVE_STATUS_EXCEED_SMART_THRESHOLD;
  }
}

// The native maximum address: from the capacity of the part number, else
// from the drive's Accessible Max Address or Host Protected Area feature.
QPX_STATUS SetNativeMaxAddress(PDRIVE_INFO pDrive) {
  pDrive->SataDriveInfo.ullNativeMaxAddress = 0;
  int nGigabytes = 0;
  const QPX_STATUS eStatus = GetDriveCapacityUsingMPN(pDrive, &nGigabytes);
  if (eStatus == QPX_STATUS_SUCCESS && nGigabytes > 0) {
    pDrive->SataDriveInfo.ullNativeMaxAddress = IdemaSectorCount(nGigabytes) - 1;  // highest LBA
    return QPX_STATUS_SUCCESS;
  }
  LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get drive capacity using MPN, status = %d", eStatus);
  const bool bAmax = IdentifyBit(pDrive, kWordCommandSets3, kBitAmaxSupported);
  if (bAmax || IdentifyBit(pDrive, kWordCommandSets, kBitHpaSupported)) {
    if (AtaGetNativeMaxAddress(pDrive, nullptr, bAmax) != QPX_STATUS_SUCCESS)
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get native max address for %s\n", pDrive->strDriveId);
    return QPX_STATUS_SUCCESS;
  }
  LogMessage(__func__, LOGLEVEL_ERROR, "%s does not support AMAX or HPA feature set, cannot get/set max LBA!",
             pDrive->strDriveId);
  return eStatus;
}

// The steps of the fill, in order.
QPX_STATUS FillRecord(PDRIVE_INFO pDrive) {
  pDrive->bIsBootDevice = CheckBootDrive(pDrive, 0);
  if (pDrive->SataDriveInfo.bUSBSATADevice && pDrive->eModel == UNSUPPORTED_MODEL) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s is an unsupported USB device so returning not supported",
               pDrive->strDriveId);
    return QPX_STATUS_DRIVE_NOT_VALID;
  }
  QPX_STATUS eStatus = ReadIdentity(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if ((eStatus = ReadTcgState(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  pDrive->SataDriveInfo.bSecurityFrozenEnabled = IdentifyBit(pDrive, kWordSecurityStatus, kBitSecurityFrozen);
  QPX_STATUS eSanitize = QPX_STATUS_SUCCESS;
  if ((eStatus = ReadHostFacts(pDrive, &eSanitize)) != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eDriveStatus == DRIVE_STATUS_IS_BUSY) return QPX_STATUS_SUCCESS;
  if (!IdentifyBit(pDrive, kWordCommandSets, kBitSmartSupported)) return eSanitize;
  if ((eStatus = ReadSmartData(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eModel == UNSUPPORTED_MODEL) return QPX_STATUS_SUCCESS;
  CheckSmartTrips(pDrive);
  // The maker's write-protect state; a failure is logged and the fill goes on.
  if (ReadsProtectedStatus(pDrive->eModel)) CheckProtectedStatus(pDrive);
  DetermineDriveStatusSATA(pDrive);
  return SetNativeMaxAddress(pDrive);
}

}  // namespace

QPX_STATUS GetDriveInfoClient(PDRIVE_INFO pDrive) {
  if (!pDrive || pDrive->eDriveType != SATA) return QPX_STATUS_INVALID_PARAMETER;
  // The status is decided afresh from what the drive reports now.
  pDrive->eDriveStatus = DRIVE_STATUS_IN_GOOD_HEALTH;
  const QPX_STATUS eStatus = FillRecord(pDrive);
  if (eStatus == QPX_STATUS_DRIVE_IS_BUSY) pDrive->eDriveStatus = DRIVE_STATUS_IS_BUSY;
  return eStatus;
}

QPX_STATUS GetSMARTThresholds(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  ATA_SMART_THRESHOLDS sThresholds;
  const QPX_STATUS eStatus =
      static_cast<QPX_STATUS>(AtaSMARTReadThresholds(pDrive, reinterpret_cast<unsigned char*>(&sThresholds)));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SMART Read Thresholds failed, drive %s, Error - %d", pDrive->strDriveId,
               eStatus);
    return eStatus;
  }
  static_assert(sizeof(pDrive->SataDriveInfo.aSmartThresholds) == sizeof(sThresholds.aThresholds),
                "the record holds every entry of the sector");
  memcpy(pDrive->SataDriveInfo.aSmartThresholds, sThresholds.aThresholds, sizeof(sThresholds.aThresholds));
  return QPX_STATUS_SUCCESS;
}
