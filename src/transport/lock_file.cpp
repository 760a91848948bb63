/*
 * Serialises processes through flock on an open descriptor. A caller creates the file if it is
 * missing, opens it, locks the descriptor and later hands it to UnlockFile, in that order. A
 * failed lock attempt has already closed the descriptor, so the caller must not use or close it
 * again. The refusal test and the report look only at the path and take no lock.
 */
#include "transport/lock_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
  // A link or folder at the name also gives EEXIST and counts as success here; OpenLockFile is
  // what refuses it.
  return errno == EEXIST ? 0 : -1;
}

int OpenLockFile(const char* strLockFileName) {
  const std::string strPath = PlatformHostPath(strLockFileName);
  // O_NONBLOCK: a FIFO planted under the lock name must not block the open;
  // it is then refused with everything else that is not a regular file.
  const int fd = open(strPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // Checks the opened descriptor rather than the path, so the file cannot be swapped between check
  // and use.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // Set after close, which may itself change errno.
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool IsLockFileRefused(const char* strLockFileName) {
  if (strLockFileName == nullptr || *strLockFileName == '\0') return true;
  struct stat st;
  return lstat(PlatformHostPath(strLockFileName).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

void ReportLockFileRefused(const char* strLockFileName, const char* strDevice, int nErrno) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  const std::string strName = strLockFileName ? strLockFileName : "";
  const char* strDev = strDevice ? strDevice : "";
  {
    std::lock_guard<std::mutex> lock(mutex);
    // A device without a lock name is keyed by a newline plus its own text, so each such device
    // gets its own report.
    if (!reported.insert(strName.empty() ? std::string("\n") + strDev : strName).second) return;
  }
  if (strName.empty()) {
    fprintf(stderr, "Unable to lock device %s: it has no lock file name\n", strDev);
    return;
  }
  struct stat st;
  const bool bExists = lstat(PlatformHostPath(strName.c_str()).c_str(), &st) == 0;
  std::string strWhy = std::string("cannot be opened (") + strerror(nErrno) + ")";
  if (bExists && S_ISLNK(st.st_mode)) strWhy = "is a symbolic link";
  else if (bExists && S_ISDIR(st.st_mode)) strWhy = "is a folder";
  else if (bExists && !S_ISREG(st.st_mode)) strWhy = "is not a regular file";
  fprintf(stderr, "Unable to lock device %s: the lock file %s %s\n", strDev, strName.c_str(), strWhy.c_str());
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
    // The pause follows the last try too: 4 tries of 500 ms make 2000 ms before busy is returned.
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
