// Attribute sets of three drive families: the maker's client drives
// ("client"), its enterprise drives ("enterprise", whose attributes carry
// thresholds) and another maker's consumer drive ("other"). Values follow
// from the entry's "smart" numbers: power_on_hours, power_cycles,
// temperature_c, percent_used, reallocated_sectors, unsafe_shutdowns,
// host_writes_gib and, per attribute, "values": {"0xCA": {value, worst, raw}}
// written over the derived ones.
#include "sim/ata_smart_families.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "sim/json_util.h"

namespace sim {

namespace {

// Where an attribute's normalized value and raw value come from.
enum SOURCE {
  SRC_ZERO,             // 100, raw 0
  SRC_POWER_ON_HOURS,   // 100, raw hours
  SRC_POWER_CYCLES,     // 100, raw count
  SRC_TEMPERATURE,      // 100 - t, raw t with the lifetime minimum and maximum in bytes 2 and 4
  SRC_LIFE_LEFT,        // 100 - percent used, raw the same
  SRC_PERCENT_USED,     // 100 - percent used, raw percent used
  SRC_REALLOCATED,      // 100, raw count
  SRC_UNSAFE_SHUTDOWNS, // 100, raw count
  SRC_HOST_WRITES,      // 100, raw GiB written
  SRC_ERASE_COUNT,      // 100 - percent used, raw average erase count (30 per percent)
};

struct FAMILY_ROW {
  uint8_t ucId;
  uint16_t usFlags;
  SOURCE eSource;
  uint8_t ucThreshold;
};

// The maker's client drives: life left in CAh, listed after the counters.
const FAMILY_ROW kClient[] = {
    {0x01, 0x0032, SRC_ZERO, 0},              // raw read error rate
    {0x09, 0x0032, SRC_POWER_ON_HOURS, 0},
    {0x0C, 0x0032, SRC_POWER_CYCLES, 0},
    {0xA8, 0x0012, SRC_ZERO, 0},              // SATA PHY error count
    {0xAA, 0x0003, SRC_ZERO, 0},              // bad block count
    {0xAD, 0x0012, SRC_ERASE_COUNT, 0},       // average erase count
    {0xE7, 0x0013, SRC_LIFE_LEFT, 0},         // SSD life left
    {0xCA, 0x0013, SRC_PERCENT_USED, 0},      // remaining life (normalized)
    {0xC0, 0x0012, SRC_UNSAFE_SHUTDOWNS, 0},  // unexpected power loss count
    {0xC2, 0x0022, SRC_TEMPERATURE, 0},
    {0xDA, 0x0032, SRC_ZERO, 0},              // CRC error count
    {0xF1, 0x0030, SRC_HOST_WRITES, 0},       // lifetime writes (GiB)
    {0xF2, 0x0030, SRC_ZERO, 0},              // lifetime reads (GiB)
};

// The maker's enterprise drives: thresholds on the wear and error counters.
const FAMILY_ROW kEnterprise[] = {
    {0x05, 0x0033, SRC_REALLOCATED, 10},      // reallocated sectors
    {0x09, 0x0032, SRC_POWER_ON_HOURS, 0},
    {0x0C, 0x0032, SRC_POWER_CYCLES, 0},
    {0xAB, 0x0032, SRC_ZERO, 0},              // program fail count
    {0xAC, 0x0032, SRC_ZERO, 0},              // erase fail count
    {0xAE, 0x0032, SRC_UNSAFE_SHUTDOWNS, 0},  // unexpected power loss count
    {0xCA, 0x0033, SRC_PERCENT_USED, 0},      // percent of rated life remaining
    {0xB7, 0x0032, SRC_ZERO, 0},              // SATA interface downshift
    {0xBB, 0x0032, SRC_ZERO, 0},              // reported uncorrectable errors
    {0xC2, 0x0022, SRC_TEMPERATURE, 0},
    {0xC4, 0x0032, SRC_REALLOCATED, 0},       // reallocation event count
    {0xC9, 0x000E, SRC_ZERO, 0},              // uncorrectable soft read error rate
    {0xCC, 0x000E, SRC_ZERO, 0},              // soft ECC correction rate
    {0xE7, 0x0033, SRC_LIFE_LEFT, 10},        // SSD life left
    {0xE9, 0x0032, SRC_HOST_WRITES, 0},       // NAND writes (GiB)
    {0xF1, 0x0032, SRC_HOST_WRITES, 0},       // host writes (GiB)
    {0xAA, 0x0033, SRC_ZERO, 10},             // available reserved space
};

// Another maker's consumer drive: no CAh.
const FAMILY_ROW kOther[] = {
    {0x05, 0x0033, SRC_REALLOCATED, 10},
    {0x09, 0x0032, SRC_POWER_ON_HOURS, 0},
    {0x0C, 0x0032, SRC_POWER_CYCLES, 0},
    {0xB1, 0x0013, SRC_ERASE_COUNT, 0},       // wear leveling count
    {0xB3, 0x0013, SRC_ZERO, 10},             // used reserved block count
    {0xB5, 0x0032, SRC_ZERO, 10},             // program fail count
    {0xB6, 0x0032, SRC_ZERO, 10},             // erase fail count
    {0xB7, 0x0013, SRC_ZERO, 10},             // runtime bad block
    {0xBB, 0x0032, SRC_ZERO, 0},              // uncorrectable errors
    {0xBE, 0x0032, SRC_TEMPERATURE, 0},       // airflow temperature
    {0xC3, 0x001A, SRC_ZERO, 0},              // hardware ECC recovered
    {0xC7, 0x003E, SRC_ZERO, 0},              // CRC error count
    {0xEB, 0x0012, SRC_UNSAFE_SHUTDOWNS, 0},  // power recovery count
    {0xF1, 0x0032, SRC_HOST_WRITES, 0},       // total LBAs written (GiB here)
};

struct FAMILY {
  const char* pName;
  const FAMILY_ROW* pRows;
  size_t nRows;
};

const FAMILY kFamilies[] = {
    {"client", kClient, sizeof kClient / sizeof kClient[0]},
    {"enterprise", kEnterprise, sizeof kEnterprise / sizeof kEnterprise[0]},
    {"other", kOther, sizeof kOther / sizeof kOther[0]},
};

uint8_t Percent(uint64_t v) { return static_cast<uint8_t>(std::min<uint64_t>(v, 100)); }

SMART_FAMILY_ATTRIBUTE Derive(const FAMILY_ROW& row, const cJSON* s) {
  SMART_FAMILY_ATTRIBUTE a = {row.ucId, row.usFlags, 100, 100, 0, row.ucThreshold};
  const uint8_t life = static_cast<uint8_t>(100 - Percent(JsonU64(s, "percent_used")));
  const uint64_t hours = JsonU64(s, "power_on_hours");
  switch (row.eSource) {
    case SRC_ZERO: break;
    case SRC_POWER_ON_HOURS: a.ullRaw = hours; break;
    case SRC_POWER_CYCLES: a.ullRaw = JsonU64(s, "power_cycles"); break;
    case SRC_TEMPERATURE: {
      const uint64_t t = JsonU64(s, "temperature_c", 30);
      a.ucValue = a.ucWorst = static_cast<uint8_t>(100 - Percent(t));
      a.ullRaw = t | (std::max<uint64_t>(t, 5) - 5) << 16 | (t + 12) << 32;
      break;
    }
    case SRC_LIFE_LEFT: a.ucValue = a.ucWorst = life; a.ullRaw = life; break;
    case SRC_PERCENT_USED: a.ucValue = a.ucWorst = life; a.ullRaw = Percent(JsonU64(s, "percent_used")); break;
    case SRC_REALLOCATED: a.ullRaw = JsonU64(s, "reallocated_sectors"); break;
    case SRC_UNSAFE_SHUTDOWNS: a.ullRaw = JsonU64(s, "unsafe_shutdowns"); break;
    case SRC_HOST_WRITES: a.ullRaw = JsonU64(s, "host_writes_gib", hours * 20); break;
    case SRC_ERASE_COUNT:
      a.ucValue = a.ucWorst = life;
      a.ullRaw = 30 * Percent(JsonU64(s, "percent_used"));
      break;
  }
  char key[8];
  std::snprintf(key, sizeof key, "0x%02X", row.ucId);
  const cJSON* over = JsonItem(JsonItem(s, "values"), key);
  if (over) {
    a.ucValue = static_cast<uint8_t>(JsonU64(over, "value", a.ucValue));
    a.ucWorst = static_cast<uint8_t>(JsonU64(over, "worst", a.ucWorst));
    a.ullRaw = JsonU64(over, "raw", a.ullRaw);
    a.ucThreshold = static_cast<uint8_t>(JsonU64(over, "threshold", a.ucThreshold));
  }
  return a;
}

}  // namespace

bool SmartFamilyAttributes(const cJSON* pSmart, std::vector<SMART_FAMILY_ATTRIBUTE>* pAttributes) {
  const std::string name = JsonText(pSmart, "family");
  for (const FAMILY& family : kFamilies) {
    if (name != family.pName) continue;
    pAttributes->clear();
    for (size_t i = 0; i < family.nRows && i < 30; ++i) pAttributes->push_back(Derive(family.pRows[i], pSmart));
    return true;
  }
  return false;
}

}  // namespace sim
