// Lock files that keep two processes of the tool from talking to one device
// at the same time. A lock file lives in the host's "/tmp" (named here as the
// host names it and mapped through PlatformHostPath), is created when missing
// and never deleted. Creation and opening never follow a symbolic link, so a
// link planted under the lock name cannot redirect the file to another place.
#pragma once

// Attempts and pause of the exclusive lock: a lock held elsewhere for all
// four tries gives QPX_STATUS_DRIVE_IS_BUSY after about two seconds.
#define LOCK_FILE_TRIES 4
#define LOCK_FILE_RETRY_MS 500

// Creates the lock file (mode 0600) unless it exists. Returns 0, or -1 with
// errno set when it can neither be created nor is already there.
int CreateLockFileIfMissing(const char* strLockFileName);

// Opens an existing lock file read-write. Returns the descriptor, or -1 with
// errno set; anything at the lock name but a regular file (a link, a folder,
// a FIFO) is refused without blocking.
int OpenLockFile(const char* strLockFileName);

// True when the lock file can never be opened: no name, or something other
// than a regular file stands at its path. (A missing file is created on use.)
bool IsLockFileRefused(const char* strLockFileName);

// Tells the user on standard error, once per lock file and process, that the
// device cannot be locked and why (nErrno: the failed open's errno).
void ReportLockFileRefused(const char* strLockFileName, const char* strDevice, int nErrno);

// Takes the exclusive lock on the open lock file nLockFd: up to
// LOCK_FILE_TRIES non-blocking tries, LOCK_FILE_RETRY_MS apart. Returns 0
// with the descriptor kept open; on any failure the descriptor is closed and
// the result is QPX_STATUS_DRIVE_IS_BUSY (held elsewhere for every try) or
// QPX_STATUS_IO_ERROR (another lock error, logged under strModule with the
// text strDevice).
int LockFileExclusive(int nLockFd, const char* strModule, const char* strDevice);

// Gives the lock back and closes the descriptor (a negative one is ignored).
void UnlockFile(int nLockFd);
