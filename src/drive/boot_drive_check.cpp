/*
 * Wraps IsBootDrive for callers that want a plain yes or no, turning its status and output flag
 * into one bool.
 */
#include "drive/boot_drive_check.h"

#include "base/log.h"
#include "drive/sata_sas_discovery.h"

bool CheckBootDrive(PDRIVE_INFO pDrive, int nNamespaceId) {
  bool bIsBootDrive = false;
  const QPX_STATUS eStatus = IsBootDrive(pDrive, nNamespaceId, &bIsBootDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "IsBootDrive check failed for %s with error %d\n", pDrive->strDriveId,
               eStatus);
    return false;
  }
  return bIsBootDrive;
}
