// PCI configuration space of the simulated host, behind the PCI calls of the
// platform seam. The scan lists every function of pci_functions.h (NVMe
// drives at their pci.address, the other "pci_devices"); reads of offsets
// 00h-FFh answer the synthesised configuration space. A function whose
// identifiers are those of a Drevik controller (qpx_config.h) also answers
// the maker's mailbox in its vendor registers 54h-6Ch, from the drive's
// "mailbox" member:
//   base     the base address the event-log dump command answers (32-bit)
//   image    a hex blob file in the host folder: controller memory from base;
//            without it the word at address A is A's low 32 bits, beyond
//            it the words read 0
//   timeout  "count": every command ends with the count at 1000 (timed out);
//            "silent": no command ever ends (neither done nor a count)
// Traced (kind "pci"): each mailbox command ("op" "mailbox" with "node",
// "opcode", "result"), each write to a register outside the window
// registers ("op" "write", "offset", "value"), and at the end of a scan the
// window reads of each function ("op" "window", "count").
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace sim {

// The contracts of PlatformPciLoad, PlatformPciScan, PlatformPciReadLong,
// PlatformPciWriteLong, PlatformPciCleanup and PlatformPciUnload. The host's
// faults.libpci_missing makes the load fail with ENOENT.
int PciLoad(int* pnError);
bool PciScan(std::vector<PLATFORM_PCI_FUNCTION>* pFunctions);
uint32_t PciReadLong(void* hFunction, int nOffset);
void PciWriteLong(void* hFunction, int nOffset, uint32_t uiValue);
void PciCleanup();
void PciUnload();

}  // namespace sim
