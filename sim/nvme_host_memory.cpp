#include "sim/nvme_host_memory.h"

#include "sim/byte_util.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const uint32_t kEnableHostMemory = 0x1;  // EHM
// Where the host put the descriptor list, and how many 4 KiB-aligned chunks
// it handed over, unless the entry says otherwise.
const uint64_t kDefaultDescriptorListAddress = 0x000000012F400000ull;
const uint32_t kDefaultDescriptorEntries = 8;

const cJSON* Hmb(const DRIVE_REF& d) { return JsonItem(d.pEntry, "hmb"); }

// The host enables the buffer of a controller that asks for one (HMPRE > 0).
bool Enabled(const DRIVE_REF& d) { return JsonFlag(Hmb(d), "enabled", JsonU64(d.pEntry, "hmpre") != 0); }

}  // namespace

uint32_t NvmeHostMemoryBufferState(const DRIVE_REF& drive) { return Enabled(drive) ? kEnableHostMemory : 0; }

void NvmeHostMemoryBufferAttributes(const DRIVE_REF& drive, std::vector<uint8_t>* pData) {
  if (!Enabled(drive) || pData->size() < 16) return;
  const cJSON* h = Hmb(drive);
  const uint64_t address = JsonU64(h, "descriptor_address", kDefaultDescriptorListAddress);
  PutLe32(&(*pData)[0], static_cast<uint32_t>(JsonU64(h, "size", JsonU64(drive.pEntry, "hmpre"))));  // HSIZE
  PutLe32(&(*pData)[4], static_cast<uint32_t>(address));                                              // HMDLLA
  PutLe32(&(*pData)[8], static_cast<uint32_t>(address >> 32));                                        // HMDLUA
  PutLe32(&(*pData)[12], static_cast<uint32_t>(JsonU64(h, "descriptor_entries", kDefaultDescriptorEntries)));  // HMDLEC
}

}  // namespace sim
