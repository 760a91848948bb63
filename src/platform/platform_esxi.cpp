// The real ESXi host: host programs through posix_spawn (program_spawn.h),
// disk devices through open and ioctl(SG_IO), the VMkernel management library
// linked on the host, run-time libraries (the PCI access library among them)
// through dlopen, digests through the kernel crypto socket (AF_ALG), host
// paths unchanged.
#include "config/qpx_config.h"
#include "platform/platform.h"
#include "platform/program_spawn.h"
#include "platform/vmk_mgmt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/if_alg.h>
#include <sys/socket.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

int PlatformRunProgram(const std::vector<std::string>& argv, std::string* pOutput,
                       int* pExitStatus, std::string* pErrorOutput) {
  // Every outcome other than SPAWN_RAN becomes -1. A program that ran but reported failure still
  // gives 0, so callers have to look at *pExitStatus as well.
  return SpawnProgram(argv, pOutput, pExitStatus, qpxconfig::kHostProgramTimeLimitMs, pErrorOutput) == SPAWN_RAN
             ? 0
             : -1;
}

// True says only that something exists at the path, not that it is a disk or can be opened. A null
// path gives false.
bool PlatformDeviceExists(const char* pPath) {
  struct stat st;
  return pPath && stat(pPath, &st) == 0;
}

// O_NONBLOCK keeps the open from waiting for the device. The caller owns the descriptor and gives
// it back through PlatformDeviceClose.
int PlatformDeviceOpen(const char* pPath) { return open(pPath, O_RDONLY | O_NONBLOCK); }

int PlatformDeviceSgIo(int nFd, sg_io_hdr_t* pHeader) { return ioctl(nFd, SG_IO, pHeader); }

void PlatformDeviceClose(int nFd) {
  // Lets a caller pass on the -1 of a failed open without a check of its own.
  if (nFd >= 0) close(nFd);
}

void* PlatformLibraryOpen(const char* pPath, int* pnError) {
  if (pPath == nullptr || pPath[0] != '/') {
    if (pnError) *pnError = EINVAL;
    return nullptr;
  }
  // Cleared first, so that a value left by some earlier call is not reported as the reason dlopen
  // failed.
  errno = 0;
  // RTLD_LOCAL keeps the library's symbols out of the resolution of libraries loaded later; they
  // are reached through PlatformLibrarySymbol with this handle.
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

namespace {

// The PCI access library's structures, declared here only as far as this
// program reads them: the head of the access (up to its device list) and
// the head of a device (link and location).
struct LIBPCI_DEV {
  LIBPCI_DEV* next;
  uint16_t usDomain;
  uint8_t bus, dev, func;
};
// The order and types of the fields must match the library's own structure, because devices is
// found by its offset. The library allocates the object and it may be longer than declared here,
// so it must be used through the pointer only, never created or copied.
struct LIBPCI_ACCESS {
  unsigned int uiMethod;
  int nWriteable;
  int nBusCentric;
  char* strIdFileName;
  int nFreeIdName;
  int nNumericIds;
  unsigned int uiLookupMode;
  int nDebugging;
  void (*pfnError)(char*, ...);
  void (*pfnWarning)(char*, ...);
  void (*pfnDebug)(char*, ...);
  LIBPCI_DEV* devices;
};

typedef LIBPCI_ACCESS* (*PCI_ALLOC_FN)();
typedef void (*PCI_ACCESS_FN)(LIBPCI_ACCESS*);
typedef uint32_t (*PCI_READ_LONG_FN)(LIBPCI_DEV*, int);
typedef int (*PCI_WRITE_LONG_FN)(LIBPCI_DEV*, int, uint32_t);

struct LIBPCI {
  void* hLibrary;
  PCI_ALLOC_FN pfnAlloc;
  PCI_ACCESS_FN pfnInit, pfnScanBus, pfnCleanup;
  PCI_READ_LONG_FN pfnReadLong;
  PCI_WRITE_LONG_FN pfnWriteLong;
  LIBPCI_ACCESS* pAccess;
};
// The one PCI state that all PlatformPci functions share. A set hLibrary means loaded, a set
// pAccess means a scan is open. The order is load, scan, reads and writes, cleanup, unload.
// Nothing locks it, so calls must not overlap between threads.
LIBPCI gPci;

template <typename FN>
FN PciSymbol(const char* strName) {
  // A missing symbol comes back as a null function pointer, which lets PlatformPciLoad look up all
  // names first and test them together.
  return reinterpret_cast<FN>(PlatformLibrarySymbol(gPci.hLibrary, strName));
}

}  // namespace

int PlatformPciLoad(int* pnError) {
  // Loads are not counted: a repeated one changes nothing, and a single PlatformPciUnload closes
  // the library for every user.
  if (gPci.hLibrary) return 0;
  gPci.hLibrary = PlatformLibraryOpen(qpxconfig::kPciLibraryPath, pnError);
  if (!gPci.hLibrary) return -1;
  gPci.pfnAlloc = PciSymbol<PCI_ALLOC_FN>("pci_alloc");
  gPci.pfnInit = PciSymbol<PCI_ACCESS_FN>("pci_init");
  gPci.pfnScanBus = PciSymbol<PCI_ACCESS_FN>("pci_scan_bus");
  gPci.pfnCleanup = PciSymbol<PCI_ACCESS_FN>("pci_cleanup");
  gPci.pfnReadLong = PciSymbol<PCI_READ_LONG_FN>("pci_read_long");
  gPci.pfnWriteLong = PciSymbol<PCI_WRITE_LONG_FN>("pci_write_long");
  if (!gPci.pfnAlloc || !gPci.pfnInit || !gPci.pfnScanBus || !gPci.pfnCleanup || !gPci.pfnReadLong ||
      !gPci.pfnWriteLong) {
    // No scan can be open yet, so pAccess is null and the unload does not call pfnCleanup, which
    // may itself be the missing entry. *pnError is not set for this case.
    PlatformPciUnload();
    return -2;
  }
  return 0;
}

bool PlatformPciScan(std::vector<PLATFORM_PCI_FUNCTION>* pFunctions) {
  pFunctions->clear();
  // Only one scan may be open. A second one before PlatformPciCleanup is refused with an empty
  // list, as overwriting pAccess would lose the first access without its cleanup.
  if (!gPci.hLibrary || gPci.pAccess) return false;
  gPci.pAccess = gPci.pfnAlloc();
  if (!gPci.pAccess) return false;
  gPci.pfnInit(gPci.pAccess);
  gPci.pfnScanBus(gPci.pAccess);
  // The handle is the library's own list node, not a copy, which is why it ends with the access.
  // The domain is not passed on, so functions in different domains can show the same bus, device
  // and function numbers.
  for (LIBPCI_DEV* p = gPci.pAccess->devices; p; p = p->next) pFunctions->push_back({p, p->bus, p->dev, p->func});
  return true;
}

uint32_t PlatformPciReadLong(void* hFunction, int nOffset) {
  // Without an open scan or a handle the result is all ones, which is also what a PCI read of an
  // absent function gives; a caller cannot tell the two apart.
  return gPci.pAccess && hFunction ? gPci.pfnReadLong(static_cast<LIBPCI_DEV*>(hFunction), nOffset) : 0xFFFFFFFFu;
}

void PlatformPciWriteLong(void* hFunction, int nOffset, uint32_t uiValue) {
  if (gPci.pAccess && hFunction) gPci.pfnWriteLong(static_cast<LIBPCI_DEV*>(hFunction), nOffset, uiValue);
}

void PlatformPciCleanup() {
  if (gPci.pAccess) gPci.pfnCleanup(gPci.pAccess);
  // Marks the scan as closed: reads and writes now stop at their check, a new scan may start, and
  // a second cleanup does nothing.
  gPci.pAccess = nullptr;
}

void PlatformPciUnload() {
  // Has to come before the library is closed, since pfnCleanup points into its code. The reset at
  // the end drops the remaining pointers and lets PlatformPciLoad start afresh.
  PlatformPciCleanup();
  if (gPci.hLibrary) PlatformLibraryClose(gPci.hLibrary);
  gPci = LIBPCI{};
}

std::string PlatformHostPath(const char* pHostPath) { return pHostPath ? pHostPath : ""; }

void PlatformSleepMs(unsigned int uiMilliseconds) { usleep(uiMilliseconds * 1000u); }

time_t PlatformTimeNow() { return time(nullptr); }

uint64_t PlatformMonotonicMs() {
  struct timespec ts;
  // This clock does not jump when the wall-clock time is set, but its start is arbitrary, so only
  // differences mean something. Fractions of a millisecond are cut off: 2 s and 500999999 ns give
  // 2500.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The management user library of the host; linked on the ESXi host only.
extern "C" {
int vmk_MgmtUserInit(vmk_MgmtApiSignature* signature, uint64_t cookie, vmk_MgmtUserHandle* handle);
// Arguments after callbackId are variadic and escape type checking; PlatformMgmtInvoke passes
// exactly two pointers.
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

#ifndef SOL_ALG
// For system headers that do not define it; 279 is the number Linux uses.
#define SOL_ALG 279
#endif

namespace {

// Closes a socket descriptor on every path.
struct SocketCloser {
  // A copy would close the same descriptor a second time, so keep these objects as plain locals.
  int fd;
  ~SocketCloser() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

int PlatformDigest(const char* strAlgo, const unsigned char* pData, size_t nData, const unsigned char* pKey,
                   size_t nKey, unsigned char* pDigest, size_t nDigest) {
  // The kernel interface takes two sockets: this one is bound to the algorithm and holds the key,
  // and accept on it yields a second one that carries the message and returns the digest.
  SocketCloser alg{socket(AF_ALG, SOCK_SEQPACKET, 0)};
  if (alg.fd < 0) {
    perror("socket");
    return -1;
  }
  struct sockaddr_alg sa;
  memset(&sa, 0, sizeof sa);
  sa.salg_family = AF_ALG;
  strncpy(reinterpret_cast<char*>(sa.salg_type), "hash", sizeof sa.salg_type - 1);
  // The zeroed structure and the length less one keep the name terminated; a longer name is cut.
  strncpy(reinterpret_cast<char*>(sa.salg_name), strAlgo, sizeof sa.salg_name - 1);
  if (bind(alg.fd, reinterpret_cast<struct sockaddr*>(&sa), sizeof sa) != 0) {
    perror("bind");
    return -1;
  }
  // Only this algorithm name gets a key; for others setsockopt is not reached. The key has to be
  // set before accept, because the operation socket works with the key of the bound one.
  if (strcmp(strAlgo, "hmac(sha256)") == 0 &&
      setsockopt(alg.fd, SOL_ALG, ALG_SET_KEY, pKey, static_cast<socklen_t>(nKey)) != 0) {
    perror("setsockopt");
    return -1;
  }
  SocketCloser op{accept(alg.fd, nullptr, nullptr)};
  if (op.fd < 0) {
    perror("accept");
    return -1;
  }
  // A partial send goes on with the rest; MSG_MORE keeps the hash open
  // until the read finishes it.
  for (size_t nSent = 0; nSent < nData;) {
    const ssize_t n = send(op.fd, pData + nSent, nData - nSent, MSG_MORE);
    if (n <= 0) {
      perror("send");
      return -1;
    }
    nSent += static_cast<size_t>(n);
  }
  // Reading finishes the hash. With nData 0 nothing was sent, and this asks for the digest of the
  // empty message. A short read counts as failure: sha256 yields 32 bytes, so an nDigest of 64
  // would end here.
  if (read(op.fd, pDigest, nDigest) != static_cast<ssize_t>(nDigest)) {
    perror("read");
    return -1;
  }
  return 0;
}
