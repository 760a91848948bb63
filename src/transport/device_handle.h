// Open SATA and SAS devices. A handle holds the open device file of one drive
// together with the drive's lock file, locked for as long as the handle is
// open, so that another process of the tool that tries the same drive waits
// and then gives up with QPX_STATUS_DRIVE_IS_BUSY. There is no lock inside
// the process: the tool sends one command at a time.
#pragma once

#include "record/drive_info.h"

// Highest drive index a handle is opened for. It is the bound of the drive
// validity checks (0 to 64: a SATA or SAS row's position, an NVMe adapter
// number), so that every drive that discovery lists and validation accepts
// can be opened.
#define DRIVE_HANDLE_MAX_INDEX 64

#define DRIVE_HANDLE_NAME_LEN 256

typedef struct _DRIVEHANDLE {
  int fd;                                      // the open device file
  int refcnt;                                  // always 0, not used
  int nDriveId;                                // the drive's nDriveIndex
  char cDriveName[DRIVE_HANDLE_NAME_LEN];      // the device path that was opened
  char cLockFileName[DRIVE_HANDLE_NAME_LEN];   // host path of the lock file
  int lockfd;                                  // the open, locked lock file
} DRIVEHANDLE, *PDRIVEHANDLE;

// Opens the drive's device (always read-only; bWrite is not used) and takes
// its lock file. Returns 0 with the new handle in *pHandle, or
//   6  index outside 0..DRIVE_HANDLE_MAX_INDEX, or a null argument
//   2  the device path does not exist or cannot be opened
//   16 the handle cannot be allocated
//   7  the lock file cannot be opened (also: the device path yields no lock
//      name) or cannot be locked
//   33 the lock is held by another process for every try
int OpenDrive(PDRIVE_INFO pDrive, PDRIVEHANDLE* pHandle, bool bWrite);

// Closes the device, releases the lock and frees the handle; a null handle
// is accepted. Always returns 0.
int CloseDrive(PDRIVEHANDLE pHandle);

// Closes the handle it holds when it goes out of scope, so that no way out
// of the function that opened it leaves the drive open and locked.
struct DRIVE_HANDLE_GUARD {
  PDRIVEHANDLE pHandle = nullptr;
  DRIVE_HANDLE_GUARD() = default;
  DRIVE_HANDLE_GUARD(const DRIVE_HANDLE_GUARD&) = delete;
  DRIVE_HANDLE_GUARD& operator=(const DRIVE_HANDLE_GUARD&) = delete;
  ~DRIVE_HANDLE_GUARD() { CloseDrive(pHandle); }
};

// Takes and gives back the lock on the handle's cLockFileName. A lock file
// that cannot be opened gives 7 and is reported once on standard error.
int AcquireLock(PDRIVEHANDLE pDriveHandle);
int ReleaseLock(PDRIVEHANDLE pDriveHandle);

// Every SATA drive counts as attached in AHCI mode on this host: sets
// bAHCIMode to true and returns 0.
// True when the drive's SATA/SAS lock file can never be taken (no lock
// name, or a link, folder or other non-regular file at its path), so that
// every command to it fails with 7: a named drive is then reported with 7
// instead of being tried as another drive type.
bool IsDriveLockRefused(const DRIVE_INFO* pDrive);

int CheckForAhciMode(PDRIVE_INFO pDrive, bool& bAHCIMode);
