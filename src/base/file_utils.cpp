/*
 * Reads and writes whole files and removes directory trees with POSIX calls. Files are opened
 * without blocking, the open descriptor is checked to be a regular file, and only then is blocking
 * mode restored and data moved. FdCloser holds the descriptor during these checks, and Release
 * hands it on once they have passed.
 */
#include "base/file_utils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"
#include "platform/platform.h"

namespace {

// Closes a descriptor on every way out.
class FdCloser {
 public:
  explicit FdCloser(int nFd) : m_nFd(nFd) {}
  ~FdCloser() {
    if (m_nFd >= 0) close(m_nFd);
  }
  // A copy would close the same number twice, and the second close could hit a descriptor opened
  // in between.
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int Get() const { return m_nFd; }
  // Gives up ownership: the destructor then finds -1 and leaves the descriptor open for its new
  // owner.
  int Release() {
    const int nFd = m_nFd;
    m_nFd = -1;
    return nFd;
  }

 private:
  int m_nFd;
};

// Reads exactly nSize bytes; false on a short read.
bool ReadFully(int nFd, unsigned char* pBuffer, size_t nSize) {
  size_t nDone = 0;
  while (nDone < nSize) {
    const ssize_t n = read(nFd, pBuffer + nDone, nSize - nDone);
    // A read interrupted by a signal is repeated. End of file (0) is a failure, so a file that
    // shrank after its size was taken is not returned partly filled.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    nDone += static_cast<size_t>(n);
  }
  return true;
}

// Whether a path names the root, ".", ".." or ends in one of them: such a
// tree is never removed.
bool IsProtectedRemovalPath(const std::string& strPath) {
  // Trailing slashes go first, so "/tmp/a/../" is judged as "/tmp/a/.." and refused for its last
  // component; "///" shrinks to "/".
  std::string s = strPath;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (s.empty() || s == "/") return true;
  const size_t slash = s.rfind('/');
  const std::string last = slash == std::string::npos ? s : s.substr(slash + 1);
  return last == "." || last == "..";
}

// The nftw callback has no argument for caller data, so failures are passed back through this
// flag; one per thread keeps parallel removals apart.
thread_local bool tRemovalFailed = false;

int RemoveEntry(const char* strPath, const struct stat*, int nTypeFlag, struct FTW*) {
  // With FTW_DEPTH a directory arrives as FTW_DP after its contents, when rmdir can succeed.
  // Everything else, links included, goes to unlink.
  const int nResult = (nTypeFlag == FTW_DP) ? rmdir(strPath) : unlink(strPath);
  if (nResult != 0 && errno != ENOENT) tRemovalFailed = true;
  return 0;  // keep going: remove as much as possible
}

}  // namespace

int OpenRegularForRead(const char* strPath) {
  // O_NONBLOCK keeps open from waiting for a writer on a FIFO. The fstat below looks at the file
  // that was opened, not at the path, which may name something else by then.
  FdCloser fd(open(strPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.Get() < 0) return -1;
  struct stat st;
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int nFlags = fcntl(fd.Get(), F_GETFL);
  if (nFlags >= 0) fcntl(fd.Get(), F_SETFL, nFlags & ~O_NONBLOCK);
  return fd.Release();
}

unsigned char* ReadBinaryFile(const char* dataDirPath, const char* binPath, long* bufferSize,
                              int retryCount) {
  if (!binPath || !bufferSize || retryCount < 1) return nullptr;
  const std::string strPath =
      dataDirPath ? std::string(dataDirPath) + "/" + binPath : std::string(binPath);

  int nFd = -1;
  for (int nTry = 0; nTry < retryCount && nFd < 0; ++nTry) {
    nFd = OpenRegularForRead(strPath.c_str());
    if (nFd < 0 && retryCount >= 2) PlatformSleepMs(1000);
  }
  if (nFd < 0) return nullptr;
  FdCloser fd(nFd);

  struct stat st;
  if (fstat(fd.Get(), &st) != 0) return nullptr;
  // Compared in the type of st_size, before the value is narrowed to long.
  if (st.st_size > QPX_MAX_BINARY_FILE_SIZE) {
    LogMessage("Util", LOGLEVEL_ERROR, "File %s of %lld bytes is larger than %ld bytes",
               strPath.c_str(), static_cast<long long>(st.st_size), QPX_MAX_BINARY_FILE_SIZE);
    return nullptr;
  }
  // The size is stored before the test for an empty file, so null can come back with *bufferSize
  // set, while earlier failures leave it untouched. Callers must test the pointer, not the size.
  const long lSize = static_cast<long>(st.st_size);
  *bufferSize = lSize;
  if (lSize <= 0) return nullptr;

  unsigned char* pBuffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(lSize)));
  if (!pBuffer) {
    printf("\nFailed to allocate %ld bytes!", lSize);
    return nullptr;
  }
  if (!ReadFully(fd.Get(), pBuffer, static_cast<size_t>(lSize))) {
    printf("\nFailed to read %ld bytes from %s", lSize, strPath.c_str());
    free(pBuffer);
    return nullptr;
  }
  return pBuffer;
}

int CheckOutputPath(const char* strPath) {
  if (!strPath || !*strPath) return EINVAL;
  struct stat st;
  // lstat sees a link itself, not its target. Any lstat failure answers 0, not just a missing
  // path; in OpenOutputFd the open that follows then reports the obstacle.
  if (lstat(strPath, &st) != 0 || S_ISREG(st.st_mode)) return 0;
  return S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
}

int OpenOutputFd(const char* strPath, bool bAppend, mode_t nMode) {
  const int nRefusal = CheckOutputPath(strPath);
  if (nRefusal != 0) {
    errno = nRefusal;
    return -1;
  }
  struct stat st;
  // Not truncated at open: a file swapped in after the check above is
  // emptied only once it has been seen to be a regular file.
  FdCloser fd(open(strPath, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                                (bAppend ? O_APPEND : 0),
                   nMode));
  if (fd.Get() < 0) return -1;
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int nFlags = fcntl(fd.Get(), F_GETFL);
  if (nFlags >= 0) fcntl(fd.Get(), F_SETFL, nFlags & ~O_NONBLOCK);
  if (!bAppend && ftruncate(fd.Get(), 0) != 0) return -1;
  return fd.Release();
}

FILE* OpenOutputFile(const char* strPath, bool bAppend) {
  FdCloser fd(OpenOutputFd(strPath, bAppend));
  if (fd.Get() < 0) return nullptr;
  FILE* fp = fdopen(fd.Get(), bAppend ? "ab" : "wb");
  // From here the stream owns the descriptor and fclose closes it. When fdopen fails, fd keeps it
  // and closes it on return.
  if (fp) fd.Release();
  return fp;
}

std::string OutputFileFailure(const char* strPath, int nErrno) {
  const char* strReason = nErrno == ELOOP    ? "it is a symbolic link, which is not followed"
                          : nErrno == EINVAL ? "it is not a regular file"
                                             : strerror(nErrno);
  return std::string("Unable to open file ") + (strPath ? strPath : "") + ": " + strReason + "\n";
}

QPX_STATUS WriteBinaryFile(const char* strOutFile, const unsigned char* pBuffer, int nBufferSize,
                           bool bAppendMode) {
  FILE* fp = OpenOutputFile(strOutFile, bAppendMode);
  if (!fp) {
    LogMessage("Util", LOGLEVEL_ERROR, "Unable to create file %s", strOutFile ? strOutFile : "");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  // The block is written as one item, so fwrite answers 1 only when all of it was taken. The file
  // has already been created, or emptied when replacing, before an empty buffer is refused.
  bool bWritten = pBuffer && nBufferSize > 0 &&
                  fwrite(pBuffer, static_cast<size_t>(nBufferSize), 1, fp) == 1;
  // A failed flush on close loses data as surely as a short write.
  if (fclose(fp) != 0) bWritten = false;
  if (!bWritten) {
    // strOutFile cannot be null here, because a null path already failed to open.
    LogMessage("Util", LOGLEVEL_ERROR, "Unable to write into file %s", strOutFile);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetImageSize(const char* strImageFilePath, unsigned int* pnImageSize) {
  if (!strImageFilePath || !pnImageSize) return QPX_STATUS_INVALID_PARAMETER;
  struct stat st;
  if (stat(strImageFilePath, &st) != 0) {
    LogMessage("Util", LOGLEVEL_ERROR, "Invalid file %s does not exist!\n", strImageFilePath);
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  // The limit of 1,073,741,824 bytes also keeps the size within an unsigned int for the cast
  // below. An empty file passes with size 0.
  if (!S_ISREG(st.st_mode) || st.st_size > QPX_MAX_BINARY_FILE_SIZE) {
    LogMessage("Util", LOGLEVEL_ERROR, "Invalid file %s is not a regular file of at most %ld bytes",
               strImageFilePath, QPX_MAX_BINARY_FILE_SIZE);
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  *pnImageSize = static_cast<unsigned int>(st.st_size);
  return QPX_STATUS_SUCCESS;
}

int RemoveExtractedDirectory(const char* strDestination) {
  if (!strDestination || IsProtectedRemovalPath(strDestination)) return 0;
  struct stat st;
  if (lstat(strDestination, &st) != 0) return errno == ENOENT ? 1 : 0;
  // The flag would otherwise keep a failure from an earlier call on this thread.
  tRemovalFailed = false;
  // FTW_PHYS keeps the walk out of linked directories, and at most 32 directories are held open at
  // once. RemoveEntry returns 0 in every case, so another result means the walk itself failed.
  if (nftw(strDestination, RemoveEntry, 32, FTW_DEPTH | FTW_PHYS) != 0) return 0;
  return tRemovalFailed ? 0 : 1;
}
