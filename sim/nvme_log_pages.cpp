// Get Log Page (02h) of a simulated NVMe controller (NVMe base
// specification): log identifier CDW10 bits 7:0, log-specific field bits
// 11:8, dword count NUMDL (CDW10 31:16) and NUMDU (CDW11 15:0), byte offset
// LPOL/LPOU (CDW12/13). A transfer beyond MDTS is an invalid field; so is an
// offset that is not a dword multiple or lies beyond the log. A drive entry
// with "log_numd_bits": 12 takes only the low 12 bits of NUMDL, as drives
// before the 16-bit count did. Logs: error information (01h), SMART / health
// (02h), firmware slots (03h), device self-test (06h), telemetry (07h host-
// and 08h controller-initiated; the create bit of 07h takes a new snapshot),
// and the raw logs of the entry's "nvme_logs" (whole, or streamed in pieces).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"
#include "sim/nvme_logs.h"

namespace sim {

namespace {

const uint32_t kAllNamespaces = 0xFFFFFFFFu;
const uint32_t kTelemetryCreate = 1u << 8;
const size_t kTelemetryBlock = 512;
const uint64_t kMaxEntryLogBytes = 64ull << 20;

const NVME_LOG_PAGE* FindLog(uint8_t ucLogId, const DRIVE_REF& drive, const NVME_REQUEST& req,
                             std::vector<uint8_t>* pLog) {
  for (size_t s = 0; s < gnNvmeLogSets; ++s)
    for (size_t i = 0; i < gapNvmeLogSets[s]->nCount; ++i) {
      const NVME_LOG_PAGE& log = gapNvmeLogSets[s]->pLogs[i];
      if ((log.ucLogId == ucLogId || log.ucLogId == 0) && log.pfnLog(drive, req, pLog)) return &log;
    }
  return nullptr;
}

void PutLe128(uint8_t* p, uint64_t v) {
  PutLe64(p, v);
  PutLe64(p + 8, 0);
}

// ---- 01h: error information, ELPE + 1 = 64 entries of 64 bytes -----------
// "nvme_error_log": [{error_count, sqid, cmdid, status, lba, nsid}], newest first.
bool ErrorLog(const DRIVE_REF& drive, const NVME_REQUEST&, std::vector<uint8_t>* pLog) {
  pLog->assign(64 * 64, 0);
  const cJSON* list = JsonItem(drive.pEntry, "nvme_error_log");
  size_t i = 0;
  for (const cJSON* e = cJSON_IsArray(list) ? list->child : nullptr; e && i < 64; e = e->next, ++i) {
    uint8_t* p = &(*pLog)[i * 64];
    PutLe64(p, JsonU64(e, "error_count", i + 1));
    PutLe16(p + 8, static_cast<uint16_t>(JsonU64(e, "sqid")));
    PutLe16(p + 10, static_cast<uint16_t>(JsonU64(e, "cmdid")));
    PutLe16(p + 12, static_cast<uint16_t>(JsonU64(e, "status") << 1));  // status field, phase tag bit 0
    PutLe64(p + 16, JsonU64(e, "lba"));
    PutLe32(p + 24, static_cast<uint32_t>(JsonU64(e, "nsid", 1)));
  }
  return true;
}

// ---- 02h: SMART / health information, 512 bytes, from "smart" -------------
bool HealthLog(const DRIVE_REF& drive, const NVME_REQUEST& req, std::vector<uint8_t>* pLog) {
  // Log page attribute bit 0 is clear: the log is kept for the controller
  // only, so a namespace's log is an invalid field (an empty log here).
  if (req.uiNsid != 0 && req.uiNsid != kAllNamespaces)
    pLog->clear();
  else
    *pLog = NvmeHealthLog(drive.pEntry);
  return true;
}

// ---- 03h: firmware slot information, 512 bytes -----------------------------
bool FirmwareSlotLog(const DRIVE_REF& drive, const NVME_REQUEST&, std::vector<uint8_t>* pLog) {
  pLog->assign(512, 0);
  uint8_t active = static_cast<uint8_t>(JsonU64(drive.pEntry, "active_slot", 1));
  (*pLog)[0] = static_cast<uint8_t>((active & 0x07) | ((JsonU64(drive.pEntry, "next_slot") & 0x07) << 4));
  const cJSON* slots = JsonItem(drive.pEntry, "firmware_slots");
  if (!cJSON_IsArray(slots)) {
    PutText(&(*pLog)[8], 8, DriveFirmware(drive.pEntry));
    return true;
  }
  size_t i = 0;
  for (const cJSON* slot = slots->child; slot && i < 7; slot = slot->next, ++i)
    if (cJSON_IsString(slot) && slot->valuestring[0]) PutText(&(*pLog)[8 + i * 8], 8, slot->valuestring);
  return true;
}

// ---- 06h: device self-test, 564 bytes ---------------------------------------
// "self_test": {operation, completion} or a test on the clock; the newest
// result (code and result of a test that ended) in the first of the 20
// result entries, the others unused (status Fh).
bool SelfTestLog(const DRIVE_REF& drive, const NVME_REQUEST&, std::vector<uint8_t>* pLog) {
  pLog->assign(564, 0);
  NvmeSelfTestState(drive.pEntry, &(*pLog)[0], &(*pLog)[1]);
  for (size_t i = 0; i < 20; ++i) (*pLog)[4 + i * 28] = 0x0F;
  uint8_t code = 0, result = 0;
  if (NvmeSelfTestResult(drive.pEntry, &code, &result)) (*pLog)[4] = static_cast<uint8_t>(code << 4 | result);
  return true;
}

// ---- 07h / 08h: telemetry ----------------------------------------------------
// "telemetry": {da1_blocks (2), da2_blocks (0), da3_blocks (0),
// host_generation, controller_generation, controller_da1_blocks (0),
// controller_da2_blocks (0), controller_da3_blocks (0)}; the controller_
// areas are those of log 08h. A header block, then the data
// blocks; data block b holds b (little-endian) in bytes 0-1, the generation
// number in byte 2 and (b + i) mod 256 after it.
std::vector<uint8_t> TelemetryLog(const DRIVE_REF& drive, uint8_t ucLogId, uint8_t ucGeneration) {
  const cJSON* t = JsonItem(drive.pEntry, "telemetry");
  // The last-block fields are 16 bits wide.
  // Log 08h has its own data areas, empty unless the drive panicked.
  const bool bController = ucLogId == 0x08;
  const uint64_t da1 = std::min<uint64_t>(
      bController ? JsonU64(t, "controller_da1_blocks") : JsonU64(t, "da1_blocks", 2), 0xFFFF);
  const uint64_t da2 =
      std::min<uint64_t>(da1 + JsonU64(t, bController ? "controller_da2_blocks" : "da2_blocks"), 0xFFFF);
  const uint64_t da3 =
      std::min<uint64_t>(da2 + JsonU64(t, bController ? "controller_da3_blocks" : "da3_blocks"), 0xFFFF);
  std::vector<uint8_t> log((da3 + 1) * kTelemetryBlock, 0);
  log[0] = ucLogId;
  uint32_t oui = static_cast<uint32_t>(JsonU64(drive.pEntry, "ieee_oui"));
  log[5] = oui & 0xFF;
  log[6] = (oui >> 8) & 0xFF;
  log[7] = (oui >> 16) & 0xFF;
  PutLe16(&log[8], static_cast<uint16_t>(da1));
  PutLe16(&log[10], static_cast<uint16_t>(da2));
  PutLe16(&log[12], static_cast<uint16_t>(da3));
  log[381] = ucLogId == 0x07 ? ucGeneration : 0;  // host-initiated data generation number
  log[382] = 0;                                    // controller-initiated data available
  log[383] = static_cast<uint8_t>(JsonU64(t, "controller_generation"));
  for (uint64_t b = 1; b <= da3; ++b) {
    uint8_t* p = &log[b * kTelemetryBlock];
    for (size_t i = 3; i < kTelemetryBlock; ++i) p[i] = static_cast<uint8_t>(b + i);
    PutLe16(p, static_cast<uint16_t>(b));
    p[2] = ucGeneration;
  }
  return log;
}

bool HostTelemetryLog(const DRIVE_REF& drive, const NVME_REQUEST& req, std::vector<uint8_t>* pLog) {
  uint8_t generation = static_cast<uint8_t>(JsonU64(JsonItem(drive.pEntry, "telemetry"), "host_generation"));
  if (req.Cdw(10) & kTelemetryCreate) {
    ++generation;
    UpdateDrive(drive.strId, [&](cJSON* d) {
      cJSON* t = cJSON_GetObjectItemCaseSensitive(d, "telemetry");
      if (!cJSON_IsObject(t)) {
        t = cJSON_CreateObject();
        JsonSet(d, "telemetry", t);
      }
      JsonSet(t, "host_generation", cJSON_CreateNumber(generation));
    });
    // The change leaves the given entry stale.
    DRIVE_REF fresh;
    if (!FindDriveById(drive.strId, &fresh)) return false;
    *pLog = TelemetryLog(fresh, 0x07, generation);
    return true;
  }
  *pLog = TelemetryLog(drive, 0x07, generation);
  return true;
}

bool ControllerTelemetryLog(const DRIVE_REF& drive, const NVME_REQUEST&, std::vector<uint8_t>* pLog) {
  const cJSON* t = JsonItem(drive.pEntry, "telemetry");
  *pLog = TelemetryLog(drive, 0x08, static_cast<uint8_t>(JsonU64(t, "controller_generation")));
  return true;
}

// ---- Streamed logs: "nvme_logs": {"0xF7": {"stream": n}} ------------------
// Each read at offset 0 answers the next of n pieces of 4096 bytes, then one
// opening with DEADBEEFh (little-endian, zeroes after it), then starts over;
// "stream_next" (0 to n) is written by the drive. Piece k (1 to n) holds k
// in bytes 0-3 and (id + k + i) mod 256 at byte i from 4. A read at another
// offset answers the piece of the last read again.
const size_t kStreamPieceBytes = 4096;
const uint32_t kStreamEndMark = 0xDEADBEEFu;

void StreamPiece(uint8_t ucId, uint64_t ullPiece, uint64_t ullPieces, std::vector<uint8_t>* pLog) {
  pLog->assign(kStreamPieceBytes, 0);
  if (ullPiece == ullPieces) return PutLe32(pLog->data(), kStreamEndMark);
  const uint32_t k = static_cast<uint32_t>(ullPiece + 1);
  PutLe32(pLog->data(), k);
  for (size_t i = 4; i < kStreamPieceBytes; ++i) (*pLog)[i] = static_cast<uint8_t>(ucId + k + i);
}

bool StreamLog(const DRIVE_REF& drive, const cJSON* pMember, uint8_t ucId, const NVME_REQUEST& req,
               std::vector<uint8_t>* pLog) {
  const uint64_t pieces = JsonU64(pMember, "stream");
  const uint64_t next = JsonU64(pMember, "stream_next") % (pieces + 1);
  const bool bAtStart = req.Cdw(12) == 0 && req.Cdw(13) == 0;
  if (!bAtStart) {
    StreamPiece(ucId, (next + pieces) % (pieces + 1), pieces, pLog);
    return true;
  }
  StreamPiece(ucId, next, pieces, pLog);
  const std::string name = pMember->string;
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* m = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(d, "nvme_logs"), name.c_str());
    if (m) JsonSet(m, "stream_next", cJSON_CreateNumber(static_cast<double>((next + 1) % (pieces + 1))));
  });
  return true;
}

// ---- Raw logs of the entry: "nvme_logs": {"0xC0": {size, hex}} -------------
// Without a blob, byte i of log n is (n + i) mod 256. At most 64 MiB.
bool EntryLog(const DRIVE_REF& drive, const NVME_REQUEST& req, std::vector<uint8_t>* pLog) {
  uint8_t id = static_cast<uint8_t>(req.Cdw(10) & 0xFF);
  const cJSON* logs = JsonItem(drive.pEntry, "nvme_logs");
  for (const cJSON* m = cJSON_IsObject(logs) ? logs->child : nullptr; m; m = m->next) {
    if (!m->string || std::strtoul(m->string, nullptr, 0) != id) continue;
    if (JsonItem(m, "stream")) return StreamLog(drive, m, id, req, pLog);
    pLog->assign(static_cast<size_t>(std::min<uint64_t>(JsonU64(m, "size", 512), kMaxEntryLogBytes)), 0);
    std::string blob;
    if (ReadBlob(m, "hex", &blob))
      std::copy(blob.begin(), blob.begin() + std::min(blob.size(), pLog->size()), pLog->begin());
    else
      for (size_t i = 0; i < pLog->size(); ++i) (*pLog)[i] = static_cast<uint8_t>(id + i);
    return true;
  }
  return false;
}

void NvmeGetLogPage(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t cdw10 = req.Cdw(10);
  const uint8_t id = static_cast<uint8_t>(cdw10 & 0xFF);
  uint32_t numd = cdw10 >> 16;
  if (JsonU64(drive.pEntry, "log_numd_bits", 16) == 12)
    numd &= 0xFFF;
  else
    numd |= (req.Cdw(11) & 0xFFFF) << 16;
  const uint64_t bytes = (static_cast<uint64_t>(numd) + 1) * 4;
  const uint64_t offset = static_cast<uint64_t>(req.Cdw(13)) << 32 | req.Cdw(12);
  const uint64_t mdts = JsonU64(drive.pEntry, "mdts", 5);
  if ((mdts && mdts < 32 && bytes > (4096ull << mdts)) || (offset & 3)) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  std::vector<uint8_t> log;
  if (!FindLog(id, drive, req, &log)) {
    pReply->ucSct = kNvmeSctCommandSpecific;
    pReply->ucSc = kNvmeScInvalidLogPage;
    return;
  }
  if (log.empty() || offset > log.size()) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  // What lies beyond the end of the log reads as zeroes; nothing goes beyond
  // the host's buffer.
  const uint64_t sent = std::min<uint64_t>(bytes, req.uiLength);
  pReply->data.assign(static_cast<size_t>(sent), 0);
  std::copy(log.begin() + static_cast<size_t>(offset),
            log.begin() + static_cast<size_t>(std::min<uint64_t>(log.size(), offset + sent)), pReply->data.begin());
}

const NVME_HANDLER gaNvmeLogCommands[] = {{0x02, SIM_DATA_IN, NvmeGetLogPage}};

const NVME_LOG_PAGE gaEntryLogs[] = {{0, EntryLog}};
const NVME_LOG_PAGE gaStandardLogs[] = {
    {0x01, ErrorLog},         {0x02, HealthLog},        {0x03, FirmwareSlotLog},
    {0x06, SelfTestLog},      {0x07, HostTelemetryLog}, {0x08, ControllerTelemetryLog},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmeLogHandlers = {gaNvmeLogCommands, 1};
extern const NVME_LOG_SET gNvmeEntryLogs = {gaEntryLogs, 1};
extern const NVME_LOG_SET gNvmeStandardLogs = {gaStandardLogs, sizeof gaStandardLogs / sizeof gaStandardLogs[0]};

std::vector<uint8_t> NvmeHealthLog(const cJSON* pDrive) {
  const cJSON* s = JsonItem(pDrive, "smart");
  std::vector<uint8_t> l(512, 0);
  l[0] = static_cast<uint8_t>(JsonU64(s, "critical_warning"));
  PutLe16(&l[1], static_cast<uint16_t>(JsonU64(s, "temperature_k", 310)));
  l[3] = static_cast<uint8_t>(JsonU64(s, "available_spare", 100));
  l[4] = static_cast<uint8_t>(JsonU64(s, "available_spare_threshold", 10));
  l[5] = static_cast<uint8_t>(JsonU64(s, "percentage_used"));
  l[6] = static_cast<uint8_t>(JsonU64(s, "endurance_group_warning"));
  static const struct { size_t nOffset; const char* pKey; } kCounters[] = {
      {32, "data_units_read"},  {48, "data_units_written"}, {64, "host_reads"},       {80, "host_writes"},
      {96, "busy_time"},        {112, "power_cycles"},      {128, "power_on_hours"}, {144, "unsafe_shutdowns"},
      {160, "media_errors"},    {176, "error_log_entries"},
  };
  for (const auto& c : kCounters) PutLe128(&l[c.nOffset], JsonU64(s, c.pKey));
  PutLe32(&l[192], static_cast<uint32_t>(JsonU64(s, "warning_temp_time")));
  PutLe32(&l[196], static_cast<uint32_t>(JsonU64(s, "critical_temp_time")));
  const cJSON* sensors = JsonItem(s, "temp_sensors");
  size_t i = 0;
  for (const cJSON* t = cJSON_IsArray(sensors) ? sensors->child : nullptr; t && i < 8; t = t->next, ++i)
    PutLe16(&l[200 + i * 2], static_cast<uint16_t>(JsonItemU64(t)));
  return l;
}

}  // namespace sim
