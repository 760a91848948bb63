// The simulated host: every call is served by sim/ (QPX_SIM_HOST).
#include "platform/platform.h"
#include "platform/vmk_mgmt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include "sim/disk_devices.h"
#include "sim/host_crypto.h"
#include "sim/host_programs.h"
#include "sim/nvme_mgmt.h"
#include "sim/pci_config_space.h"
#include "sim/raid_library_host.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"

// Serves the platform calls from the simulated host. Each function except PlatformDigest hands its
// arguments unchanged to one sim function and passes back whatever that returns, so the meaning of
// handles and error values is set in sim/. No state is kept here between calls. PlatformDigest
// does its own work: it asks sim whether the host has kernel crypto, computes the digest with
// libcrypto, and answers 0, or -1 after a perror line.
int PlatformRunProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus,
                       std::string* pErrorOutput) {
  return sim::RunProgram(argv, pOutput, pExitStatus, pErrorOutput);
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

int PlatformPciLoad(int* pnError) { return sim::PciLoad(pnError); }

bool PlatformPciScan(std::vector<PLATFORM_PCI_FUNCTION>* pFunctions) { return sim::PciScan(pFunctions); }

uint32_t PlatformPciReadLong(void* hFunction, int nOffset) { return sim::PciReadLong(hFunction, nOffset); }

void PlatformPciWriteLong(void* hFunction, int nOffset, uint32_t uiValue) {
  sim::PciWriteLong(hFunction, nOffset, uiValue);
}

void PlatformPciCleanup() { sim::PciCleanup(); }

void PlatformPciUnload() { sim::PciUnload(); }

std::string PlatformHostPath(const char* pHostPath) { return sim::MapHostPath(pHostPath); }

void PlatformSleepMs(unsigned int uiMilliseconds) { sim::SleepMs(uiMilliseconds); }

time_t PlatformTimeNow() { return sim::TimeNow(); }

uint64_t PlatformMonotonicMs() { return sim::MonotonicMs(); }

// This machine's kernel has no AF_ALG: the digests come from libcrypto, and
// the simulated host can take them away (no kernel crypto) as a host fault.
int PlatformDigest(const char* strAlgo, const unsigned char* pData, size_t nData, const unsigned char* pKey,
                   size_t nKey, unsigned char* pDigest, size_t nDigest) {
  // Asked before the algorithm name is looked at, so a host without kernel crypto fails this way
  // even for an unknown name. errno is set first because perror builds its message from it.
  if (!sim::HostHasKernelCrypto()) {
    errno = EAFNOSUPPORT;
    perror("socket");
    return -1;
  }
  // Gives libcrypto a readable address when the message or key is null. Only one byte lies behind
  // it, so a null pointer has to come with length zero.
  static const unsigned char kEmpty[1] = {0};
  const unsigned char* pMessage = pData ? pData : kEmpty;
  unsigned int uiLength = 0;
  bool bDone = false;
  if (strcmp(strAlgo, "hmac(sha256)") == 0) {
    // The size test comes first and && stops there, so the 32-byte result is not written to a
    // buffer declared with another size.
    bDone = nDigest == 32 && HMAC(EVP_sha256(), pKey ? pKey : kEmpty, static_cast<int>(nKey), pMessage, nData,
                                  pDigest, &uiLength) != nullptr;
  } else if (strcmp(strAlgo, "sha256") == 0 || strcmp(strAlgo, "md5") == 0) {
    // One letter decides, since only sha256 and md5 reach this branch. The key plays no part in
    // either.
    const EVP_MD* pMd = strAlgo[0] == 's' ? EVP_sha256() : EVP_md5();
    // The digest size is 32 for SHA-256 and 16 for MD5. A call for md5 with nDigest 32 compares 32
    // with 16, skips EVP_Digest and ends below with EIO.
    bDone = nDigest == static_cast<size_t>(EVP_MD_size(pMd)) &&
            EVP_Digest(pMessage, nData, pDigest, &uiLength, pMd, nullptr) == 1;
  } else {
    errno = ENOENT;
    perror("bind");
    return -1;
  }
  if (!bDone || uiLength != nDigest) {
    errno = EIO;
    perror("read");
    return -1;
  }
  return 0;
}
