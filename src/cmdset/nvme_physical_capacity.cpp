/*
 * Sets, locks and unlocks a drive's physical SLC capacity through vendor admin commands. Each
 * command checks model, support and lock state against the vendor area of the identify data in the
 * drive record, and sends only when they allow it. Nothing here reads that data again after a
 * command, so the getters and later checks show the old state until the caller refreshes it.
 */
#include "cmdset/nvme_physical_capacity.h"

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_admin_send.h"
#include "config/qpx_config.h"

namespace {

// Offsets in the identify data (the vendor area starts at 3072).
constexpr int kPcmFacts = 3280 - 3072;
// Counted from the start of the vendor area, not of the identify data: 3281 - 3072 is index 209.
constexpr int kSlcConfigured = 3281 - 3072;
constexpr int kSlcCapacity = 3283 - 3072;

const unsigned char* VendorArea(const DRIVE_INFO* pDrive) {
  return pDrive->NVMEDriveInfo.sControllerIdentify.ucVendorUnique;
}

// The model and support checks every command makes first.
int CheckPCM(const DRIVE_INFO* pDrive) {
  // The model is tested first because the vendor bytes are taken to have this meaning only on
  // these two models. The public getters make no such test themselves.
  if (pDrive->eDriveType != NVME || (pDrive->eModel != P1U70IT && pDrive->eModel != P3H30))
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  return IsPCMSupported(pDrive) ? QPX_STATUS_SUCCESS : QPX_STATUS_PCM_NOT_SUPPORTED;
}

int SendPCM(const char* func, PDRIVE_INFO pDrive, uint8_t ucOpcode, uint32_t uiCDW10, const char* strFailure) {
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(ucOpcode, 0, uiCDW10, 0);
  const int nStatus = SendAdminJudged(func, pDrive, cmd, nullptr, 0, NVME_PCM_TIMEOUT_S);
  // strFailure serves as the format string, so it must hold exactly one %s, for the drive id.
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(func, LOGLEVEL_ERROR, strFailure, pDrive->strDriveId);
  return nStatus;
}

bool IsValidPercentage(short sPercent) {
  // Accepts 0, 10, 20, 30, 40, 50 and 100; 60 to 90, 25 and -10 are refused.
  return sPercent >= 0 && sPercent % 10 == 0 && (sPercent <= 50 || sPercent == 100);
}

}  // namespace

bool IsPCMSupported(const DRIVE_INFO* pDrive) { return (VendorArea(pDrive)[kPcmFacts] & 0x01) != 0; }

PCM_STATE GetPCMState(const DRIVE_INFO* pDrive) {
  // The state is bits 2-1, above the support bit: a byte of 05h means supported with state 2.
  return static_cast<PCM_STATE>((VendorArea(pDrive)[kPcmFacts] >> 1) & 0x03);
}

bool IsSLCConfigured(const DRIVE_INFO* pDrive) { return VendorArea(pDrive)[kSlcConfigured] != 0; }

unsigned long long GetSLCCapacityBytes(const DRIVE_INFO* pDrive) {
  unsigned long long ullBytes = 0;
  // The field is little-endian, so the loop starts from its last byte: 00h, 10h and six zero bytes
  // give 1000h = 4,096.
  for (int i = 7; i >= 0; --i) ullBytes = ullBytes << 8 | VendorArea(pDrive)[kSlcCapacity + i];
  return ullBytes;
}

int NVMEPhysicalCapacityManagement(PDRIVE_INFO pDrive, short sSLCCapacity) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const int nStatus = CheckPCM(pDrive);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // The lock state is judged before the percentage, so a locked drive reports its lock even when
  // the percentage is invalid too.
  const PCM_STATE eState = GetPCMState(pDrive);
  if (eState == PCM_STATE_LOCKED) return QPX_STATUS_PCM_LOCKED;
  if (eState == PCM_STATE_TEMP_LOCKED) return QPX_STATUS_PCM_TEMP_LOCK;
  if (!IsValidPercentage(sSLCCapacity)) return QPX_STATUS_INVALID_PARAMETER;
  return SendPCM(__func__, pDrive, NVME_ADMIN_PCM_SET, static_cast<uint32_t>(static_cast<int32_t>(sSLCCapacity)),
                 "Failed to Set Physical Capacity to SLC for %s");
}

int NVMEPhysicalCapacityLock(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const int nStatus = CheckPCM(pDrive);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  if (GetPCMState(pDrive) == PCM_STATE_LOCKED) return QPX_STATUS_PCM_LOCKED;
  return SendPCM(__func__, pDrive, NVME_ADMIN_PCM_LOCK, qpxconfig::kNvmePcmLockGuard,
                 "Failed to Set Physical Capacity Lock for %s");
}

int NVMEPhysicalCapacityUnlock(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const int nStatus = CheckPCM(pDrive);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  const PCM_STATE eState = GetPCMState(pDrive);
  if (eState == PCM_STATE_UNLOCKED) return QPX_STATUS_PCM_UNLOCKED;
  if (eState == PCM_STATE_TEMP_LOCKED) return QPX_STATUS_PCM_TEMP_LOCK;
  return SendPCM(__func__, pDrive, NVME_ADMIN_PCM_UNLOCK, qpxconfig::kNvmePcmUnlockGuard,
                 "Failed to Set Physical Capacity Unlock for %s");
}
