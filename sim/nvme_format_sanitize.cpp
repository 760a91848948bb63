// Format NVM (80h), Sanitize (84h) and the sanitize status log (81h) of a
// simulated NVMe controller (NVMe base specification).
//
// Format: NSID a namespace or FFFFFFFFh (all); "faults": {"format_failures":
// n} fails the next n with Internal Error (SC 06h); CDW10 LBAF bits 3-0, MSET 4,
// PI 7-5, PIL 8, SES 11-9. A format index beyond the drive's formats, or
// protection information on a format without metadata, is Invalid Format
// (SCT 1, SC 0Ah); SES above 2 Invalid Field. The namespaces keep their
// capacity in bytes in the new block size and their media is erased
// ("media": "erased"). Non-zero CDW11/CDW12 (the new maximum LBA, the Tosk
// family's vendor resize) also resizes them to that maximum + 1 blocks,
// which must fit in what they held.
//
// Sanitize: CDW10 SANACT bits 2-0 (1 exit failure mode, 2 block erase, 3
// overwrite, 4 crypto erase), each needing its SANICAP bit (crypto 0, block
// 1, overwrite 2; else Invalid Field). It runs on the clock for
// "sanitize_duration_s" (60) as "sanitize_state" {start, duration, cdw10}
// and erases every namespace's media; meanwhile Format, Sanitize, Device
// Self-test and namespace changes are refused with Sanitize In Progress (1Dh).
// Log 81h: SPROG bytes 0-1 (FFFFh when none runs), SSTAT 2-3 (bits 2-0: 0
// never, 1 completed, 2 in progress, 3 failed), SCDW10 4-7 and the estimated
// times of overwrite, block erase and crypto erase in seconds (ETFO 8-11,
// ETBE 12-15, ETCE 16-19), all three "sanitize_duration_s". The entry's
// "sanitize_outcome" says how a started sanitize ends: "ok" (SSTAT 1, the
// default), "failed" (3), "none" (SSTAT stays 0), "stuck" (stays 2).
#include <vector>

#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"
#include "sim/nvme_logs.h"
#include "sim/sim_clock.h"

namespace sim {

namespace {

const uint8_t kScInvalidFormat = 0x0A;
const uint32_t kAllNamespaces = 0xFFFFFFFFu;

// -1 when no sanitize runs, else its progress in 1/65536.
long SanitizeProgress(const cJSON* d) {
  const cJSON* s = JsonItem(d, "sanitize_state");
  if (!JsonItem(s, "start")) return -1;
  const double elapsed = static_cast<double>(TimeNow()) - JsonNumber(s, "start");
  const double duration = JsonNumber(s, "duration", 0);
  if (elapsed < 0 || elapsed >= duration) return -1;
  return static_cast<long>(elapsed / duration * 65536.0);
}

void EraseNamespaces(cJSON* d, uint32_t nsid) {
  cJSON* list = cJSON_GetObjectItemCaseSensitive(d, "namespaces");
  for (cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next)
    if (nsid == kAllNamespaces || JsonU64(ns, "id") == nsid) JsonSet(ns, "media", cJSON_CreateString("erased"));
}

// faults.format_failures: the next n formats fail with Internal Error.
bool ConsumeFormatFailure(const DRIVE_REF& drive) {
  const uint64_t left = JsonU64(JsonItem(drive.pEntry, "faults"), "format_failures");
  if (left == 0) return false;
  UpdateDrive(drive.strId, [&](cJSON* d) {
    JsonSet(JsonChildObject(d, "faults"), "format_failures", cJSON_CreateNumber(static_cast<double>(left - 1)));
  });
  return true;
}

void FormatNvm(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (ConsumeFormatFailure(drive)) return NvmeFail(pReply, 0, kNvmeScInternalError);
  DRIVE_REF current;
  if (!FindDriveById(drive.strId, &current)) current = drive;
  const cJSON* d = current.pEntry;
  if (NvmeSanitizeRunning(d)) return NvmeFail(pReply, 0, kNvmeScSanitizeInProgress);
  const uint32_t cdw10 = req.Cdw(10);
  const uint32_t lbaf = cdw10 & 0x0F, pi = (cdw10 >> 5) & 0x7, ses = (cdw10 >> 9) & 0x7;
  const std::vector<uint8_t> common = NvmeIdentifyNamespace(d, nullptr);
  if (lbaf > common[25]) return NvmeFail(pReply, kNvmeSctCommandSpecific, kScInvalidFormat);
  if (pi != 0 && GetLe16(&common[128 + lbaf * 4]) == 0) return NvmeFail(pReply, kNvmeSctCommandSpecific, kScInvalidFormat);
  if (ses > 2) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  if (req.uiNsid != kAllNamespaces && !NvmeNamespace(d, req.uiNsid)) return NvmeFail(pReply, 0, kNvmeScInvalidNamespace);
  const uint64_t newMax = static_cast<uint64_t>(req.Cdw(12)) << 32 | req.Cdw(11);
  const uint64_t newSize = 1ull << common[130 + lbaf * 4];
  // Every namespace concerned, with its new block count.
  struct CHANGE {
    uint64_t id, blocks;
  };
  std::vector<CHANGE> changes;
  const cJSON* list = JsonItem(d, "namespaces");
  for (const cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next) {
    const uint64_t id = JsonU64(ns, "id");
    if (req.uiNsid != kAllNamespaces && id != req.uiNsid) continue;
    const uint64_t bytes = JsonU64(ns, "blocks") * NvmeNamespaceBlockSize(d, ns);
    uint64_t blocks = bytes / newSize;
    if (newMax != 0) {
      if (newMax + 1 > blocks) return NvmeFail(pReply, 0, kNvmeScInvalidField);
      blocks = newMax + 1;
    }
    changes.push_back({id, blocks});
  }
  UpdateDrive(drive.strId, [&](cJSON* e) {
    cJSON* nsList = cJSON_GetObjectItemCaseSensitive(e, "namespaces");
    for (cJSON* ns = cJSON_IsArray(nsList) ? nsList->child : nullptr; ns; ns = ns->next)
      for (const CHANGE& c : changes)
        if (JsonU64(ns, "id") == c.id) {
          JsonSet(ns, "lbaf", cJSON_CreateNumber(lbaf));
          JsonSet(ns, "blocks", cJSON_CreateNumber(static_cast<double>(c.blocks)));
          if (JsonItem(ns, "used_blocks")) JsonSet(ns, "used_blocks", cJSON_CreateNumber(0));
        }
    EraseNamespaces(e, req.uiNsid);
  });
}

void Sanitize(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t cdw10 = req.Cdw(10);
  const uint32_t action = cdw10 & 0x7;
  const uint64_t sanicap = JsonU64(drive.pEntry, "sanicap");
  if (action == 1) return;  // exit failure mode: nothing failed here
  const uint64_t needed = action == 2 ? 0x2 : action == 3 ? 0x4 : action == 4 ? 0x1 : 0;
  if (!(sanicap & needed)) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  if (NvmeSanitizeRunning(drive.pEntry)) return NvmeFail(pReply, 0, kNvmeScSanitizeInProgress);
  const double duration = JsonNumber(drive.pEntry, "sanitize_duration_s", 60);
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* s = cJSON_CreateObject();
    cJSON_AddNumberToObject(s, "start", static_cast<double>(TimeNow()));
    cJSON_AddNumberToObject(s, "duration", duration);
    cJSON_AddNumberToObject(s, "cdw10", cdw10);
    JsonSet(d, "sanitize_state", s);
    EraseNamespaces(d, kAllNamespaces);
  });
}

bool SanitizeStatusLog(const DRIVE_REF& drive, const NVME_REQUEST&, std::vector<uint8_t>* pLog) {
  pLog->assign(512, 0);
  const cJSON* s = JsonItem(drive.pEntry, "sanitize_state");
  const long progress = SanitizeProgress(drive.pEntry);
  PutLe16(&(*pLog)[0], progress >= 0 ? static_cast<uint16_t>(progress) : 0xFFFF);
  const std::string outcome = JsonText(drive.pEntry, "sanitize_outcome");
  const bool started = JsonItem(s, "start") != nullptr;
  uint16_t sstat = 0;
  if (outcome == "none") sstat = 0;
  else if (started && (progress >= 0 || outcome == "stuck")) sstat = 2;
  else if (started) sstat = outcome == "failed" ? 3 : 1;
  PutLe16(&(*pLog)[2], sstat);
  PutLe32(&(*pLog)[4], static_cast<uint32_t>(JsonU64(s, "cdw10")));
  const uint32_t estimate = static_cast<uint32_t>(JsonNumber(drive.pEntry, "sanitize_duration_s", 60));
  for (size_t offset : {8u, 12u, 16u}) PutLe32(&(*pLog)[offset], estimate);
  return true;
}

const NVME_HANDLER gaNvmeFormatSanitize[] = {
    {0x80, SIM_DATA_NONE, FormatNvm},
    {0x84, SIM_DATA_NONE, Sanitize},
};

const NVME_LOG_PAGE gaSanitizeLog[] = {{0x81, SanitizeStatusLog}};

}  // namespace

extern const NVME_HANDLER_SET gNvmeFormatSanitizeHandlers = {gaNvmeFormatSanitize, 2};
extern const NVME_LOG_SET gNvmeSanitizeLog = {gaSanitizeLog, 1};

bool NvmeSanitizeRunning(const cJSON* pDrive) { return SanitizeProgress(pDrive) >= 0; }

}  // namespace sim
