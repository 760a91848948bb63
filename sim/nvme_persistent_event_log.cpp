// The persistent event log (0Dh) of a simulated NVMe controller (NVMe base
// specification): the log-specific field (CDW10 bits 11:8) 1 establishes the
// reporting context and answers from the log's start, 2 releases it, 0 reads
// within the established context; a read without one is an invalid field.
// The 512-byte header holds the log id (byte 0), the total number of events
// (bytes 4-7), the total log length (bytes 8-15), the revision (16) and the
// serial number (56-75); byte i of the events that follow is (0Dh + i) mod
// 256.
//
//   "pel": {"length": n (4096), "events": n (0), "context": bool (written by the drive)}
//
// A drive entry without "pel" has no such log. The length is reported as
// given; the bytes served stop at 64 MiB.
#include <algorithm>
#include <vector>

#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"
#include "sim/nvme_logs.h"

namespace sim {

namespace {

const uint8_t kLogId = 0x0D;
const size_t kHeader = 512;
const uint64_t kMaxServedBytes = 64ull << 20;

void SetContext(const DRIVE_REF& drive, bool bEstablished) {
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* pel = cJSON_GetObjectItemCaseSensitive(d, "pel");
    if (cJSON_IsObject(pel)) JsonSet(pel, "context", cJSON_CreateBool(bEstablished));
  });
}

bool PersistentEventLog(const DRIVE_REF& given, const NVME_REQUEST& req, std::vector<uint8_t>* pLog) {
  if (!cJSON_IsObject(JsonItem(given.pEntry, "pel"))) return false;
  const uint32_t lsp = (req.Cdw(10) >> 8) & 0x0F;
  DRIVE_REF drive = given;
  if (lsp == 1 || lsp == 2) {
    SetContext(given, lsp == 1);
    // The change leaves the given entry stale.
    if (!FindDriveById(given.strId, &drive)) return false;
  } else if (!cJSON_IsTrue(JsonItem(JsonItem(given.pEntry, "pel"), "context"))) {
    pLog->clear();
    return true;
  }
  const cJSON* pel = JsonItem(drive.pEntry, "pel");
  const uint64_t length = JsonU64(pel, "length", 4096);
  pLog->assign(static_cast<size_t>(std::max<uint64_t>(kHeader, std::min(length, kMaxServedBytes))), 0);
  uint8_t* p = pLog->data();
  p[0] = kLogId;
  PutLe32(p + 4, static_cast<uint32_t>(JsonU64(pel, "events")));
  PutLe64(p + 8, length);
  p[16] = 1;
  PutText(p + 56, 20, DriveSerial(drive.pEntry));
  for (size_t i = kHeader; i < pLog->size(); ++i) p[i] = static_cast<uint8_t>(kLogId + i);
  return true;
}

const NVME_LOG_PAGE gaPersistentEventLog[] = {{kLogId, PersistentEventLog}};

}  // namespace

extern const NVME_LOG_SET gNvmePersistentEventLog = {gaPersistentEventLog, 1};

}  // namespace sim
