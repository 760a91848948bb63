// Identify of the I/O command set specific data (NVMe base specification
// 2.0, zoned namespace command set): CNS 05h (namespace) and 06h
// (controller), with the command set identifier in CDW11 bits 31:24. Command
// set 0 (NVM) gives zeroes; command set 2 (zoned) needs the entry's "zns"
// member, and for CNS 05h a namespace with "zoned": true.
#include <vector>

#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"

namespace sim {

namespace {

const uint8_t kCsiNvm = 0;
const uint8_t kCsiZoned = 2;
const size_t kLbafeOffset = 2816;  // zone format extensions, 16 bytes each

uint8_t Csi(const NVME_REQUEST& req) { return static_cast<uint8_t>(req.Cdw(11) >> 24); }

// CNS 06h, zoned: ZASL in byte 0.
void IdentifyZonedController(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const cJSON* zns = JsonItem(drive.pEntry, "zns");
  if (Csi(req) != kCsiNvm && (Csi(req) != kCsiZoned || !zns)) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  pReply->data.assign(4096, 0);
  if (Csi(req) == kCsiZoned) pReply->data[0] = static_cast<uint8_t>(JsonU64(zns, "zasl"));
}

// CNS 05h, zoned: ZOC 0-1, OZCS 2-3, MAR 4-7, MOR 8-11, RRL 12-15, FRL
// 16-19, and per LBA format a zone format extension (ZSZE 0-7, ZDES 8).
void IdentifyZonedNamespace(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const cJSON* zns = JsonItem(drive.pEntry, "zns");
  const cJSON* ns = NvmeNamespace(drive.pEntry, req.uiNsid);
  if (!ns) {
    pReply->ucSc = kNvmeScInvalidNamespace;
    return;
  }
  if (Csi(req) != kCsiNvm && (Csi(req) != kCsiZoned || !zns || !JsonFlag(ns, "zoned"))) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  std::vector<uint8_t>& n = pReply->data;
  n.assign(4096, 0);
  if (Csi(req) != kCsiZoned) return;
  PutLe16(&n[0], static_cast<uint16_t>(JsonU64(zns, "zoc")));
  PutLe16(&n[2], static_cast<uint16_t>(JsonU64(zns, "ozcs", 1)));
  PutLe32(&n[4], static_cast<uint32_t>(JsonU64(zns, "mar", 13)));
  PutLe32(&n[8], static_cast<uint32_t>(JsonU64(zns, "mor", 13)));
  PutLe32(&n[12], static_cast<uint32_t>(JsonU64(zns, "rrl")));
  PutLe32(&n[16], static_cast<uint32_t>(JsonU64(zns, "frl")));
  const cJSON* formats = JsonItem(drive.pEntry, "lba_formats");
  int count = cJSON_IsArray(formats) ? cJSON_GetArraySize(formats) : 2;
  for (int i = 0; i < count && i < 16; ++i) {
    PutLe64(&n[kLbafeOffset + i * 16], JsonU64(zns, "zone_size", 0x80000));
    n[kLbafeOffset + i * 16 + 8] = static_cast<uint8_t>(JsonU64(zns, "zdes"));
  }
}

const NVME_IDENTIFY_HANDLER gaIdentifyZoned[] = {
    {0x05, IdentifyZonedNamespace},
    {0x06, IdentifyZonedController},
};

}  // namespace

extern const NVME_IDENTIFY_SET gNvmeZonedIdentify = {gaIdentifyZoned, 2};

}  // namespace sim
