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

// Temperature threshold (04h) of the sensor TMPSEL (CDW11 bits 19:16) and
// type THSEL (bits 21:20, 0 over, 1 under) from "temperature_thresholds":
// [{sensor, over, under}] in Kelvin; without it, sensor 0 alone with the
// over threshold WCTEMP and the under threshold 263 K. False for a sensor or
// type the drive lacks.
const uint32_t kThresholdSelectMask = 0x003F0000;
bool TemperatureThresholdOf(const DRIVE_REF& d, uint32_t uiCdw11, uint32_t* pKelvin) {
  const uint32_t sensor = (uiCdw11 >> 16) & 0xF;
  const uint32_t type = (uiCdw11 >> 20) & 0x3;
  if (type > 1) return false;
  const char* key = type == 0 ? "over" : "under";
  const cJSON* table = JsonItem(d.pEntry, "temperature_thresholds");
  if (!cJSON_IsArray(table)) {
    if (sensor != 0) return false;
    *pKelvin = type == 0 ? TemperatureThreshold(d) : 263;
    return true;
  }
  for (const cJSON* row = table->child; row; row = row->next) {
    if (JsonU64(row, "sensor") != sensor || !JsonItem(row, key)) continue;
    *pKelvin = static_cast<uint32_t>(JsonU64(row, key));
    return true;
  }
  return false;
}

// Autonomous power state transition (0Ch) from "apst": {enabled, entries:
// [{itps, itpt}]}; entry p is power state p (ITPS bits 7:3, ITPT bits 31:8).
uint32_t ApstEnabled(const DRIVE_REF& d) { return JsonFlag(JsonItem(d.pEntry, "apst"), "enabled", false) ? 1 : 0; }
void ApstEntries(const DRIVE_REF& d, std::vector<uint8_t>* pData) {
  const cJSON* entries = JsonItem(JsonItem(d.pEntry, "apst"), "entries");
  size_t p = 0;
  for (const cJSON* e = cJSON_IsArray(entries) ? entries->child : nullptr; e && (p + 1) * 8 <= pData->size();
       e = e->next, ++p) {
    const uint32_t word = (static_cast<uint32_t>(JsonU64(e, "itps")) & 0x1F) << 3 |
                          (static_cast<uint32_t>(JsonU64(e, "itpt")) & 0xFFFFFF) << 8;
    PutLe32(&(*pData)[p * 8], word);
  }
}

// LBA range type: one general-purpose range (type 00h) over the namespace
// the command names (namespace 1 for any other identifier). Entry 0: SLBA
// (bytes 16-23) stays 0, NLB at bytes 24-31.
void LbaRanges(const DRIVE_REF& d, uint32_t uiNsid, std::vector<uint8_t>* pData) {
  const cJSON* ns = NvmeNamespace(d.pEntry, uiNsid);
  if (!ns) ns = NvmeNamespace(d.pEntry, 1);
  uint64_t blocks = JsonU64(ns, "blocks");
  PutLe64(&(*pData)[24], blocks ? blocks - 1 : 0);  // NLB, zero-based
}

const NVME_FEATURE gaStandardFeatures[] = {
    {0x01, Zero, 0, true, true, nullptr},                    // arbitration
    {0x02, Zero, 0, true, true, nullptr},                    // power management
    {0x03, Zero, 4096, true, true, nullptr},                 // LBA range type (LbaRanges)
    {0x04, TemperatureThreshold, 0, true, true, nullptr},    // temperature threshold
    {0x05, Zero, 0, true, true, nullptr},                    // error recovery
    {0x06, WriteCache, 0, true, true, nullptr},              // volatile write cache
    {0x07, NumberOfQueues, 0, false, false, nullptr},        // number of queues
    {0x08, Zero, 0, true, true, nullptr},                    // interrupt coalescing
    {0x0A, Zero, 0, true, true, nullptr},                    // write atomicity normal
    {0x0B, Zero, 0, true, true, nullptr},                    // asynchronous event configuration
    {0x0C, ApstEnabled, 256, true, true, ApstEntries},       // autonomous power state transition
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
  // The supported capabilities (select 3) come in dword 0 alone.
  if (!Present(drive, f) || select > 3 || (select && !SaveSelectSupported(drive)) ||
      (f->uiDataLength && select != 3 && (req.uiLength < f->uiDataLength || req.nDirection != SIM_DATA_IN))) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  bool found = false;
  uint32_t threshold = 0;
  if (fid == 0x04 && !TemperatureThresholdOf(drive, req.Cdw(11), &threshold)) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  // Set Features keeps one value of 04h: that of sensor 0's over threshold.
  const bool bOtherThreshold = fid == 0x04 && (req.Cdw(11) & kThresholdSelectMask) != 0;
  switch (select) {
    case 0: pReply->uiDw0 = bOtherThreshold ? threshold : StoredValue(drive, "nvme_features", f, &found); break;
    case 1: pReply->uiDw0 = fid == 0x04 ? threshold : f->pfnDefault(drive); break;
    case 2: pReply->uiDw0 = bOtherThreshold ? threshold : StoredValue(drive, "nvme_features_saved", f, &found); break;
    default: pReply->uiDw0 = (f->bSaveable ? 0x1u : 0) | (f->bChangeable ? 0x4u : 0); break;
  }
  // The threshold's dword 0 echoes TMPSEL and THSEL above TMPTH.
  if (fid == 0x04 && select != 3) pReply->uiDw0 = (pReply->uiDw0 & 0xFFFF) | (req.Cdw(11) & kThresholdSelectMask);
  if (f->uiDataLength && select != 3) {
    pReply->data.assign(f->uiDataLength, 0);
    if (f->pfnData) f->pfnData(drive, &pReply->data);
    if (fid == 0x03) LbaRanges(drive, req.uiNsid, &pReply->data);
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
