// The SMART error and self-test logs of a simulated SATA drive (ACS): the
// summary and comprehensive error logs 01h/02h (SMART), the extended
// comprehensive error log 03h (GPL) from the entry's "error_log" list, and
// the self-test logs 06h (SMART) and 07h (GPL) from "self_test_log". Both
// lists are oldest first; the logs are circular and their index names the
// newest entry (1-based; 0 for an empty log).
#include <cstdint>
#include <vector>

#include "sim/ata_logs.h"
#include "sim/byte_util.h"
#include "sim/json_util.h"

namespace sim {

namespace {

unsigned Pages(const DRIVE_REF& d, const char* strKey) {
  const uint64_t n = JsonU64(JsonItem(d.pEntry, "smart_logs"), strKey, 1);
  return n < 1 ? 1 : static_cast<unsigned>(n);
}

// 03h holds as many pages as its entries need, or "smart_logs.ext_error_pages".
unsigned ExtErrorPages(const DRIVE_REF& d) {
  const cJSON* list = JsonItem(d.pEntry, "error_log");
  const unsigned needed = static_cast<unsigned>((cJSON_GetArraySize(list) + 3) / 4);
  return static_cast<unsigned>(
      JsonU64(JsonItem(d.pEntry, "smart_logs"), "ext_error_pages", needed < 1 ? 1 : needed));
}

// The error logs exist on a drive whose entry has an "error_log" list.
unsigned ErrorLogPages(const DRIVE_REF& d, uint8_t ucAddress, bool bGpl) {
  const bool bErrorLogs = cJSON_IsArray(JsonItem(d.pEntry, "error_log"));
  if (ucAddress == 0x01 || ucAddress == 0x02) return bGpl || !bErrorLogs ? 0 : 1;
  if (ucAddress == 0x03) return bGpl && bErrorLogs ? ExtErrorPages(d) : 0;
  if (ucAddress == 0x06) return bGpl ? 0 : 1;
  if (ucAddress == 0x07) return bGpl ? Pages(d, "ext_self_test_pages") : 0;
  return 0;
}

std::vector<const cJSON*> Items(const DRIVE_REF& d, const char* strKey) {
  std::vector<const cJSON*> items;
  const cJSON* list = JsonItem(d.pEntry, strKey);
  for (const cJSON* e = cJSON_IsArray(list) ? list->child : nullptr; e; e = e->next) items.push_back(e);
  return items;
}

// The index written into the header: the newest slot, or the entry's
// "smart_logs.<key>" override (for indexes a drive may hold past capacity).
unsigned Index(const DRIVE_REF& d, const char* strOverride, size_t nItems, unsigned uSlots) {
  const cJSON* logs = JsonItem(d.pEntry, "smart_logs");
  if (JsonItem(logs, strOverride)) return static_cast<unsigned>(JsonU64(logs, strOverride));
  return nItems == 0 ? 0 : static_cast<unsigned>((nItems - 1) % uSlots + 1);
}

// 01h/02h: five 90-byte entries from byte 2; the failing command in the
// fifth command structure, the error structure after it.
std::vector<uint8_t> SummaryErrorLog(const DRIVE_REF& d) {
  std::vector<uint8_t> log(kAtaLogPageSize, 0);
  const std::vector<const cJSON*> items = Items(d, "error_log");
  log[0] = 1;
  log[1] = static_cast<uint8_t>(Index(d, "error_index", items.size(), 5));
  for (size_t i = 0; i < items.size(); ++i) {
    const cJSON* e = items[i];
    uint8_t* entry = &log[2 + 90 * (i % 5)];
    const uint64_t lba = JsonU64(e, "lba");
    uint8_t* cmd = entry + 48;
    cmd[2] = static_cast<uint8_t>(JsonU64(e, "count", 1));
    cmd[3] = lba & 0xFF;
    cmd[4] = (lba >> 8) & 0xFF;
    cmd[5] = (lba >> 16) & 0xFF;
    cmd[6] = static_cast<uint8_t>(0x40 | ((lba >> 24) & 0x0F));
    cmd[7] = static_cast<uint8_t>(JsonU64(e, "command", 0xC8));
    uint8_t* err = entry + 60;
    err[1] = static_cast<uint8_t>(JsonU64(e, "error", 0x04));
    err[2] = static_cast<uint8_t>(JsonU64(e, "count", 1));
    err[3] = lba & 0xFF;
    err[4] = (lba >> 8) & 0xFF;
    err[5] = (lba >> 16) & 0xFF;
    err[6] = static_cast<uint8_t>(0x40 | ((lba >> 24) & 0x0F));
    err[7] = static_cast<uint8_t>(JsonU64(e, "status", 0x51));
    err[27] = 0x01;  // state: active or idle
    PutLe16(&err[28], static_cast<uint16_t>(JsonU64(e, "hours")));
  }
  PutLe16(&log[452], static_cast<uint16_t>(items.size()));
  return log;
}

// The 48-bit LBA in the byte order of the extended structures: 7:0, 31:24,
// 15:8, 39:32, 23:16, 47:40.
void PutExtLba(uint8_t* p, uint64_t lba) {
  static const int kShift[] = {0, 24, 8, 32, 16, 40};
  for (int i = 0; i < 6; ++i) p[i] = static_cast<uint8_t>(lba >> kShift[i]);
}

std::vector<uint8_t> ExtendedErrorLog(const DRIVE_REF& d) {
  const unsigned pages = ExtErrorPages(d);
  std::vector<uint8_t> log(pages * kAtaLogPageSize, 0);
  const std::vector<const cJSON*> items = Items(d, "error_log");
  log[0] = 1;
  PutLe16(&log[2], static_cast<uint16_t>(Index(d, "ext_error_index", items.size(), 4 * pages)));
  for (size_t i = 0; i < items.size(); ++i) {
    const cJSON* e = items[i];
    const size_t slot = i % (4 * pages);
    uint8_t* entry = &log[(slot / 4) * kAtaLogPageSize + 4 + 124 * (slot % 4)];
    const uint64_t lba = JsonU64(e, "lba");
    uint8_t* cmd = entry + 72;
    PutLe16(&cmd[3], static_cast<uint16_t>(JsonU64(e, "count", 1)));
    PutExtLba(&cmd[5], lba);
    cmd[11] = 0x40;
    cmd[12] = static_cast<uint8_t>(JsonU64(e, "command", 0x25));
    uint8_t* err = entry + 90;
    err[1] = static_cast<uint8_t>(JsonU64(e, "error", 0x04));
    PutLe16(&err[2], static_cast<uint16_t>(JsonU64(e, "count", 1)));
    PutExtLba(&err[4], lba);
    err[10] = 0x40;
    err[11] = static_cast<uint8_t>(JsonU64(e, "status", 0x51));
    err[31] = 0x01;
    PutLe16(&err[32], static_cast<uint16_t>(JsonU64(e, "hours")));
  }
  for (unsigned p = 0; p < pages; ++p) PutLe16(&log[p * kAtaLogPageSize + 500], static_cast<uint16_t>(items.size()));
  return log;
}

// 06h: 21 descriptors of 24 bytes from byte 2, the index at 508. 07h: 19 of
// 26 bytes from byte 4 on every page, the index at 2.
std::vector<uint8_t> SelfTestLog(const DRIVE_REF& d, bool bExtended) {
  const unsigned pages = bExtended ? Pages(d, "ext_self_test_pages") : 1;
  const unsigned perPage = bExtended ? 19 : 21;
  std::vector<uint8_t> log(pages * kAtaLogPageSize, 0);
  std::vector<const cJSON*> items = Items(d, "self_test_log");
  uint8_t ucSub = 0, ucStatus = 0;
  cJSON* ended = nullptr;
  if (FinishedSelfTest(d, &ucSub, &ucStatus)) {
    ended = cJSON_CreateObject();
    cJSON_AddNumberToObject(ended, "subcommand", ucSub);
    cJSON_AddNumberToObject(ended, "status", ucStatus);
    cJSON_AddNumberToObject(ended, "hours", static_cast<double>(JsonU64(JsonItem(d.pEntry, "smart"), "power_on_hours")));
    items.push_back(ended);
  }
  const unsigned index = Index(d, bExtended ? "ext_self_test_index" : "self_test_index", items.size(), perPage * pages);
  log[0] = 1;
  if (bExtended)
    PutLe16(&log[2], static_cast<uint16_t>(index));
  else
    log[508] = static_cast<uint8_t>(index);
  for (size_t i = 0; i < items.size(); ++i) {
    const cJSON* e = items[i];
    const size_t slot = i % (perPage * pages);
    uint8_t* desc = bExtended ? &log[(slot / perPage) * kAtaLogPageSize + 4 + 26 * (slot % perPage)]
                              : &log[2 + 24 * slot];
    desc[0] = static_cast<uint8_t>(JsonU64(e, "subcommand", 1));
    desc[1] = static_cast<uint8_t>(JsonU64(e, "status"));
    PutLe16(&desc[2], static_cast<uint16_t>(JsonU64(e, "hours")));
    const uint64_t lba = JsonU64(e, "lba");
    for (int b = 0; b < (bExtended ? 6 : 4); ++b) desc[5 + b] = static_cast<uint8_t>(lba >> (8 * b));
  }
  cJSON_Delete(ended);
  return log;
}

std::vector<uint8_t> ErrorLogRead(const DRIVE_REF& d, uint8_t ucAddress, bool) {
  switch (ucAddress) {
    case 0x01:
    case 0x02: return SummaryErrorLog(d);
    case 0x03: return ExtendedErrorLog(d);
    case 0x06: return SelfTestLog(d, false);
    default: return SelfTestLog(d, true);
  }
}

const ATA_LOG gaErrorLogs[] = {{0x01, 0x07, ErrorLogPages, ErrorLogRead, nullptr}};

}  // namespace

extern const ATA_LOG_SET gAtaErrorLogs = {gaErrorLogs, 1};

void RecordSelfTest(const DRIVE_REF& drive, uint8_t ucSubcommand, uint8_t ucStatus) {
  const uint64_t hours = JsonU64(JsonItem(drive.pEntry, "smart"), "power_on_hours");
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* list = cJSON_GetObjectItemCaseSensitive(d, "self_test_log");
    if (!cJSON_IsArray(list)) {
      list = cJSON_CreateArray();
      JsonSet(d, "self_test_log", list);
    }
    cJSON* e = cJSON_CreateObject();
    cJSON_AddNumberToObject(e, "subcommand", ucSubcommand);
    cJSON_AddNumberToObject(e, "status", ucStatus);
    cJSON_AddNumberToObject(e, "hours", static_cast<double>(hours));
    cJSON_AddItemToArray(list, e);
  });
}

}  // namespace sim
