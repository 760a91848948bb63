/*
 * Reads the write-protect state between an unlock and a lock of the vendor-unique commands and
 * marks the drive record if it is protected.
 */
#include "drive/sata_protected_status.h"

#include "base/log.h"
#include "vu/sata_vu_commands.h"
#include "vu/sata_vu_unlock.h"

QPX_STATUS CheckProtectedStatus(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  VUUnlockScope unlock(pDrive);
  if (unlock.UnlockStatus() != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s: VUUnlock Failed with status %d\n", __func__, unlock.UnlockStatus());
    return static_cast<QPX_STATUS>(unlock.UnlockStatus());
  }
  bool bWriteProtected = false;
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(VUGetProtectedStatus(pDrive, bWriteProtected));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "VU Get Protected Status failed with status %d\n", eStatus);
  }
  unlock.Lock();
  // The status is only ever set here: an unprotected drive keeps the eDriveStatus it had, and an
  // earlier write-protect mark is not cleared.
  if (bWriteProtected) pDrive->eDriveStatus = DRIVE_STATUS_IN_WRITE_PROTECT;
  return eStatus;
}
