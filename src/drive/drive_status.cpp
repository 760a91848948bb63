#include "drive/drive_status.h"

#include "record/nvme_layouts.h"

namespace {

// IDENTIFY DEVICE word 128 bit 2: the security feature set is locked.
constexpr int kWordSecurityStatus = 128;
constexpr unsigned short kSecurityLocked = 0x0004;

// Normalized values of the life-left attribute below which the drive nears
// (1-9) or has met (0) its rated endurance.
constexpr unsigned char kNearEnduranceLimit = 10;

// One critical-warning bit of the NVMe health log and the status it stands for.
struct CriticalWarningStatus {
  unsigned char ucBit;
  DRIVE_STATUS eStatus;
};

const CriticalWarningStatus kCriticalWarningStatuses[] = {
    {NVME_CRITICAL_WARNING_SPARE, DRIVE_STATUS_READ_ONLY_LOW_FREE_SPACE},
    {NVME_CRITICAL_WARNING_TEMPERATURE, DRIVE_STATUS_TEMPERATURE_TRIP},
    {NVME_CRITICAL_WARNING_RELIABILITY, DRIVE_STATUS_READ_ONLY_RELIABILITY_DEGRADED},
    {NVME_CRITICAL_WARNING_READ_ONLY, DRIVE_STATUS_IN_WRITE_PROTECT},
    {NVME_CRITICAL_WARNING_BACKUP, DRIVE_STATUS_BACKUPCAP_FAILED},
};

bool IsSecurityLocked(const SATA_DRIVE_INFO& sata) {
  // The identify words may sit unaligned in the packed record.
  const unsigned char* pWord = reinterpret_cast<const unsigned char*>(sata.usIdentifyData) + 2 * kWordSecurityStatus;
  return (pWord[0] & kSecurityLocked) != 0;
}

}  // namespace

DRIVE_STATUS GetLifeStatusSATA(const SATA_DRIVE_INFO* pSata) {
  if (!pSata) return DRIVE_STATUS_IN_GOOD_HEALTH;
  for (const SATA_SMART_ATTRIBUTE& attribute : pSata->aSmartAttributes) {
    if (attribute.ucAttributeId != SATA_LIFE_LEFT_ATTRIBUTE) continue;
    if (attribute.ucValue == 0) return DRIVE_STATUS_HAS_MET_TBW;
    if (attribute.ucValue < kNearEnduranceLimit) return DRIVE_STATUS_NEAR_TBW;
    return DRIVE_STATUS_IN_GOOD_HEALTH;
  }
  return DRIVE_STATUS_IN_GOOD_HEALTH;
}

void DetermineDriveStatusSATA(PDRIVE_INFO pDrive) {
  if (!pDrive || pDrive->eDriveStatus != DRIVE_STATUS_IN_GOOD_HEALTH) return;
  pDrive->eDriveStatus = GetLifeStatusSATA(&pDrive->SataDriveInfo);
  if (IsSecurityLocked(pDrive->SataDriveInfo)) pDrive->eDriveStatus = DRIVE_STATUS_IN_SECURITY_LOCK;
}

QPX_STATUS DetermineDriveStatusNVME(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const unsigned char ucWarning = pDrive->NVMEDriveInfo.sSmart.ucCriticalWarningRaw;
  int nWarnings = 0;
  DRIVE_STATUS eStatus = pDrive->eDriveStatus;
  for (const CriticalWarningStatus& row : kCriticalWarningStatuses) {
    if (ucWarning & row.ucBit) {
      ++nWarnings;
      eStatus = row.eStatus;
    }
  }
  if (nWarnings > 1) eStatus = DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE;
  pDrive->eDriveStatus = eStatus;
  return QPX_STATUS_SUCCESS;
}
