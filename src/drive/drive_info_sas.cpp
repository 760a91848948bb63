/*
 * Fills the record of a SAS drive in place, step by step: identity, capacity and driver facts
 * first, then, for supported models, the native maximum address, the TCG state and the health
 * values. The first step that fails ends the fill with its status, and what earlier steps stored
 * stays in the record. Health values come from a table of log-page readers or, for DASK2, from one
 * health record that is mapped onto the same sSmart fields.
 */
#include "drive/drive_info_sas.h"

#include <cstring>

#include "base/log.h"
#include "cmdset/tcg_discovery.h"
#include "cmdset/nvme_drive_checks.h"
#include "cmdset/scsi_commands.h"
#include "record/scsi_layouts.h"
#include "drive/boot_drive_check.h"
#include "drive/host_facts.h"
#include "drive/model_detection_sata_sas.h"
#include "drive/sas_drive_operations.h"
#include "drive/sas_log_pages.h"
#include "platform/platform.h"
#include "transport/raid_library.h"

namespace {

constexpr unsigned int kCapacityRetryDelayMs = 1000;

// One health reading: the reader, its log text and whether its failure stops the readings after
// it.
struct SmartPageStep {
  QPX_STATUS (*pfnRead)(PDRIVE_INFO pDrive, const char* strOutputDir);
  // Passed to LogMessage as the format itself, so a new entry needs exactly these two %s, in this
  // order.
  const char* strFailureText;  // "%s (%s)": device name and serial number
  bool bFailureEndsRead;
};

// Read from top to bottom, so the order decides what a failure costs: if the third entry fails,
// link speed and power-on hours are not read, while the first two results stay.
const SmartPageStep kSmartPageSteps[] = {
    {GetDriveTemperature, "Failed to get temperature page for %s (%s)\n", true},
    {GetStartStopCyclesCount, "Failed to get start stop cycle count page for %s (%s)\n", false},
    {GetPercentLifeUsed, "Failed to get SSD media page for %s (%s)\n", true},
    {GetNegotiatedLinkSpeed, "Failed to get negoitated link speed for %s (%s)\n", true},
    {GetPowerOnHours, "Failed to get power on hours for %s (%s)\n", true},
};

}  // namespace

QPX_STATUS GetDriveInfoSAS(PDRIVE_INFO pDrive) {
  if (!pDrive || pDrive->eDriveType != SAS) return QPX_STATUS_INVALID_PARAMETER;
  // Set before the first command that can end the fill, so the boot flag is stored even when
  // INQUIRY fails.
  pDrive->bIsBootDevice = CheckBootDrive(pDrive, 0);
  QPX_STATUS eStatus = GetDriveInfoFromInquiry(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get Inquiry data for drive %s. Status = %d", pDrive->strDriveId,
               eStatus);
    return eStatus;
  }
  pDrive->eDriveStatus = DRIVE_STATUS_IN_GOOD_HEALTH;
  if ((eStatus = GetCapacity(pDrive)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get drive capacity from read capacity 16 command!");
    return eStatus;
  }
  if ((eStatus = GetDriverInfo(pDrive)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get driver info\n");
    return eStatus;
  }
  // This early end is a success, so a caller has to look at eModel before using the health values,
  // which this call has not filled.
  if (pDrive->eModel == UNSUPPORTED_MODEL || pDrive->eModel == UNKNOWN_QUVERA_MODEL) return QPX_STATUS_SUCCESS;
  if (pDrive->eModel != DASK2 && (eStatus = static_cast<QPX_STATUS>(GetNativeMaxAddressSAS(pDrive))) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get native max address\n");
    return eStatus;
  }
  // The TCG discovery of a drive with eTCGStatus not 0 (a MegaRAID member
  // through the RAID library); its failure ends the fill.
  if (pDrive->eTCGStatus != TCG_STATUS_NOT_SUPPORTED &&
      (eStatus = pDrive->sAvagoRaidInfo.bIsMegaRAID ? GetTCGDetailsStorelib(pDrive) : GetTCGDetails(pDrive)) !=
          QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get discovery details from %s, unable to check locked status!\n",
               pDrive->strDriveId);
    return eStatus;
  }
  // Last step: if it fails, the caller gets an error although identity, capacity and driver facts
  // are already stored.
  eStatus = pDrive->eModel == DASK2 ? GetDASK2SMARTData(pDrive) : GetSASSMARTData(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get device smart details from %s!\n", pDrive->strDriveId);
  }
  return eStatus;
}

QPX_STATUS GetCapacity(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  SAS_DRIVE_INFO& sas = pDrive->SASDriveInfo;
  READ_CAP16_DATA sCapacity16;
  memset(&sCapacity16, 0, sizeof(sCapacity16));
  QPX_STATUS eStatus = static_cast<QPX_STATUS>(
      ReadCapacity16(pDrive, reinterpret_cast<unsigned char*>(&sCapacity16), sizeof(sCapacity16)));
  // Only a not-ready drive is worth the blocking wait; any other failure goes straight to the
  // 10-byte command.
  if (eStatus == QPX_STATUS_DEVICE_NOT_READY) {
    PlatformSleepMs(kCapacityRetryDelayMs);
    // Cleared again so that nothing left by the first attempt can be taken for the second answer.
    memset(&sCapacity16, 0, sizeof(sCapacity16));
    eStatus = static_cast<QPX_STATUS>(
        ReadCapacity16(pDrive, reinterpret_cast<unsigned char*>(&sCapacity16), sizeof(sCapacity16)));
  }
  if (eStatus == QPX_STATUS_SUCCESS) {
    sas.uiBlockSize = static_cast<uint32_t>(ScsiGetBigEndian(sCapacity16.ucBlockLength, 4));
    // The drive reports its highest LBA, counted from 0, hence the + 1: last LBA 999 with 512-byte
    // blocks gives 1000 * 512 = 512000 bytes.
    pDrive->ullTotalCapacity = (ScsiGetBigEndian(sCapacity16.ucLastLBA, 8) + 1) * sas.uiBlockSize;
    return QPX_STATUS_SUCCESS;
  }
  LogMessage(__func__, LOGLEVEL_ERROR, "Read_Capacity_16 command failed for drive %s. Status = %d", pDrive->strDriveId,
             eStatus);
  READ_CAP10_DATA sCapacity10;
  memset(&sCapacity10, 0, sizeof(sCapacity10));
  // From here the status of the 16-byte command is dropped; the caller sees only the result of
  // this one.
  eStatus = static_cast<QPX_STATUS>(
      ReadCapacity10(pDrive, reinterpret_cast<unsigned char*>(&sCapacity10), sizeof(sCapacity10)));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Read_Capacity_10 commands failed for drive %s. Status = %d",
               pDrive->strDriveId, eStatus);
    return eStatus;
  }
  sas.uiBlockSize = static_cast<uint32_t>(ScsiGetBigEndian(sCapacity10.ucBlockLength, 4));
  pDrive->ullTotalCapacity = (ScsiGetBigEndian(sCapacity10.ucLastLBA, 4) + 1) * sas.uiBlockSize;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetSASSMARTData(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  for (const SmartPageStep& step : kSmartPageSteps) {
    const QPX_STATUS eStatus = step.pfnRead(pDrive, nullptr);
    if (eStatus == QPX_STATUS_SUCCESS) continue;
    LogMessage(__func__, LOGLEVEL_ERROR, step.strFailureText, pDrive->strDriveId, pDrive->strSerialNumber);
    // A tolerated failure falls through to the next reader and is not reflected in the returned
    // status.
    if (step.bFailureEndsRead) return eStatus;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetDASK2SMARTData(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Read into a local first, so a failed command leaves the previous sDask2Smart in the record.
  DASK2_SMART_DATA sHealth;
  memset(&sHealth, 0, sizeof(sHealth));
  const QPX_STATUS eStatus =
      static_cast<QPX_STATUS>(GetSMARTDask2(pDrive, reinterpret_cast<unsigned char*>(&sHealth), sizeof(sHealth)));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get SMART for R4 drive %s (%s)\n", pDrive->strDriveId,
               pDrive->strSerialNumber);
    return eStatus;
  }
  SAS_DRIVE_INFO& sas = pDrive->SASDriveInfo;
  sas.sDask2Smart = sHealth;
  sas.sSmart.ucLifetimeUsed = sHealth.ucPercentageUsed;
  sas.sSmart.ucTemperature = static_cast<uint8_t>(GetActualNVMeTemperature(pDrive, sHealth.usTemperature));
  // Keeps the low 32 bits of the counter; the full value remains in sDask2Smart.
  sas.sSmart.uiPowerCycleCount = static_cast<uint32_t>(sHealth.ullPowerCycles.ullLower);
  return QPX_STATUS_SUCCESS;
}
