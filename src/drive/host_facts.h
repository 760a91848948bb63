// Facts of the host that go into the drive records and some outputs (host
// name, operating system, the driver that serves a drive), and the
// host-dependent questions that have a fixed answer on this host.
#pragma once

#include <cstddef>

#include "base/status.h"
#include "record/drive_info.h"

// 0: the host's operating system is supported.
QPX_STATUS CheckIsSupportedOS();

// 1 when the host's system name is exactly "VMkernel", else 0 (also when the
// system facts cannot be read).
int IsVMware();

// Fills the record's sDriver: host name, operating system and, by drive
// type, the serving driver's name and version. Returns 0 or 5 (the system
// facts or the host's package list cannot be read).
QPX_STATUS GetDriverInfo(PDRIVE_INFO pDrive);

// The node name, cut to fit nBufferSize bytes with its end mark; "NA" when
// the system facts cannot be read.
void GetHostName(char* strHostName, int nBufferSize);

// A one-line description of the operating system, on this host the kernel
// name, release and machine, cut to fit nBufferSize bytes; "NA" when the
// system facts cannot be read.
void GetOSString(char* strOperatingSystem, unsigned int nBufferSize);

// Every SATA and SAS drive is a SCSI disk on this host: 1.
int IsScsiDiskDriver(PDRIVE_INFO pDrive);

// Resets an NVMe controller through its device file. Returns the open's
// failure (2 for an adapter name, which names no device file), else 7: the
// host's device files answer no reset request.
QPX_STATUS ResetNVMEController(PDRIVE_INFO pDrive);

// The host's release (uname -r), cut to fit nSize bytes; false when the
// system facts cannot be read.
bool GetHostRelease(char* strRelease, size_t nSize);

// Whether the driver of a drive type is loaded and serving: the host's drives
// of the type filter are counted first (a failed count is returned, none
// gives 9); for NVMe (3) the driver module must be loaded (else 28) and the
// management instance of some listed adapter must open within three passes
// (else 21). Any other type answers 18.
QPX_STATUS CheckIsDriverPresent(int nType);

// True (0) when the certificate folder "/root/.tss" holds "client.cer",
// "client.pem", "client.pfx" and "quvera.cer"; else false and 19.
QPX_STATUS CheckForTSSCert(bool* pbIsCertInstalled);

// Boot-partition register access is not offered by this host: all answer
// 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED) without touching the drive.
QPX_STATUS IsBootPartitionSupported(PDRIVE_INFO pDrive, bool* pbIsSupported);
QPX_STATUS GetBootPartitionInfo(PDRIVE_INFO pDrive);
QPX_STATUS SetBPRSelRegister(PDRIVE_INFO pDrive, unsigned int nBPRSel);
QPX_STATUS GetBPInfoReg(PDRIVE_INFO pDrive, unsigned int* pnBPInfo);
QPX_STATUS GetPhysicalMemory(PDRIVE_INFO pDrive, unsigned int uiSize, void** ppBuffer,
                             unsigned long long* pullPhysicalAddress);
QPX_STATUS ReleasePhysicalMemory(PDRIVE_INFO pDrive, void* pBuffer, unsigned int uiSize);
QPX_STATUS SetBPMBLRegister(PDRIVE_INFO pDrive, unsigned long long ullBPMBL);
