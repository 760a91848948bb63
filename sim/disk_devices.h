// The host's disk devices under "/vmfs/devices/disks/": one per SATA and SAS
// drive entry that has not vanished. Open gives a real descriptor (of
// /dev/null) that names the device; SG_IO on it is answered by the drive.
#pragma once

#include <scsi/sg.h>

namespace sim {

bool DeviceExists(const char* pPath);
int DeviceOpen(const char* pPath);
int DeviceSgIo(int nFd, sg_io_hdr_t* pHeader);
void DeviceClose(int nFd);

// Forgets the open devices (closing their descriptors).
void ResetDiskDevices();

}  // namespace sim
