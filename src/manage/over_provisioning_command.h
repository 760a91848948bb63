// Over-provisioning branch of the manage command (-M -o, -M -O): the IDEMA
// conversions of a capacity in gigabytes and the changes of the drive.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// The last LBA of a SATA or SAS drive for ullGigabytes by the IDEMA rule
// (1953504 x GB + 21167) into *pullLastLBA; nCapacityGB is the part-number
// capacity (7681 on a 7680 GB drive is taken as 7680). 6 when the request is
// above nCapacityGB. A SATA last LBA above ullNativeMax becomes ullNativeMax.
QPX_STATUS OverProvisioningLastLBA(DRIVE_TYPE eType, uint64_t ullGigabytes, int nCapacityGB, uint64_t ullNativeMax,
                                   uint64_t* pullLastLBA);

// The namespace size in blocks of an NVMe drive for ullGigabytes (cap + 1 is
// taken as cap) into *pullBlocks: 6 when the IDEMA byte count is above
// ullTotalCapacity (TNVMCAP) or overflows; 512- and 4096-byte blocks by the
// IDEMA counts, other block sizes keep the value; the low 12 bits cleared.
QPX_STATUS NvmeOverProvisioningBlocks(uint64_t ullGigabytes, int nCapacityGB, uint16_t usBlockSize,
                                      uint64_t ullTotalCapacity, uint64_t* pullBlocks);

// Flags 11 and 12 of the manage command on gpQuveraDrive.
QPX_STATUS ManageOverProvisioning(PCOMMONVARIABLES pRecord);

// Erases the SATA or SAS gpQuveraDrive and gives it the last LBA
// ullMaxAddress, after the checks, the warning and the prompt.
QPX_STATUS ChangeOverProvisioning(unsigned long long ullMaxAddress);

// Deletes the only namespace of an NVMe drive and creates and attaches one
// of ullNamespaceSize blocks in the old LBA format.
QPX_STATUS NVMEChangeOverProvision(PDRIVE_INFO pDrive, unsigned long long ullNamespaceSize, unsigned char ucDPS,
                                   unsigned char ucNMIC);
