// SET FEATURES (EFh) of a simulated SATA drive (ACS): the subcommand in the
// features register. Write cache and read look-ahead are persisted in the
// entry's "features" (and so show in IDENTIFY DEVICE word 85); the transfer
// mode, the SATA feature switches, APM and the reverting to defaults are
// accepted; any other subcommand is aborted. A feature named in
// faults.sticky_features answers success and keeps its value. STANDBY
// IMMEDIATE (E0h) sets "power_state" to "standby".
#include <cstring>

#include "sim/json_util.h"
#include "sim/sata_drive.h"

namespace sim {

namespace {

struct FEATURE_SWITCH {
  uint8_t ucSubcommand;
  const char* pFeature;  // features member it sets, null when only accepted
  bool bValue;
};

const FEATURE_SWITCH kSwitches[] = {
    {0x02, "write_cache", true},      {0x82, "write_cache", false},
    {0xAA, "read_look_ahead", true},  {0x55, "read_look_ahead", false},
    {0x03, nullptr, false},           // set transfer mode
    {0x05, nullptr, false},           // enable advanced power management
    {0x85, nullptr, false},           // disable advanced power management
    {0x10, nullptr, false},           // enable a SATA feature (count: which)
    {0x90, nullptr, false},           // disable a SATA feature
    {0x66, nullptr, false},           // keep settings over a reset
    {0xCC, nullptr, false},           // revert to power-on defaults
};

// True when faults.sticky_features lists the feature.
bool IsSticky(const cJSON* pDrive, const char* pFeature) {
  const cJSON* faults = cJSON_GetObjectItemCaseSensitive(pDrive, "faults");
  const cJSON* sticky = cJSON_GetObjectItemCaseSensitive(faults, "sticky_features");
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, sticky) {
    if (cJSON_IsString(item) && strcmp(item->valuestring, pFeature) == 0) return true;
  }
  return false;
}

void AtaSetFeatures(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  for (const FEATURE_SWITCH& s : kSwitches) {
    if (s.ucSubcommand != req.ucFeatures) continue;
    if (s.pFeature && !IsSticky(drive.pEntry, s.pFeature)) {
      UpdateDrive(drive.strId, [&](cJSON* d) {
        cJSON* f = cJSON_GetObjectItemCaseSensitive(d, "features");
        if (!cJSON_IsObject(f)) {
          f = cJSON_CreateObject();
          JsonSet(d, "features", f);
        }
        JsonSet(f, s.pFeature, cJSON_CreateBool(s.bValue));
      });
    }
    return;
  }
  AtaAbort(pReply);
}

void AtaStandbyImmediate(const DRIVE_REF& drive, const ATA_REQUEST&, ATA_REPLY*) {
  UpdateDrive(drive.strId, [](cJSON* d) { JsonSet(d, "power_state", cJSON_CreateString("standby")); });
}

const ATA_HANDLER gaAtaSetFeatures[] = {{0xEF, SIM_DATA_NONE, AtaSetFeatures},
                                        {0xE0, SIM_DATA_NONE, AtaStandbyImmediate}};

}  // namespace

extern const ATA_HANDLER_SET gAtaSetFeaturesHandlers = {gaAtaSetFeatures, 2};

}  // namespace sim
