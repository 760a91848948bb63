// The PCIe mailbox event log of a Drevik controller at a PCI location, read
// through the controller's configuration space (the host's PCI library),
// also when the drive no longer answers NVMe commands.
#pragma once

#include <cstdint>

#include "base/status.h"

// Collects the event log of the controller at nBus:nDevice.nFunction into a
// small package (timestamp, host configuration, drive-info.txt and
// Controller/nvmelog_FD.bin) and archives it to strZipFile like the
// collector. Prints its own result lines and status block; 0, 6 (a location
// outside PCI's ranges, before anything is made), 19 (no PCI library), 24
// (lspci failed), 18 (not a Drevik controller), 7 (the dump timed out; the
// package is archived all the same), or the setup's or the archive's status.
QPX_STATUS RetrievePCIEData(int nBus, int nDevice, int nFunction, char* strZipFile);

// Loads the host's PCI library; 0 or 19 (QPX_STATUS_SYSTEM_ERROR), logged.
QPX_STATUS LoadPCIDll();
void UnloadPCIDLL();

// One mailbox command to the controller dev: the task node_id, the opcode,
// the reply size in 32-bit words and param_cnt parameter words. The status
// register is polled every 100 ms (on the host's clock) until the command is
// done, the controller's count reaches 1000, or 1,000 polls have passed.
// 0 when done, 7 (QPX_STATUS_IO_ERROR) otherwise.
QPX_STATUS drevik_send_pcie_vipc_cmd(void* dev, uint32_t node_id, uint32_t opcode, uint32_t ret_size,
                                     const uint32_t* param, uint32_t param_cnt);
