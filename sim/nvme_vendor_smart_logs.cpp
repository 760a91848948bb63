// The maker's vendor extended SMART logs of a simulated NVMe controller, as
// Get Log Page reads them: C4h (attribute table of the P4G10 family), CAh
// (attribute records of the P8M60 family) and D0h (extended SMART counters
// of the client families, with its own layout on the P1U70IT). The family is
// told by the product code of the model number (characters 11-12 of a
// "QVFD"/"GUFD" part number). Values follow the entry's "smart" members;
// an "nvme_logs" entry of the same id takes precedence.
#include <cstring>
#include <string>
#include <vector>

#include "config/qpx_config.h"
#include "sim/byte_util.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "sim/nvme_logs.h"

namespace sim {

namespace {

using namespace qpxconfig;

enum LAYOUT { C4_ATTRIBUTES, CA_RECORDS, D0_COUNTERS, D0_HMB_COUNTERS, D0_COMPACT, NO_LAYOUT };

struct FAMILY {
  const char* strCode;
  LAYOUT eLayout;
};

const FAMILY kFamilies[] = {
    {kNvmeProductCodeP4G10ECO, C4_ATTRIBUTES}, {kNvmeProductCodeP4G10MAX, C4_ATTRIBUTES},
    {kNvmeProductCodeP8M60PRO, CA_RECORDS},    {kNvmeProductCodeP8M60MAX, CA_RECORDS},
    {kNvmeProductCodeP1X80, D0_COUNTERS},      {kNvmeProductCodeP1Z40, D0_COUNTERS},
    {kNvmeProductCodeP1Z40V, D0_COUNTERS},     {kNvmeProductCodeP1Z60, D0_COUNTERS},
    {kNvmeProductCodeY2S, D0_COUNTERS},        {kNvmeProductCodeP2Q60, D0_COUNTERS},
    {kNvmeProductCodeY9, D0_COUNTERS},         {kNvmeProductCodeY3W2, D0_COUNTERS},
    {kNvmeProductCodeP1X90, D0_COUNTERS},      {kNvmeProductCodeP1W50, D0_HMB_COUNTERS},
    {kNvmeProductCodeP1W50BGA, D0_HMB_COUNTERS}, {kNvmeProductCodeP1U70IT, D0_COMPACT},
};

LAYOUT LayoutOf(const cJSON* pDrive) {
  const std::string model = DriveModel(pDrive);
  if (model.size() < 13 || (model.compare(0, 4, "QVFD") != 0 && model.compare(0, 4, "GUFD") != 0)) return NO_LAYOUT;
  for (const FAMILY& f : kFamilies)
    if (model.compare(11, 2, f.strCode) == 0) return f.eLayout;
  return NO_LAYOUT;
}

struct VALUES {
  uint64_t ullHours, ullCycles, ullHostGib, ullReadGib, ullUnsafe, ullMediaErrors;
  uint32_t uiKelvin;
};

VALUES ValuesOf(const cJSON* pDrive) {
  const cJSON* s = JsonItem(pDrive, "smart");
  VALUES v;
  v.ullHours = JsonU64(s, "power_on_hours");
  v.ullCycles = JsonU64(s, "power_cycles");
  // Data units are thousands of 512-byte sectors: 1953 of them make 1 GiB.
  v.ullHostGib = JsonU64(s, "data_units_written") / 1953 + 20 * v.ullHours;
  v.ullReadGib = JsonU64(s, "data_units_read") / 1953 + 35 * v.ullHours;
  v.ullUnsafe = JsonU64(s, "unsafe_shutdowns");
  v.ullMediaErrors = JsonU64(s, "media_errors");
  v.uiKelvin = static_cast<uint32_t>(JsonU64(s, "temperature_k", 310));
  return v;
}

void PutLe48(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 6; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

// C4h: 2 reserved bytes, then 32 attributes of 16 bytes (number, status,
// nominal and worst values, raw value bytes 0-5 at 8).
std::vector<uint8_t> AttributeLog(const VALUES& v) {
  std::vector<uint8_t> l(512, 0);
  for (int k = 0; k < 32; ++k) {
    uint8_t* a = &l[2 + 16 * k];
    a[0] = static_cast<uint8_t>(k + 1);
    a[4] = a[5] = 100;
  }
  auto raw = [&](int k, uint64_t value) { PutLe48(&l[2 + 16 * k + 8], value); };
  raw(2, v.ullHours);
  raw(4, v.ullCycles);
  raw(13, v.ullUnsafe);
  raw(25, v.ullHostGib * 3);   // lifetime writes to flash (GB)
  raw(26, v.ullHostGib);       // lifetime writes from the host (GB)
  raw(27, v.ullReadGib);
  return l;
}

// CAh: eight records of 12 bytes (3-byte code, 2-byte normalized value,
// 7-byte raw value).
std::vector<uint8_t> RecordLog(const VALUES& v) {
  std::vector<uint8_t> l(512, 0);
  static const uint8_t kCodes[8] = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2};
  for (int k = 0; k < 8; ++k) {
    l[12 * k] = kCodes[k];
    l[12 * k + 3] = 100;
  }
  PutLe48(&l[5], v.ullHostGib * 2);                          // NAND writes, GiB
  PutLe48(&l[17], v.ullReadGib);                             // NAND reads, GiB
  PutLe32(&l[30], 0);                                        // throttled minutes
  PutLe16(&l[41], static_cast<uint16_t>(v.uiKelvin + 18));  // max, min, average temperature (K)
  PutLe16(&l[43], static_cast<uint16_t>(v.uiKelvin - 12));
  PutLe16(&l[45], static_cast<uint16_t>(v.uiKelvin));
  PutLe16(&l[53], 12);                                       // max, min, average power (W)
  PutLe16(&l[55], 3);
  PutLe16(&l[57], 7);
  PutLe16(&l[81], static_cast<uint16_t>(v.ullHours / 40));  // average erase cycles
  PutLe16(&l[89], static_cast<uint16_t>(v.ullHostGib > 0xFFFF ? 0xFFFF : v.ullHostGib));  // host writes, GiB
  return l;
}

void PutLe128(uint8_t* p, uint64_t v) {
  PutLe64(p, v);
  PutLe64(p + 8, 0);
}

// D0h of the client families: counters at fixed offsets of a 512-byte page;
// the HMB families keep host-memory-buffer counters at 192-243.
std::vector<uint8_t> CounterLog(const VALUES& v, bool bHmb) {
  std::vector<uint8_t> l(512, 0);
  PutLe32(&l[12], static_cast<uint32_t>(v.ullMediaErrors + 4));   // grown bad blocks
  PutLe32(&l[20], static_cast<uint32_t>(v.ullHours * 60));        // power-on minutes
  PutLe64(&l[96], 0);                                             // erase fails
  PutLe128(&l[144], 0);                                           // program fails
  PutLe128(&l[160], v.ullReadGib << 30);                          // bytes read
  PutLe128(&l[176], v.ullHostGib << 30);                          // bytes written
  const uint32_t avg = static_cast<uint32_t>(v.ullHours / 40);
  PutLe32(&l[244], avg / 2);
  PutLe32(&l[248], avg);
  PutLe32(&l[252], avg + avg / 2 + 1);
  if (bHmb) {
    PutLe32(&l[192], static_cast<uint32_t>(v.ullHostGib * 3 / 4));
    PutLe32(&l[196], static_cast<uint32_t>(v.ullHostGib / 4));
    PutLe32(&l[200], static_cast<uint32_t>(v.ullReadGib * 3 / 4));
    PutLe32(&l[204], static_cast<uint32_t>(v.ullReadGib / 4));
    PutLe32(&l[208], static_cast<uint32_t>(v.ullHours * 3 / 4));
    PutLe32(&l[212], static_cast<uint32_t>(v.ullHours / 4));
    PutLe32(&l[236], static_cast<uint32_t>(v.ullUnsafe));
  } else {
    PutLe32(&l[208], 4096);                                       // translation unit size
  }
  return l;
}

// D0h of the P1U70IT: a 144-byte counter block at the start of the page.
std::vector<uint8_t> CompactLog(const VALUES& v) {
  std::vector<uint8_t> l(512, 0);
  PutLe16(&l[0], 36);                                             // entries
  PutLe16(&l[2], 1);                                              // version
  PutLe32(&l[4], static_cast<uint32_t>(v.ullMediaErrors + 2));    // grown bad blocks
  PutLe64(&l[32], v.ullReadGib << 30);
  PutLe64(&l[40], v.ullHostGib << 30);
  const uint32_t avg = static_cast<uint32_t>(v.ullHours / 40);
  PutLe32(&l[100], avg / 2);
  PutLe32(&l[104], avg);
  PutLe32(&l[108], avg + 1);
  PutLe16(&l[132], 3);                                            // SLC and TLC life used (%)
  PutLe16(&l[134], 5);
  return l;
}

bool VendorSmartLog(const DRIVE_REF& drive, const NVME_REQUEST& req, std::vector<uint8_t>* pLog) {
  const uint8_t id = static_cast<uint8_t>(req.Cdw(10) & 0xFF);
  const LAYOUT layout = LayoutOf(drive.pEntry);
  const VALUES v = ValuesOf(drive.pEntry);
  if (id == 0xC4 && layout == C4_ATTRIBUTES) *pLog = AttributeLog(v);
  else if (id == 0xCA && layout == CA_RECORDS) *pLog = RecordLog(v);
  else if (id == 0xD0 && (layout == D0_COUNTERS || layout == D0_HMB_COUNTERS)) *pLog = CounterLog(v, layout == D0_HMB_COUNTERS);
  else if (id == 0xD0 && layout == D0_COMPACT) *pLog = CompactLog(v);
  else return false;
  return true;
}

const NVME_LOG_PAGE gaVendorSmartLogs[] = {{0xC4, VendorSmartLog}, {0xCA, VendorSmartLog}, {0xD0, VendorSmartLog}};

}  // namespace

extern const NVME_LOG_SET gNvmeVendorSmartLogs = {gaVendorSmartLogs, 3};

}  // namespace sim
