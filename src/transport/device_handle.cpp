/*
 * Opens and closes devices under a per-device lock file in /tmp. OpenDrive forms the lock name,
 * checks that the device exists, creates the lock file if needed, takes the lock and only then
 * opens the device, so a handle it returns has both an open device and a held lock. CloseDrive
 * closes the device, gives up the lock and frees the handle, which the caller owns until then.
 * IsDriveLockRefused works from the drive record alone, without a handle.
 */
#include "transport/device_handle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "platform/platform.h"
#include "transport/lock_file.h"

namespace {

// Lock name of a SATA or SAS device: "/tmp/.orbx", the device path from its
// first "." on, then "LockClient"; of an NVMe drive "/tmp/.nvme%dLock".
// A path without a "." gives no name (left empty), and so does a path whose
// part from the first "." holds a "/" (the name must stay one file in /tmp)
// or is too long for the name field (a cut name could be another device's).
void FormLockFileName(const DRIVE_INFO* pDrive, const char* strDev, char* strLockFileName) {
  strLockFileName[0] = '\0';
  if (pDrive->eDriveType == NVME) {
    snprintf(strLockFileName, DRIVE_HANDLE_NAME_LEN, "/tmp/.nvme%dLock", pDrive->nDriveIndex);
    return;
  }
  // For example /vmfs/devices/disks/t10.ATA_X gives /tmp/.orbx.ATA_XLockClient.
  const char* pSuffix = strchr(strDev, '.');
  if (pSuffix == nullptr || strchr(pSuffix, '/') != nullptr) return;
  const int n = snprintf(strLockFileName, DRIVE_HANDLE_NAME_LEN, "/tmp/.orbx%sLockClient", pSuffix);
  if (n < 0 || n >= DRIVE_HANDLE_NAME_LEN) strLockFileName[0] = '\0';
}

}  // namespace

int OpenDrive(PDRIVE_INFO pDrive, PDRIVEHANDLE* pHandle, bool bWrite) {
  (void)bWrite;  // devices are always opened read-only
  if (pDrive == nullptr || pHandle == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->nDriveIndex < 0 || pDrive->nDriveIndex > DRIVE_HANDLE_MAX_INDEX) {
    return QPX_STATUS_INVALID_PARAMETER;
  }

  char strDev[DRIVE_HANDLE_NAME_LEN];
  snprintf(strDev, sizeof strDev, "%.*s", static_cast<int>(sizeof strDev - 1), pDrive->strDriveId);
  if (pDrive->eDriveType < NVME) {
    const size_t nLen = strlen(strDev);
    if (nLen > 0 && strDev[nLen - 1] == '\n') strDev[nLen - 1] = '\0';
  }
  char strLockFile[DRIVE_HANDLE_NAME_LEN];
  FormLockFileName(pDrive, strDev, strLockFile);
  LogMessage(__func__, LOGLEVEL_DEBUG, "strDev : %s\tstrLockfile :  %s\n", strDev, strLockFile);

  // Done before the lock file is created, so a missing device leaves no new file behind in /tmp.
  if (!PlatformDeviceExists(strDev)) {
    printf("Device %s does not exist in the system", strDev);
    fflush(stdout);
    return QPX_STATUS_DRIVE_NOT_FOUND;
  }

  PDRIVEHANDLE pNew = static_cast<PDRIVEHANDLE>(calloc(1, sizeof(DRIVEHANDLE)));
  if (pNew == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory for drive handle!");
    return QPX_STATUS_MALLOC_FAILED;
  }
  // calloc leaves 0, which is a valid descriptor number, so -1 has to mark both as not open yet.
  pNew->fd = -1;
  pNew->lockfd = -1;
  pNew->nDriveId = pDrive->nDriveIndex;
  memcpy(pNew->cDriveName, strDev, sizeof pNew->cDriveName);
  memcpy(pNew->cLockFileName, strLockFile, sizeof pNew->cLockFileName);

  // A failure here is only logged; AcquireLock opens the file itself and decides whether OpenDrive
  // goes on.
  if (pNew->cLockFileName[0] != '\0' && CreateLockFileIfMissing(pNew->cLockFileName) != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Error creating lockfile %s!\n", pNew->cLockFileName);
  }

  int nStatus = AcquireLock(pNew);
  if (nStatus != QPX_STATUS_SUCCESS) {
    free(pNew);
    return nStatus;
  }

  pNew->fd = PlatformDeviceOpen(strDev);
  if (pNew->fd < 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open device %s, Error %d", strDev, errno);
    // The lock must be released before the free, as lockfd lives in the handle. *pHandle is not
    // written on this or an earlier failure.
    ReleaseLock(pNew);
    free(pNew);
    return QPX_STATUS_DRIVE_NOT_FOUND;
  }
  *pHandle = pNew;
  return QPX_STATUS_SUCCESS;
}

int CloseDrive(PDRIVEHANDLE pHandle) {
  if (pHandle == nullptr) return QPX_STATUS_SUCCESS;
  // The device is closed while the lock is still held; in the other order another process could
  // take the lock while this one still has the device open.
  PlatformDeviceClose(pHandle->fd);
  ReleaseLock(pHandle);
  free(pHandle);
  return QPX_STATUS_SUCCESS;
}

int AcquireLock(PDRIVEHANDLE pDriveHandle) {
  if (pDriveHandle == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int fd = pDriveHandle->cLockFileName[0] != '\0' ? OpenLockFile(pDriveHandle->cLockFileName) : -1;
  if (fd < 0) {
    // With an empty name no open was tried and errno would be stale, so ENOENT stands in. The
    // value is kept because logging may change errno before the report.
    const int nErrno = pDriveHandle->cLockFileName[0] != '\0' ? errno : ENOENT;
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open lock file for device %s, Error %d",
               pDriveHandle->cDriveName, nErrno);
    ReportLockFileRefused(pDriveHandle->cLockFileName, pDriveHandle->cDriveName, nErrno);
    return QPX_STATUS_IO_ERROR;
  }
  const int nStatus = LockFileExclusive(fd, __func__, pDriveHandle->cDriveName);
  if (nStatus == QPX_STATUS_SUCCESS) pDriveHandle->lockfd = fd;
  return nStatus;
}

int ReleaseLock(PDRIVEHANDLE pDriveHandle) {
  if (pDriveHandle == nullptr) return QPX_STATUS_SUCCESS;
  UnlockFile(pDriveHandle->lockfd);
  // A second release then passes -1 rather than a descriptor number that may belong to another
  // file by now.
  pDriveHandle->lockfd = -1;
  return QPX_STATUS_SUCCESS;
}

bool IsDriveLockRefused(const DRIVE_INFO* pDrive) {
  if (pDrive == nullptr) return false;
  char strLockFile[DRIVE_HANDLE_NAME_LEN];
  FormLockFileName(pDrive, pDrive->strDriveId, strLockFile);
  return IsLockFileRefused(strLockFile);
}

int CheckForAhciMode(PDRIVE_INFO pDrive, bool& bAHCIMode) {
  (void)pDrive;
  bAHCIMode = true;
  return QPX_STATUS_SUCCESS;
}
