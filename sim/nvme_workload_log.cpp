// The maker's workload log C5h of a simulated NVMe controller with a
// "workload_log" member: an 8-byte header (entry count at 0, version at 2,
// length at 4) and 256-byte entries from byte 8, entry i holding i in bytes
// 0-3 and its highest temperature (Celsius) in byte 141. The log is "size"
// bytes long, zeroes after the entries.
#include <vector>

#include "sim/byte_util.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "sim/nvme_logs.h"

namespace sim {

namespace {

const size_t kHeaderBytes = 8;
const size_t kEntryBytes = 256;
const size_t kMaxTempOffset = 141;
const uint64_t kDefaultLogBytes = 17240064;
const uint64_t kMaxLogBytes = 64ull << 20;

bool WorkloadLog(const DRIVE_REF& drive, const NVME_REQUEST&, std::vector<uint8_t>* pLog) {
  const cJSON* w = JsonItem(drive.pEntry, "workload_log");
  if (!w) return false;
  const cJSON* temps = JsonItem(w, "max_temps");
  const size_t nTemps = cJSON_IsArray(temps) ? static_cast<size_t>(cJSON_GetArraySize(temps)) : 0;
  const uint64_t ullEntries = JsonU64(w, "entries", nTemps);
  uint64_t ullSize = JsonU64(w, "size", kDefaultLogBytes);
  if (ullSize > kMaxLogBytes) ullSize = kMaxLogBytes;
  pLog->assign(static_cast<size_t>(ullSize < kHeaderBytes ? kHeaderBytes : ullSize), 0);
  uint8_t* p = pLog->data();
  PutLe16(p, static_cast<uint16_t>(ullEntries));
  PutLe16(p + 2, static_cast<uint16_t>(JsonU64(w, "version", 1)));
  PutLe32(p + 4, static_cast<uint32_t>(kHeaderBytes + ullEntries * kEntryBytes));
  size_t i = 0;
  for (const cJSON* t = nTemps ? temps->child : nullptr; t; t = t->next, ++i) {
    const size_t nEntry = kHeaderBytes + i * kEntryBytes;
    if (nEntry + kEntryBytes > pLog->size()) break;
    PutLe32(p + nEntry, static_cast<uint32_t>(i));
    p[nEntry + kMaxTempOffset] = static_cast<uint8_t>(JsonItemU64(t));
  }
  return true;
}

const NVME_LOG_PAGE gaWorkloadLog[] = {{0xC5, WorkloadLog}};

}  // namespace

extern const NVME_LOG_SET gNvmeWorkloadLog = {gaWorkloadLog, 1};

}  // namespace sim
