// The real ESXi host: host programs through posix_spawn (program_spawn.h),
// disk devices through open and ioctl(SG_IO), the VMkernel management library
// linked on the host, run-time libraries through dlopen, host paths unchanged.
#include "config/qpx_config.h"
#include "platform/platform.h"
#include "platform/program_spawn.h"
#include "platform/vmk_mgmt.h"

#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

int PlatformRunProgram(const std::vector<std::string>& argv, std::string* pOutput,
                       int* pExitStatus) {
  return SpawnProgram(argv, pOutput, pExitStatus, qpxconfig::kHostProgramTimeLimitMs) == SPAWN_RAN ? 0 : -1;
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

void* PlatformLibraryOpen(const char* pPath, int* pnError) {
  if (pPath == nullptr || pPath[0] != '/') {
    if (pnError) *pnError = EINVAL;
    return nullptr;
  }
  errno = 0;
  void* hLibrary = dlopen(pPath, RTLD_LAZY | RTLD_LOCAL);
  // dlopen does not always set errno: a library that is not there is ENOENT.
  if (hLibrary == nullptr && pnError) *pnError = errno != 0 ? errno : ENOENT;
  return hLibrary;
}

void* PlatformLibrarySymbol(void* hLibrary, const char* pName) {
  return hLibrary && pName ? dlsym(hLibrary, pName) : nullptr;
}

void PlatformLibraryClose(void* hLibrary) {
  if (hLibrary) dlclose(hLibrary);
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

bool PlatformNvmePassthruCarried() { return false; }
