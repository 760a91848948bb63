// Get Features (0Ah) and Set Features (09h) of a simulated NVMe controller
// (NVMe base specification): feature identifier CDW10 bits 7:0, select
// (current, default, saved, supported capabilities) bits 10:8 of Get
// Features, save bit 31 of Set Features, the value in CDW11 and in
// completion dword 0. Set values persist in the entry's "nvme_features"
// (current) and "nvme_features_saved", keyed "0x06"; the save bit and the
// select field need ONCS bit 4.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"
#include "sim/nvme_host_memory.h"
#include "sim/nvme_logs.h"

namespace sim {

namespace {

const uint16_t kOncsSaveSelect = 0x0010;

std::string FeatureKey(uint8_t ucFid) {
  char key[8];
  std::snprintf(key, sizeof key, "0x%02X", ucFid);
  return key;
}

const NVME_FEATURE* FindFeature(uint8_t ucFid) {
  for (size_t s = 0; s < gnNvmeFeatureSets; ++s)
    for (size_t i = 0; i < gapNvmeFeatureSets[s]->nCount; ++i)
      if (gapNvmeFeatureSets[s]->pFeatures[i].ucFid == ucFid) return &gapNvmeFeatureSets[s]->pFeatures[i];
  return nullptr;
}

bool SaveSelectSupported(const DRIVE_REF& drive) {
  return (JsonU64(drive.pEntry, "oncs", 0x001E) & kOncsSaveSelect) != 0;
}

uint32_t Zero(const DRIVE_REF&) { return 0; }
uint32_t TemperatureThreshold(const DRIVE_REF& d) { return static_cast<uint32_t>(JsonU64(d.pEntry, "wctemp", 343)); }
uint32_t WriteCache(const DRIVE_REF& d) { return DriveFeature(d.pEntry, "write_cache", true) ? 1 : 0; }
uint32_t NumberOfQueues(const DRIVE_REF&) { return 0x001F001F; }
uint32_t PowerLimit(const DRIVE_REF& d) { return static_cast<uint32_t>(JsonU64(d.pEntry, "power_limit", 0)); }

// LBA range type: one general-purpose range over namespace 1.
void LbaRanges(const DRIVE_REF& d, std::vector<uint8_t>* pData) {
  const cJSON* ns = NvmeNamespace(d.pEntry, 1);
  uint64_t blocks = JsonU64(ns, "blocks");
  PutLe64(&(*pData)[16], blocks ? blocks - 1 : 0);  // NLB, zero-based
}

const NVME_FEATURE gaStandardFeatures[] = {
    {0x01, Zero, 0, true, true, nullptr},                    // arbitration
    {0x02, Zero, 0, true, true, nullptr},                    // power management
    {0x03, Zero, 4096, true, true, LbaRanges},               // LBA range type
    {0x04, TemperatureThreshold, 0, true, true, nullptr},    // temperature threshold
    {0x05, Zero, 0, true, true, nullptr},                    // error recovery
    {0x06, WriteCache, 0, true, true, nullptr},              // volatile write cache
    {0x07, NumberOfQueues, 0, false, false, nullptr},        // number of queues
    {0x08, Zero, 0, true, true, nullptr},                    // interrupt coalescing
    {0x0A, Zero, 0, true, true, nullptr},                    // write atomicity normal
    {0x0B, Zero, 0, true, true, nullptr},                    // asynchronous event configuration
    {0x0C, Zero, 256, true, true, nullptr},                  // autonomous power state transition
    {0x0D, NvmeHostMemoryBufferState, 4096, true, false, NvmeHostMemoryBufferAttributes},  // host memory buffer
    {0xC6, PowerLimit, 0, true, false, nullptr},             // maker's power limit (vendor specific)
};

// A feature the drive lacks: the volatile write cache without VWC.
bool Present(const DRIVE_REF& d, const NVME_FEATURE* f) {
  return f && !(f->ucFid == 0x06 && !(JsonU64(d.pEntry, "vwc", 1) & 1));
}

uint32_t StoredValue(const DRIVE_REF& d, const char* pMember, const NVME_FEATURE* f, bool* pFound) {
  const cJSON* v = JsonItem(JsonItem(d.pEntry, pMember), FeatureKey(f->ucFid).c_str());
  *pFound = v != nullptr;
  return v ? static_cast<uint32_t>(JsonItemU64(v)) : f->pfnDefault(d);
}

void NvmeGetFeatures(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint8_t fid = static_cast<uint8_t>(req.Cdw(10) & 0xFF);
  const uint32_t select = (req.Cdw(10) >> 8) & 0x07;
  const NVME_FEATURE* f = FindFeature(fid);
  if (!Present(drive, f) || select > 3 || (select && !SaveSelectSupported(drive)) ||
      (f->uiDataLength && (req.uiLength < f->uiDataLength || req.nDirection != SIM_DATA_IN))) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  bool found = false;
  switch (select) {
    case 0: pReply->uiDw0 = StoredValue(drive, "nvme_features", f, &found); break;
    case 1: pReply->uiDw0 = f->pfnDefault(drive); break;
    case 2: pReply->uiDw0 = StoredValue(drive, "nvme_features_saved", f, &found); break;
    default: pReply->uiDw0 = (f->bSaveable ? 0x1u : 0) | (f->bChangeable ? 0x4u : 0); break;
  }
  if (f->uiDataLength && select != 3) {
    pReply->data.assign(f->uiDataLength, 0);
    if (f->pfnData) f->pfnData(drive, &pReply->data);
  }
}

void NvmeSetFeatures(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint8_t fid = static_cast<uint8_t>(req.Cdw(10) & 0xFF);
  const bool save = (req.Cdw(10) & 0x80000000u) != 0;
  const NVME_FEATURE* f = FindFeature(fid);
  if (!Present(drive, f) || !f->bChangeable ||
      (f->uiDataLength && (req.uiLength < f->uiDataLength || req.nDirection != SIM_DATA_OUT))) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  if (save && (!f->bSaveable || !SaveSelectSupported(drive))) {
    pReply->ucSct = kNvmeSctCommandSpecific;
    pReply->ucSc = kNvmeScFeatureNotSaveable;
    return;
  }
  const uint32_t value = req.Cdw(11);
  const std::string key = FeatureKey(fid);
  UpdateDrive(drive.strId, [&](cJSON* d) {
    for (const char* member : {"nvme_features", save ? "nvme_features_saved" : nullptr}) {
      if (!member) continue;
      cJSON* values = cJSON_GetObjectItemCaseSensitive(d, member);
      if (!cJSON_IsObject(values)) {
        values = cJSON_CreateObject();
        JsonSet(d, member, values);
      }
      JsonSet(values, key.c_str(), cJSON_CreateNumber(value));
    }
    if (fid == 0x06) {
      cJSON* features = cJSON_GetObjectItemCaseSensitive(d, "features");
      if (!cJSON_IsObject(features)) {
        features = cJSON_CreateObject();
        JsonSet(d, "features", features);
      }
      JsonSet(features, "write_cache", cJSON_CreateBool(value & 1));
    }
  });
}

const NVME_HANDLER gaNvmeFeatureCommands[] = {
    {0x09, SIM_DATA_ANY, NvmeSetFeatures},
    {0x0A, SIM_DATA_ANY, NvmeGetFeatures},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmeFeatureHandlers = {gaNvmeFeatureCommands, 2};
extern const NVME_FEATURE_SET gNvmeStandardFeatures = {gaStandardFeatures,
                                                       sizeof gaStandardFeatures / sizeof gaStandardFeatures[0]};

}  // namespace sim
