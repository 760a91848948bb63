// The host memory buffer feature (0Dh) of a simulated NVMe controller, as
// Get Features reports it: whether the host enabled the buffer (completion
// dword 0 bit 0, EHM) and the host memory buffer attributes data. Values
// come from the entry's "hmb" member and its Identify Controller HMPRE
// (sim/README.md).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/drive_entry.h"

namespace sim {

// Completion dword 0 of Get Features 0Dh: EHM when the buffer is enabled.
uint32_t NvmeHostMemoryBufferState(const DRIVE_REF& drive);

// The attributes data (4096 bytes, zero-filled by the caller): HSIZE (4 KiB
// units) at 0, the descriptor list address (HMDLLA 4-7, HMDLUA 8-11) and
// the descriptor entry count (HMDLEC) at 12; all zero while not enabled.
void NvmeHostMemoryBufferAttributes(const DRIVE_REF& drive, std::vector<uint8_t>* pData);

}  // namespace sim
