// The real ESXi host: host programs through posix_spawn, disk devices through
// open and ioctl(SG_IO), the VMkernel management library linked on the host,
// host paths unchanged.
#include "platform/platform.h"
#include "platform/vmk_mgmt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int PlatformRunProgram(const std::vector<std::string>& argv, std::string* pOutput,
                       int* pExitStatus) {
  if (argv.empty()) return -1;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return -1;
  }
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (pOutput) *pOutput = out;
  if (pExitStatus) *pExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return 0;
}

bool PlatformDeviceExists(const char* pPath) {
  struct stat st;
  return pPath && stat(pPath, &st) == 0;
}

int PlatformDeviceOpen(const char* pPath) { return open(pPath, O_RDONLY | O_NONBLOCK); }

int PlatformDeviceSgIo(int nFd, sg_io_hdr_t* pHeader) { return ioctl(nFd, SG_IO, pHeader); }

void PlatformDeviceClose(int nFd) {
  if (nFd >= 0) close(nFd);
}

std::string PlatformHostPath(const char* pHostPath) { return pHostPath ? pHostPath : ""; }

void PlatformSleepMs(unsigned int uiMilliseconds) { usleep(uiMilliseconds * 1000u); }

time_t PlatformTimeNow() { return time(nullptr); }

uint64_t PlatformMonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The management user library of the host; linked on the ESXi host only.
extern "C" {
int vmk_MgmtUserInit(vmk_MgmtApiSignature* signature, uint64_t cookie, vmk_MgmtUserHandle* handle);
int vmk_MgmtUserCallbackInvokeInt(vmk_MgmtUserHandle handle, uint64_t instanceId,
                                  uint64_t callbackId, ...);
int vmk_MgmtUserDestroy(vmk_MgmtUserHandle handle);
}

int PlatformMgmtInit(vmk_MgmtApiSignature* pSignature, uint64_t ullCookie,
                     vmk_MgmtUserHandle* pHandle) {
  return vmk_MgmtUserInit(pSignature, ullCookie, pHandle);
}

int PlatformMgmtInvoke(vmk_MgmtUserHandle hHandle, uint64_t ullInstanceId,
                       uint64_t ullCallbackId, void* pParam1, void* pParam2) {
  return vmk_MgmtUserCallbackInvokeInt(hHandle, ullInstanceId, ullCallbackId, pParam1, pParam2);
}

int PlatformMgmtDestroy(vmk_MgmtUserHandle hHandle) { return vmk_MgmtUserDestroy(hHandle); }
