// The ring logs (E3h, E4h, E8h, EAh) of simulated drives of the Tirnel
// group, from the drive's side: a 32-byte header (log id in byte 0, current
// size at 4, maximum size at 8, write pointer at 12, little-endian), then the
// ring; byte i of the ring (i >= 32) is (id + i) mod 256. The drive writes
// on while the host copies: every header read with log-specific field 1
// (CDW10 bit 8) first moves the write pointer to the next value of "moves".
//
//   "ring_logs": {"0xE3": {"current": n, "max": n, "wp": n, "moves": [n, ...]}}
//
// Current and maximum sizes default to the write pointer (not wrapped once
// current < max; wrapped when they are equal).
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"
#include "sim/nvme_logs.h"

namespace sim {

namespace {

const size_t kHeader = 32;
const uint32_t kLsp1 = 1u << 8;

cJSON* RingEntry(cJSON* pDrive, uint8_t ucId) {
  cJSON* logs = cJSON_GetObjectItemCaseSensitive(pDrive, "ring_logs");
  for (cJSON* m = cJSON_IsObject(logs) ? logs->child : nullptr; m; m = m->next)
    if (m->string && std::strtoul(m->string, nullptr, 0) == ucId) return m;
  return nullptr;
}

// The next write pointer of "moves" becomes "wp".
void MoveWritePointer(const DRIVE_REF& drive, uint8_t ucId) {
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* ring = RingEntry(d, ucId);
    cJSON* moves = ring ? cJSON_GetObjectItemCaseSensitive(ring, "moves") : nullptr;
    if (!cJSON_IsArray(moves) || cJSON_GetArraySize(moves) == 0) return;
    JsonSet(ring, "wp", cJSON_CreateNumber(JsonItemU64(cJSON_GetArrayItem(moves, 0))));
    cJSON_DeleteItemFromArray(moves, 0);
  });
}

bool RingLog(const DRIVE_REF& drive, const NVME_REQUEST& req, std::vector<uint8_t>* pLog) {
  const uint8_t id = static_cast<uint8_t>(req.Cdw(10) & 0xFF);
  if (!RingEntry(const_cast<cJSON*>(drive.pEntry), id)) return false;
  const bool bHeaderReRead = (req.Cdw(10) & kLsp1) && req.Cdw(12) == 0 && req.Cdw(13) == 0;
  if (bHeaderReRead) MoveWritePointer(drive, id);
  DRIVE_REF now;
  if (!FindDriveById(drive.strId, &now)) return false;
  const cJSON* ring = RingEntry(const_cast<cJSON*>(now.pEntry), id);
  const uint32_t wp = static_cast<uint32_t>(JsonU64(ring, "wp", kHeader));
  const uint32_t current = static_cast<uint32_t>(JsonU64(ring, "current", wp));
  const uint32_t max = static_cast<uint32_t>(JsonU64(ring, "max", current));
  const size_t size = current > max ? current : max;
  pLog->assign(size < kHeader ? kHeader : size, 0);
  for (size_t i = kHeader; i < pLog->size(); ++i) (*pLog)[i] = static_cast<uint8_t>(id + i);
  PutLe32(pLog->data(), id);
  PutLe32(pLog->data() + 4, current);
  PutLe32(pLog->data() + 8, max);
  PutLe32(pLog->data() + 12, wp);
  return true;
}

const NVME_LOG_PAGE gaRingLogs[] = {{0xE3, RingLog}, {0xE4, RingLog}, {0xE8, RingLog}, {0xEA, RingLog}};

}  // namespace

extern const NVME_LOG_SET gNvmeRingLogs = {gaRingLogs, sizeof gaRingLogs / sizeof gaRingLogs[0]};

}  // namespace sim
