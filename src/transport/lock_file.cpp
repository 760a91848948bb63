#include "transport/lock_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/log.h"
#include "base/status.h"
#include "platform/platform.h"

int CreateLockFileIfMissing(const char* strLockFileName) {
  const std::string strPath = PlatformHostPath(strLockFileName);
  // O_EXCL makes the creation fail on anything already there, a link
  // included, so nothing outside the lock name is ever created or truncated.
  const int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    return 0;
  }
  return errno == EEXIST ? 0 : -1;
}

int OpenLockFile(const char* strLockFileName) {
  const std::string strPath = PlatformHostPath(strLockFileName);
  return open(strPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
}

int LockFileExclusive(int nLockFd, const char* strModule, const char* strDevice) {
  for (int nTry = 0; nTry < LOCK_FILE_TRIES; ++nTry) {
    if (flock(nLockFd, LOCK_EX | LOCK_NB) == 0) return QPX_STATUS_SUCCESS;
    if (errno != EWOULDBLOCK) {
      LogMessage(strModule, LOGLEVEL_ERROR, "Unable to get the file lock for  device %s, Error %d",
                 strDevice, errno);
      close(nLockFd);
      return QPX_STATUS_IO_ERROR;
    }
    PlatformSleepMs(LOCK_FILE_RETRY_MS);
  }
  close(nLockFd);
  return QPX_STATUS_DRIVE_IS_BUSY;
}

void UnlockFile(int nLockFd) {
  if (nLockFd < 0) return;
  flock(nLockFd, LOCK_UN);
  close(nLockFd);
}
