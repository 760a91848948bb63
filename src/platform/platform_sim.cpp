// The simulated host: every call is served by sim/ (QPX_SIM_HOST).
#include "platform/platform.h"
#include "platform/vmk_mgmt.h"
#include "sim/disk_devices.h"
#include "sim/host_programs.h"
#include "sim/nvme_mgmt.h"
#include "sim/raid_library_host.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"

int PlatformRunProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus) {
  return sim::RunProgram(argv, pOutput, pExitStatus);
}

bool PlatformDeviceExists(const char* pPath) { return sim::DeviceExists(pPath); }

int PlatformDeviceOpen(const char* pPath) { return sim::DeviceOpen(pPath); }

int PlatformDeviceSgIo(int nFd, sg_io_hdr_t* pHeader) { return sim::DeviceSgIo(nFd, pHeader); }

void PlatformDeviceClose(int nFd) { sim::DeviceClose(nFd); }

int PlatformMgmtInit(vmk_MgmtApiSignature* pSignature, uint64_t ullCookie, vmk_MgmtUserHandle* pHandle) {
  return sim::MgmtInit(pSignature, ullCookie, pHandle);
}

int PlatformMgmtInvoke(vmk_MgmtUserHandle hHandle, uint64_t ullInstanceId, uint64_t ullCallbackId, void* pParam1,
                       void* pParam2) {
  return sim::MgmtInvoke(hHandle, ullInstanceId, ullCallbackId, pParam1, pParam2);
}

int PlatformMgmtDestroy(vmk_MgmtUserHandle hHandle) { return sim::MgmtDestroy(hHandle); }

bool PlatformNvmePassthruCarried() { return sim::NvmePassthruCarried(); }

void* PlatformLibraryOpen(const char* pPath, int* pnError) { return sim::LibraryOpen(pPath, pnError); }

void* PlatformLibrarySymbol(void* hLibrary, const char* pName) { return sim::LibrarySymbol(hLibrary, pName); }

void PlatformLibraryClose(void* hLibrary) { sim::LibraryClose(hLibrary); }

std::string PlatformHostPath(const char* pHostPath) { return sim::MapHostPath(pHostPath); }

void PlatformSleepMs(unsigned int uiMilliseconds) { sim::SleepMs(uiMilliseconds); }

time_t PlatformTimeNow() { return sim::TimeNow(); }

uint64_t PlatformMonotonicMs() { return sim::MonotonicMs(); }
