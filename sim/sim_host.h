// The simulated ESXi host, as the platform seam's sim backend sees it.
// The host folder is named by QPX_SIM_HOST; without it a demonstration host
// is made in a per-user state folder.
#pragma once

#include <mutex>
#include <string>

namespace sim {

// The host folder in use (the per-user demonstration folder when QPX_SIM_HOST
// is not set, made when missing). Read once; ResetHost reads it again. A
// folder named by QPX_SIM_HOST must exist and hold host.json (RefuseHost).
const std::string& HostFolder();
// True when the folder came from QPX_SIM_HOST.
bool HostFolderFromEnvironment();

// Exit status of a run whose simulated host is refused.
constexpr int kRefusedHostStatus = 125;

// Ends the process: a host that cannot be used (QPX_SIM_HOST naming no host
// folder, a host.json that is not a regular file, not JSON, or holds a
// number outside its field's range) is refused with one line on standard
// error, "simulated host: <reason>", and kRefusedHostStatus. Nothing of the
// host is changed.
[[noreturn]] void RefuseHost(const std::string& reason);

// Maps a host path onto the host folder's root/ tree (creating the parent
// folders); relative paths are returned unchanged.
std::string MapHostPath(const char* pHostPath);

// Forgets everything the process knows of the host (folder, state, open
// devices, management handles, held fault locks), so that the next call reads
// QPX_SIM_HOST and host.json again. For tests that switch hosts in one process.
void ResetHost();

// The simulator's one lock within a process: every entry point of the seam
// holds it, so that a second thread (progress, self-test polling) never sees
// the state while it is replaced.
std::recursive_mutex& HostMutex();

// Creates a folder and its parents (mode 0700); true when it exists afterwards.
bool MakeDirs(const std::string& path);

// An exclusive flock on a file, held for the object's lifetime.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
 private:
  int m_nFd;
};

}  // namespace sim
