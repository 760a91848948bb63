// Facts of the host that go into the drive records and some outputs (host
// name, operating system, the driver that serves a drive), and the
// host-dependent questions that have a fixed answer on this host.
#pragma once

#include "base/status.h"
#include "drive/drive_info.h"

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

// A one-line description of the operating system (on this host: system
// name, release and machine), cut to fit nBufferSize bytes; "NA" when the
// system facts cannot be read.
void GetOSString(char* strOperatingSystem, unsigned int nBufferSize);

// Every SATA and SAS drive is a SCSI disk on this host: 1.
int IsScsiDiskDriver(PDRIVE_INFO pDrive);

// Resets an NVMe controller through its device file. Returns the open's
// failure (2 for an adapter name, which names no device file), else 7: the
// host's device files answer no reset request.
QPX_STATUS ResetNVMEController(PDRIVE_INFO pDrive);

// Boot-partition register access is not offered by this host: both answer
// 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED) without touching the drive.
QPX_STATUS IsBootPartitionSupported(PDRIVE_INFO pDrive, bool* pbIsSupported);
QPX_STATUS GetBootPartitionInfo(PDRIVE_INFO pDrive);
