// Zoned namespace I/O commands of a simulated NVMe controller (NVMe Zoned
// Namespace command set): Zone Management Receive (7Ah, report zones) and
// Zone Management Send (79h), and the Changed Zone List log (BFh).
//
// A zoned namespace ("zoned": true) is cut into zones of the drive's
// "zns".zone_size blocks (the last one may be shorter). A zone's state and
// write pointer live in the namespace's "zone_states" object, keyed by the
// zone index; a zone without an entry is empty with its write pointer at its
// start. "changed_zones" (a count) fills log BFh with the start LBAs of the
// first zones, at most 511 of them; 65535 reads as "too many".
#include <algorithm>
#include <string>

#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"
#include "sim/nvme_logs.h"

namespace sim {

namespace {

// A state must fit in four bits, because the zone report shifts it into the high half of a byte.
const uint8_t kEmpty = 1, kImplicitlyOpened = 2, kExplicitlyOpened = 3, kClosed = 4, kReadOnly = 13, kFull = 14,
              kOffline = 15;
const uint8_t kSequentialWriteRequired = 2;
const uint32_t kAllNamespaces = 0xFFFFFFFFu;
const size_t kDescriptorBytes = 64, kHeaderBytes = 64;

// One zone as worked out for a single command. ullWritePointer is an absolute block address here,
// while "wp" in "zone_states" counts from the zone's start.
struct ZONE {
  uint64_t ullStart, ullCapacity, ullWritePointer;
  uint8_t ucState;
};

// Shared gate of both zone commands. On null the failure is already in pReply, so the caller just
// returns. A namespace that exists but isn't zoned, or a drive without "zns", answers invalid
// opcode, as if the command set were absent.
const cJSON* ZonedNamespace(const DRIVE_REF& drive, uint32_t uiNsid, NVME_REPLY* pReply) {
  const cJSON* ns = NvmeNamespace(drive.pEntry, uiNsid);
  if (!ns) {
    NvmeFail(pReply, 0, kNvmeScInvalidNamespace);
    return nullptr;
  }
  if (!JsonFlag(ns, "zoned") || !JsonItem(drive.pEntry, "zns")) {
    NvmeFail(pReply, 0, kNvmeScInvalidOpcode);
    return nullptr;
  }
  return ns;
}

uint64_t ZoneSize(const DRIVE_REF& drive) {
  // The floor of 1 matters: with a size of 0 the loop in Zones would never advance and
  // ZoneManagementSend would divide by zero.
  return std::max<uint64_t>(1, JsonU64(JsonItem(drive.pEntry, "zns"), "zone_size", 0x80000));
}

// Rebuilds the zone list from the drive entry, so the vector index is the zone index. With 1200000
// blocks and a zone size of 524288 it yields three zones, the last holding the remaining 151424
// blocks.
std::vector<ZONE> Zones(const DRIVE_REF& drive, const cJSON* ns) {
  const uint64_t size = ZoneSize(drive), blocks = JsonU64(ns, "blocks");
  const cJSON* states = JsonItem(ns, "zone_states");
  std::vector<ZONE> zones;
  for (uint64_t start = 0, i = 0; start < blocks; start += size, ++i) {
    const cJSON* z = JsonItem(states, std::to_string(i).c_str());
    const uint64_t cap = std::min(size, blocks - start);
    zones.push_back({start, cap, start + JsonU64(z, "wp"), static_cast<uint8_t>(JsonU64(z, "state", kEmpty))});
  }
  return zones;
}

// The reporting option's state filter (0: every zone).
bool Matches(uint8_t ucOption, uint8_t ucState) {
  // Indexed by the reporting option, whose order isn't that of the state values: option 5 selects
  // full (14) and option 6 read-only (13). An option above 7 matches no zone, which gives an empty
  // report rather than an error.
  static const uint8_t kByOption[] = {0, kEmpty, kImplicitlyOpened, kExplicitlyOpened, kClosed, kFull, kReadOnly,
                                      kOffline};
  return ucOption == 0 || (ucOption < sizeof kByOption && kByOption[ucOption] == ucState);
}

void ZoneManagementReceive(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const cJSON* ns = ZonedNamespace(drive, req.uiNsid, pReply);
  if (!ns) return;
  // The high dword is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // Cdw(11) = 1 with Cdw(10) = 0 gives block 100000000h.
  const uint64_t slba = req.Cdw(10) | static_cast<uint64_t>(req.Cdw(11)) << 32;
  // The dword count is zero-based: 1023 asks for 4096 bytes. Widening first keeps FFFFFFFFh + 1
  // from wrapping to 0.
  const uint64_t bytes = (static_cast<uint64_t>(req.Cdw(12)) + 1) * 4;
  const uint32_t cdw13 = req.Cdw(13);
  const uint8_t action = cdw13 & 0xFF, option = (cdw13 >> 8) & 0xFF;
  const bool partial = (cdw13 >> 16) & 1;
  if (action != 0 || bytes < kHeaderBytes || slba >= JsonU64(ns, "blocks")) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  std::vector<ZONE> selected;
  // Comparing the zone's end with slba keeps the zone that contains slba, even when slba lies in
  // its middle. With zones of 80000h blocks, slba 80010h drops zone 0 and starts the report at
  // zone 1.
  for (const ZONE& z : Zones(drive, ns))
    if (z.ullStart + z.ullCapacity > slba && Matches(option, z.ucState)) selected.push_back(z);
  // Only whole descriptors count: a 4096-byte buffer has room for (4096 - 64) / 64 = 63 zones.
  const size_t room = static_cast<size_t>((std::min<uint64_t>(bytes, req.uiLength) - kHeaderBytes) / kDescriptorBytes);
  const size_t shown = std::min(room, selected.size());
  pReply->data.assign(kHeaderBytes + shown * kDescriptorBytes, 0);
  // If ten zones match and three fit, a partial report says 3 and a full one says 10, which tells
  // the host how large a buffer to bring.
  PutLe64(&pReply->data[0], partial ? shown : selected.size());
  for (size_t i = 0; i < shown; ++i) {
    uint8_t* d = &pReply->data[kHeaderBytes + i * kDescriptorBytes];
    d[0] = kSequentialWriteRequired;
    d[1] = static_cast<uint8_t>(selected[i].ucState << 4);
    PutLe64(d + 8, selected[i].ullCapacity);
    PutLe64(d + 16, selected[i].ullStart);
    PutLe64(d + 24, selected[i].ullWritePointer);
  }
}

// Finds the namespace inside the entry being updated, because ZonedNamespace returns a const
// pointer that can't be edited. A missing list or identifier gives null.
cJSON* MutableNamespace(cJSON* pDrive, uint32_t uiNsid) {
  cJSON* list = cJSON_GetObjectItemCaseSensitive(pDrive, "namespaces");
  cJSON* ns = nullptr;
  cJSON_ArrayForEach(ns, list) if (JsonU64(ns, "id") == uiNsid) return ns;
  return nullptr;
}

// Zone send actions: 1 close, 2 finish, 3 open, 4 reset, 5 offline.
void ZoneManagementSend(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const cJSON* ns = ZonedNamespace(drive, req.uiNsid, pReply);
  if (!ns) return;
  const uint64_t slba = req.Cdw(10) | static_cast<uint64_t>(req.Cdw(11)) << 32;
  const uint8_t action = req.Cdw(13) & 0xFF;
  const bool all = (req.Cdw(13) >> 8) & 1;
  const std::vector<ZONE> zones = Zones(drive, ns);
  const uint64_t size = ZoneSize(drive);
  // Without the "all" bit, slba must be the exact first block of an existing zone. With it, slba
  // is ignored.
  if (action < 1 || action > 5 || (!all && (slba % size != 0 || slba / size >= zones.size())))
    return NvmeFail(pReply, 0, kNvmeScInvalidField);
  // The lambda borrows zones and size by reference, so it has to run before this function returns.
  // The write pointers it stores come from the zones read before the update.
  UpdateDrive(drive.strId, [&](cJSON* e) {
    cJSON* target = MutableNamespace(e, req.uiNsid);
    if (!target) return;
    if (!cJSON_GetObjectItemCaseSensitive(target, "zone_states")) cJSON_AddObjectToObject(target, "zone_states");
    cJSON* states = cJSON_GetObjectItemCaseSensitive(target, "zone_states");
    // One loop serves both cases: all zones, or just the one from slba / size up to the next
    // index.
    for (size_t i = all ? 0 : static_cast<size_t>(slba / size); i < (all ? zones.size() : slba / size + 1); ++i) {
      const uint8_t state = action == 1 ? kClosed : action == 2 ? kFull : action == 3 ? kExplicitlyOpened
                            : action == 4 ? kEmpty : kOffline;
      // Stored relative to the zone's start. Reset gives 0 and finish gives the zone's own
      // capacity, which is smaller for a short last zone. The other actions keep the position: a
      // pointer at 80010h in a zone starting at 80000h is stored as 10h.
      const uint64_t wp = action == 4 ? 0 : action == 2 ? zones[i].ullCapacity
                                                         : zones[i].ullWritePointer - zones[i].ullStart;
      cJSON* z = cJSON_CreateObject();
      cJSON_AddNumberToObject(z, "state", state);
      cJSON_AddNumberToObject(z, "wp", static_cast<double>(wp));
      JsonSet(states, std::to_string(i).c_str(), z);
    }
  });
}

const size_t kChangedZoneLogBytes = 4096;
// Eight header bytes plus 511 addresses of 8 bytes fill the 4096-byte log exactly, so raising this
// without the log size would write past its end.
const uint64_t kChangedZonesCapacity = 511;

// Returns false for the all-namespaces identifier too, since the list belongs to one namespace.
bool ChangedZoneListLog(const DRIVE_REF& drive, const NVME_REQUEST& req, std::vector<uint8_t>* pLog) {
  const cJSON* ns = req.uiNsid == kAllNamespaces ? nullptr : NvmeNamespace(drive.pEntry, req.uiNsid);
  if (!ns || !JsonFlag(ns, "zoned")) return false;
  pLog->assign(kChangedZoneLogBytes, 0);
  // Clamped before the 16-bit store; otherwise 65536 would be written as 0 instead of reading as
  // too many.
  const uint64_t count = std::min<uint64_t>(JsonU64(ns, "changed_zones"), 0xFFFF);
  PutLe16(&(*pLog)[0], static_cast<uint16_t>(count));
  if (count == 0xFFFF) return true;
  const uint64_t size = ZoneSize(drive);
  for (uint64_t i = 0; i < std::min(count, kChangedZonesCapacity); ++i) PutLe64(&(*pLog)[8 + i * 8], i * size);
  return true;
}

const NVME_HANDLER gaZonedIo[] = {
    {0x79, SIM_DATA_ANY, ZoneManagementSend},
    {0x7A, SIM_DATA_IN, ZoneManagementReceive},
};
const NVME_LOG_PAGE gaZonedLogs[] = {{0xBF, ChangedZoneListLog}};

}  // namespace

// A const at namespace scope has internal linkage by default; extern lets other source files link
// to these sets.
extern const NVME_HANDLER_SET gNvmeZonedIoHandlers = {gaZonedIo, sizeof gaZonedIo / sizeof gaZonedIo[0]};
extern const NVME_LOG_SET gNvmeZonedLogs = {gaZonedLogs, 1};

}  // namespace sim
