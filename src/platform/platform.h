// The seam between qpxcli and the host it runs on.
//
// Every call that belongs to the ESXi host goes through the functions below;
// no other code runs host programs, issues SG_IO, calls the VMkernel
// management library, loads run-time libraries or reads the host clock.
// Two backends define them, chosen when the project is configured:
//   platform_esxi.cpp  the real host calls; host paths unchanged
//   platform_sim.cpp   the simulated host of sim/ (QPX_SIM_HOST)
//
// Functions a backend defines, by kind:
//   Host programs   PlatformRunProgram
//   Disk devices    PlatformDeviceExists, PlatformDeviceOpen, PlatformDeviceSgIo,
//                   PlatformDeviceClose
//   NVMe management PlatformMgmtInit, PlatformMgmtInvoke, PlatformMgmtDestroy
//                   (declared in vmk_mgmt.h), PlatformNvmePassthruCarried
//   Run-time libs   PlatformLibraryOpen, PlatformLibrarySymbol, PlatformLibraryClose
//   PCI config      PlatformPciLoad, PlatformPciScan, PlatformPciReadLong,
//                   PlatformPciWriteLong, PlatformPciCleanup, PlatformPciUnload
//   Host paths      PlatformHostPath
//   Time            PlatformSleepMs, PlatformTimeNow, PlatformMonotonicMs
//   Digests         PlatformDigest
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <scsi/sg.h>

// ---- Host programs ---------------------------------------------------------

// Runs a host program with an argument vector (argv[0] is the program name,
// looked up on the host's PATH; no shell is involved). Standard output is
// collected into *pOutput (may be null), the exit status into *pExitStatus
// (may be null), standard error into *pErrorOutput (may be null; it never
// reaches this process's console either way). A program still running after
// qpxconfig::kHostProgramTimeLimitMs is ended. Returns 0 when the program
// ran to its end, -1 when it could not be started or was ended at the bound
// (its output is then dropped).
int PlatformRunProgram(const std::vector<std::string>& argv, std::string* pOutput,
                       int* pExitStatus, std::string* pErrorOutput = nullptr);

// ---- Disk devices ----------------------------------------------------------

// Device paths are host paths under "/vmfs/devices/disks/".
bool PlatformDeviceExists(const char* pPath);
// Opens a disk device read-only and non-blocking; returns a descriptor or -1
// with errno set.
int PlatformDeviceOpen(const char* pPath);
// Issues one SG_IO request; returns the ioctl result (negative with errno set
// on failure). The reply fields of *pHeader are filled as the host fills them.
int PlatformDeviceSgIo(int nFd, sg_io_hdr_t* pHeader);
void PlatformDeviceClose(int nFd);

// ---- NVMe management -------------------------------------------------------

// True when the host's NVMe driver carries the raw entries: an admin command
// addressed by adapter name (the pass-through command) and NVMe I/O
// commands. The ESXi host's driver offers neither to this program.
bool PlatformNvmePassthruCarried();

// ---- Run-time libraries ----------------------------------------------------

// Opens a shared library by its absolute host path with lazy binding; a
// relative path or a bare name is refused (EINVAL), so that the loader's
// search path never decides which code runs. Returns a handle, or null with
// *pnError (may be null) set to the system error number.
void* PlatformLibraryOpen(const char* pPath, int* pnError);
// The address of an exported symbol of an open library, or null.
void* PlatformLibrarySymbol(void* hLibrary, const char* pName);
void PlatformLibraryClose(void* hLibrary);

// ---- PCI configuration space -----------------------------------------------

// One PCI function of a scan: hFunction names it to the read and write calls
// until PlatformPciCleanup.
typedef struct _PLATFORM_PCI_FUNCTION {
  void* hFunction;
  int nBus;
  int nDevice;
  int nFunction;
} PLATFORM_PCI_FUNCTION;

// Loads the host's PCI access library. 0; -1 when it cannot be opened
// (*pnError, may be null, the system error number); -2 when an entry point
// it needs is missing (nothing stays loaded).
int PlatformPciLoad(int* pnError);
// Makes the library's access, initialises it and scans the buses: the
// functions found, in the library's order. False when nothing is loaded or
// the access cannot be made.
bool PlatformPciScan(std::vector<PLATFORM_PCI_FUNCTION>* pFunctions);
// 32-bit configuration-space access of a scanned function at a byte offset
// (a multiple of 4).
uint32_t PlatformPciReadLong(void* hFunction, int nOffset);
void PlatformPciWriteLong(void* hFunction, int nOffset, uint32_t uiValue);
// Ends the scan's access; its function handles are invalid afterwards.
void PlatformPciCleanup();
// Closes the library (a scan still open is cleaned up first).
void PlatformPciUnload();

// ---- Host paths ------------------------------------------------------------

// Maps a path of the host's own file system ("/tmp/.vmhba1",
// "/scratch/log/qpxcli.log", "/opt/quvera/bin/LogSetting.ini") onto the host
// in use. Relative paths (the working directory's files) are returned as given.
std::string PlatformHostPath(const char* pHostPath);

// ---- Time ------------------------------------------------------------------

void PlatformSleepMs(unsigned int uiMilliseconds);
// Wall-clock time of the host, as time() gives it.
time_t PlatformTimeNow();
// A monotonic clock in milliseconds, for polling and time-outs.
uint64_t PlatformMonotonicMs();

// ---- Digests ---------------------------------------------------------------

// The digest of nData bytes of pData under a kernel crypto hash algorithm
// ("md5", "sha256", "hmac(sha256)"; pKey and nKey are the HMAC key and are
// ignored otherwise) into pDigest, which holds nDigest bytes, the
// algorithm's digest length. Every byte of the message is hashed. Returns 0,
// or -1 after printing the failing step's name and the system's error text
// on the error output (perror: "socket", "bind", "setsockopt", "accept",
// "send", "read").
int PlatformDigest(const char* strAlgo, const unsigned char* pData, size_t nData, const unsigned char* pKey,
                   size_t nKey, unsigned char* pDigest, size_t nDigest);
