// The maker's capacity change-definition command (admin opcode C0h, no data)
// on a simulated NVMe controller, from the drive's side, for drives whose
// entry has a "cdc" member: {"key": "0x1A2B3C4D", "capacity_gb": n,
// "unlocked": bool}. CDW10 0030_0000h is the unlock request; 0020_0000h with
// a capacity in GB in bits 15-0 sets the capacity. CDW11 bits 23-0 must hold
// the check value the configuration computes from the last eight characters
// of the drive's serial number and the drive's key, bits 31-24 must be 0;
// anything else is Invalid Field and changes nothing.
#include "sim/nvme_change_definition.h"

#include <cstdint>
#include <string>

#include "config/qpx_config.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const uint32_t kRequestMask = 0xFFFF0000u;
const uint32_t kUnlockRequest = 0x00300000u;
const uint32_t kCapacityRequest = 0x00200000u;

bool CheckValueFits(const cJSON* pDrive, uint32_t uiCdw11) {
  const std::string strSerial = JsonText(pDrive, "serial");
  if (strSerial.size() < 8) return false;
  const uint32_t uiKey = static_cast<uint32_t>(JsonU64(JsonItem(pDrive, "cdc"), "key"));
  return uiCdw11 == qpxconfig::ComputeCdcCheck(strSerial.c_str() + strSerial.size() - 8, uiKey);
}

}  // namespace

bool HasChangeDefinition(const cJSON* pDrive) { return cJSON_IsObject(JsonItem(pDrive, "cdc")); }

void NvmeChangeDefinition(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t uiCdw10 = req.Cdw(10);
  const bool bUnlock = uiCdw10 == kUnlockRequest;
  const bool bCapacity = (uiCdw10 & kRequestMask) == kCapacityRequest && (uiCdw10 & 0xFFFFu) != 0;
  if (req.uiLength != 0 || (!bUnlock && !bCapacity) || !CheckValueFits(drive.pEntry, req.Cdw(11))) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  const bool stored = UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* cdc = cJSON_GetObjectItemCaseSensitive(d, "cdc");
    if (bUnlock) {
      JsonSet(cdc, "unlocked", cJSON_CreateBool(true));
    } else {
      JsonSet(cdc, "capacity_gb", cJSON_CreateNumber(uiCdw10 & 0xFFFFu));
    }
  });
  if (!stored) pReply->ucSc = kNvmeScInternalError;
}

}  // namespace sim
