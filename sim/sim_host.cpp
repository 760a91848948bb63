/*
 * Settles which folder holds the process's simulated host, and provides the mutex for its threads
 * and the file lock between processes. HostFolder resolves the folder on first use and caches it;
 * path mapping builds on that result, and ResetHost drops it. A folder named by the environment is
 * only checked, while the default one is created.
 */
#include "sim/sim_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/disk_devices.h"
#include "sim/drive_faults.h"
#include "sim/host_state.h"
#include "sim/nvme_mgmt.h"
#include "sim/nvme_vendor_specific.h"

namespace sim {

namespace {

// Empty means not resolved yet; HostFolder fills it under HostMutex.
std::string gstrHostFolder;
bool gbFolderFromEnv = false;

// The folder named by QPX_SIM_HOST must be a host: a folder holding a
// regular host.json. A mistyped name is refused rather than made into an
// empty host, and a FIFO or folder at host.json never blocks the read.
void CheckNamedFolder(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) RefuseHost("QPX_SIM_HOST names " + folder + ", which does not exist");
  if (!S_ISDIR(st.st_mode)) RefuseHost("QPX_SIM_HOST names " + folder + ", which is not a folder");
  const std::string state = folder + "/host.json";
  if (stat(state.c_str(), &st) != 0) RefuseHost(folder + " holds no host.json");
  if (!S_ISREG(st.st_mode)) RefuseHost(state + " is not a regular file");
}

}  // namespace

void RefuseHost(const std::string& reason) {
  // _exit flushes no stdio buffers and runs no exit handlers, so earlier output is flushed by
  // hand, ahead of the error line.
  std::fflush(stdout);
  std::fprintf(stderr, "simulated host: %s\n", reason.c_str());
  std::fflush(stderr);
  _exit(kRefusedHostStatus);
}

std::recursive_mutex& HostMutex() {
  // Built on first call, so it is ready even for callers that run during static initialisation. It
  // is recursive because MapHostPath and others call HostFolder while holding it.
  static std::recursive_mutex mutex;
  return mutex;
}

bool MakeDirs(const std::string& path) {
  std::string part;
  for (size_t i = 0; i < path.size(); ++i) {
    part += path[i];
    // Results are ignored because existing parents make mkdir fail; the stat at the end decides.
    // For "/a/b" this makes "/a", and the size test skips the root slash.
    if (path[i] == '/' && part.size() > 1) mkdir(part.c_str(), 0700);
  }
  mkdir(path.c_str(), 0700);
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const std::string& HostFolder() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  if (gstrHostFolder.empty()) {
    const char* env = std::getenv("QPX_SIM_HOST");
    // A variable that is set but empty counts as not set.
    gbFolderFromEnv = env && *env;
    if (gbFolderFromEnv) {
      gstrHostFolder = env;
    } else {
      const char* home = std::getenv("HOME");
      gstrHostFolder = std::string(home && *home ? home : "/tmp") + "/.local/state/qpxcli/demo-host";
    }
    while (gstrHostFolder.size() > 1 && gstrHostFolder.back() == '/') gstrHostFolder.pop_back();
    if (gbFolderFromEnv)
      CheckNamedFolder(gstrHostFolder);
    else
      MakeDirs(gstrHostFolder);
  }
  return gstrHostFolder;
}

bool HostFolderFromEnvironment() {
  // The flag is only valid once the folder has been resolved, so that is forced first.
  HostFolder();
  return gbFolderFromEnv;
}

std::string MapHostPath(const char* pHostPath) {
  if (!pHostPath) return "";
  if (pHostPath[0] != '/') return pHostPath;
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  // "/etc/x" becomes <folder>/root/etc/x; the folder root/etc is created below, but not x itself.
  std::string mapped = HostFolder() + "/root" + pHostPath;
  size_t slash = mapped.rfind('/');
  if (slash != std::string::npos) MakeDirs(mapped.substr(0, slash));
  return mapped;
}

void ResetHost() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  ResetDiskDevices();
  ResetMgmt();
  ResetVendorSpecific();
  ReleaseFaultLocks();
  ResetState();
  // Cleared last, so that a HostFolder call during the resets above still gives the folder in use.
  gstrHostFolder.clear();
}

// O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock. If the
// open or the flock fails, m_nFd is -1 and nothing is held.
FileLock::FileLock(const std::string& path)
    : m_nFd(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)) {
  if (m_nFd < 0) return;
  while (flock(m_nFd, LOCK_EX) != 0) {
    // A signal can interrupt the wait; only other errors give up.
    if (errno != EINTR) {
      close(m_nFd);
      m_nFd = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  // Closing the descriptor releases the flock.
  if (m_nFd >= 0) close(m_nFd);
}

}  // namespace sim
