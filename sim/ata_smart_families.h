// SMART attribute sets of simulated SATA drives by drive family: the ids,
// flags and thresholds a family's drives report, in the order their
// firmware lists them (not sorted by id), with values from the entry's
// "smart" numbers. Chosen by "smart.family" (sim/README.md).
#pragma once

#include <cstdint>
#include <vector>

#include <cjson/cJSON.h>

namespace sim {

struct SMART_FAMILY_ATTRIBUTE {
  uint8_t ucId;
  uint16_t usFlags;
  uint8_t ucValue, ucWorst;
  uint64_t ullRaw;     // 48 bits are reported
  uint8_t ucThreshold;
};

// The attribute set of the family that pSmart ("smart" of a drive entry)
// names; false when it names none or an unknown one.
bool SmartFamilyAttributes(const cJSON* pSmart, std::vector<SMART_FAMILY_ATTRIBUTE>* pAttributes);

}  // namespace sim
