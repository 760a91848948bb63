/*
 * Serves the simulated host's library calls with real dlopen handles, so symbol lookup and close
 * simply forward to the dynamic loader once opening has attached the packet server.
 */
#include "sim/raid_library_host.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "config/qpx_config.h"
#include "sim/raid_controller.h"

#ifndef QPX_SIM_RAID_LIBRARY
#error "QPX_SIM_RAID_LIBRARY names the simulated RAID library's shared object"
#endif

namespace sim {

namespace {

// The shared object's hook that hands it the packet server.
typedef void (*ATTACH_FN)(int (*pfnServe)(void* pPacket));
const char kAttachSymbol[] = "SimStorelibAttach";

// The error is optional and written on failure only; a successful open leaves it untouched.
void* Fail(int* pnError, int nError) {
  if (pnError) *pnError = nError;
  return nullptr;
}

}  // namespace

void* LibraryOpen(const char* pPath, int* pnError) {
  if (!pPath || pPath[0] != '/') return Fail(pnError, EINVAL);
  if (std::strcmp(pPath, qpxconfig::kRaidLibraryPath) != 0 || !RaidLibraryInstalled()) return Fail(pnError, ENOENT);
  void* hLibrary = dlopen(QPX_SIM_RAID_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
  if (!hLibrary) return Fail(pnError, ENOENT);
  ATTACH_FN pfnAttach = reinterpret_cast<ATTACH_FN>(dlsym(hLibrary, kAttachSymbol));
  if (!pfnAttach) {
    // Drops the reference dlopen took, since the caller gets no handle to close.
    dlclose(hLibrary);
    return Fail(pnError, ENOEXEC);
  }
  pfnAttach(RaidProcessLibCommand);
  return hLibrary;
}

void* LibrarySymbol(void* hLibrary, const char* pName) {
  // In glibc a null handle is RTLD_DEFAULT, which would search the whole process.
  return hLibrary && pName ? dlsym(hLibrary, pName) : nullptr;
}

void LibraryClose(void* hLibrary) {
  if (hLibrary) dlclose(hLibrary);
}

}  // namespace sim
