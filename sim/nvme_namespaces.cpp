// Namespace Management (0Dh) and Namespace Attachment (15h) of a simulated
// NVMe controller (NVMe base specification), for a drive whose OACS bit 3 is
// set (else Invalid Command Opcode).
//
// Management, select in CDW10 bits 3-0: 0 create from the host's data
// (NSZE bytes 0-7, NCAP 8-15, FLBAS 26, DPS 29, NMIC 30; vendor byte 1024
// = 1 asks for SLC, kept as "slc"; FLBAS kept as "flbas"): a format index (FLBAS bits 3-0) beyond the drive's
// formats is Invalid Format (SCT 1, SC 0Ah), a size beyond UNVMCAP
// Namespace Insufficient Capacity (15h), no free id up to NN Namespace
// Identifier Unavailable (16h); the new namespace is detached, its id in
// dword 0 and its EUI-64 made from the serial and the id. 1 deletes the
// namespace of NSID (FFFFFFFFh: all), which gives its capacity back; with the
// last one gone a temporarily locked physical capacity ("pcm" state 2) is
// unlocked.
// Attachment, select 0 attach, 1 detach, with a controller list naming this
// controller's CNTLID (else Controller List Invalid, 1Ch); Namespace Already
// Attached (18h), Namespace Not Attached (1Ah). Both are refused with
// Sanitize In Progress (1Dh) while a sanitize runs.
#include <cstdio>
#include <set>
#include <string>

#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"

namespace sim {

namespace {

const uint8_t kSct = 1;
const uint8_t kScInvalidFormat = 0x0A;
const uint8_t kScInsufficientCapacity = 0x15;
const uint8_t kScIdUnavailable = 0x16;
const uint8_t kScAlreadyAttached = 0x18;
const uint8_t kScNotAttached = 0x1A;
const uint8_t kScInvalidControllerList = 0x1C;

// The entry of namespace id, attached or not.
cJSON* FindNamespace(cJSON* d, uint32_t id) {
  cJSON* list = cJSON_GetObjectItemCaseSensitive(d, "namespaces");
  for (cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next)
    if (JsonU64(ns, "id") == id) return ns;
  return nullptr;
}

// The first change of the namespaces writes the total capacity into the
// entry, so that it no longer follows them.
void KeepTotalCapacity(cJSON* d, uint64_t ullTotal) {
  if (!JsonItem(d, "tnvmcap")) JsonSet(d, "tnvmcap", cJSON_CreateNumber(static_cast<double>(ullTotal)));
}

bool Refused(const DRIVE_REF& drive, NVME_REPLY* pReply) {
  if (!(JsonU64(drive.pEntry, "oacs", 0x0006) & 0x08)) {
    NvmeFail(pReply, 0, kNvmeScInvalidOpcode);
    return true;
  }
  if (NvmeSanitizeRunning(drive.pEntry)) {
    NvmeFail(pReply, 0, kNvmeScSanitizeInProgress);
    return true;
  }
  return false;
}

void Create(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (!req.pData || req.uiLength < 4096) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  const uint64_t nsze = GetLe64(req.pData);
  const uint64_t ncap = GetLe64(req.pData + 8);
  const uint8_t flbas = req.pData[26];
  const uint32_t formats = NvmeIdentifyNamespace(drive.pEntry, nullptr)[25] + 1u;
  if ((flbas & 0x0F) >= formats) return NvmeFail(pReply, kSct, kScInvalidFormat);
  if (nsze == 0 || ncap > nsze) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  cJSON* probe = cJSON_CreateObject();
  cJSON_AddNumberToObject(probe, "lbaf", flbas & 0x0F);
  const uint64_t blockSize = NvmeNamespaceBlockSize(drive.pEntry, probe);
  cJSON_Delete(probe);
  if (nsze > NvmeUnallocatedBytes(drive.pEntry) / blockSize) return NvmeFail(pReply, kSct, kScInsufficientCapacity);
  std::set<uint64_t> used;
  const cJSON* list = JsonItem(drive.pEntry, "namespaces");
  for (const cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next) used.insert(JsonU64(ns, "id"));
  const uint64_t nn = JsonU64(drive.pEntry, "nn", 1);
  uint64_t id = 1;
  while (id <= nn && used.count(id)) ++id;
  if (id > nn) return NvmeFail(pReply, kSct, kScIdUnavailable);
  char eui[17];
  std::snprintf(eui, sizeof eui, "%012llx%04x",
                static_cast<unsigned long long>(std::hash<std::string>()(DriveSerial(drive.pEntry)) & 0xFFFFFFFFFFFFull),
                static_cast<unsigned>(id));
  const bool slc = req.pData[1024] == 1;
  const uint64_t total = NvmeTotalCapacityBytes(drive.pEntry);
  UpdateDrive(drive.strId, [&](cJSON* d) {
    KeepTotalCapacity(d, total);
    cJSON* nsList = cJSON_GetObjectItemCaseSensitive(d, "namespaces");
    if (!cJSON_IsArray(nsList)) {
      nsList = cJSON_CreateArray();
      JsonSet(d, "namespaces", nsList);
    }
    cJSON* ns = cJSON_CreateObject();
    cJSON_AddNumberToObject(ns, "id", static_cast<double>(id));
    cJSON_AddNumberToObject(ns, "blocks", static_cast<double>(nsze));
    cJSON_AddNumberToObject(ns, "lbaf", flbas & 0x0F);
    cJSON_AddNumberToObject(ns, "flbas", flbas);
    cJSON_AddStringToObject(ns, "eui64", eui);
    cJSON_AddBoolToObject(ns, "attached", false);
    if (slc) cJSON_AddBoolToObject(ns, "slc", true);
    cJSON_AddItemToArray(nsList, ns);
  });
  pReply->uiDw0 = static_cast<uint32_t>(id);
}

void Delete(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t nsid = req.uiNsid;
  cJSON* d = const_cast<cJSON*>(drive.pEntry);
  if (nsid != 0xFFFFFFFFu && (nsid == 0 || !FindNamespace(d, nsid))) return NvmeFail(pReply, 0, kNvmeScInvalidNamespace);
  const uint64_t total = NvmeTotalCapacityBytes(drive.pEntry);
  UpdateDrive(drive.strId, [&](cJSON* e) {
    KeepTotalCapacity(e, total);
    cJSON* list = cJSON_GetObjectItemCaseSensitive(e, "namespaces");
    if (!cJSON_IsArray(list)) return;
    for (cJSON* ns = list->child; ns;) {
      cJSON* next = ns->next;
      if (nsid == 0xFFFFFFFFu || JsonU64(ns, "id") == nsid) cJSON_Delete(cJSON_DetachItemViaPointer(list, ns));
      ns = next;
    }
    // Temporarily locked physical capacity is released with the last namespace.
    cJSON* pcm = cJSON_GetObjectItemCaseSensitive(e, "pcm");
    if (!list->child && cJSON_IsObject(pcm) && JsonU64(pcm, "state", 1) == 2) JsonSet(pcm, "state", cJSON_CreateNumber(1));
  });
}

void NamespaceManagement(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (Refused(drive, pReply)) return;
  const uint32_t sel = req.Cdw(10) & 0x0F;
  if (sel == 0) return Create(drive, req, pReply);
  if (sel == 1) return Delete(drive, req, pReply);
  NvmeFail(pReply, 0, kNvmeScInvalidField);
}

void NamespaceAttachment(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (Refused(drive, pReply)) return;
  const uint32_t sel = req.Cdw(10) & 0x0F;
  if (sel > 1 || !req.pData || req.uiLength < 4096) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  const uint16_t count = GetLe16(req.pData);
  const uint16_t cntlid = static_cast<uint16_t>(JsonU64(drive.pEntry, "cntlid", 1));
  bool named = false;
  for (uint16_t i = 0; i < count && i < 2047; ++i) named = named || GetLe16(req.pData + 2 + 2 * i) == cntlid;
  if (!named) return NvmeFail(pReply, kSct, kScInvalidControllerList);
  const cJSON* ns = FindNamespace(const_cast<cJSON*>(drive.pEntry), req.uiNsid);
  if (!ns) return NvmeFail(pReply, 0, kNvmeScInvalidNamespace);
  const bool attached = JsonFlag(ns, "attached", true);
  if (sel == 0 && attached) return NvmeFail(pReply, kSct, kScAlreadyAttached);
  if (sel == 1 && !attached) return NvmeFail(pReply, kSct, kScNotAttached);
  UpdateDrive(drive.strId,
              [&](cJSON* d) { JsonSet(FindNamespace(d, req.uiNsid), "attached", cJSON_CreateBool(sel == 0)); });
}

const NVME_HANDLER gaNvmeNamespaces[] = {
    {0x0D, SIM_DATA_ANY, NamespaceManagement},
    {0x15, SIM_DATA_OUT, NamespaceAttachment},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmeNamespaceHandlers = {gaNvmeNamespaces, 2};

}  // namespace sim
