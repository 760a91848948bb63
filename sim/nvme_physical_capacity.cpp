// The maker's physical capacity management on a simulated NVMe drive: vendor
// admin commands C0h (CDW10 the SLC share in percent: 0-50 in tens or 100),
// C4h (lock) and C8h (unlock), these two with CDW10 the configured guard
// words. State in "pcm": {supported (false), state (1; 0 locked, 1
// unlocked, 2 temporarily locked, 3 other), percent (0)}; the SLC capacity
// is that share of TNVMCAP, in whole 4 KiB units. Identify Controller byte
// 3280: bit 0 supported, bits 2-1 the state; byte 3281: 1 when an SLC
// capacity is configured; bytes 3283-3290 the capacity in bytes. Without
// support the commands are Invalid Command Opcode; a set while locked or
// temporarily locked, a wrong guard or share: Invalid Field.
#include "config/qpx_config.h"
#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/nvme_change_definition.h"
#include "sim/nvme_controller.h"

namespace sim {

namespace {

const uint8_t kSet = 0xC0, kLock = 0xC4, kUnlock = 0xC8;

uint64_t SlcBytes(const cJSON* d) {
  const uint64_t percent = JsonU64(JsonItem(d, "pcm"), "percent");
  return NvmeTotalCapacityBytes(d) / 100 * percent / 4096 * 4096;
}

void PhysicalCapacity(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  // C0h of a drive that knows the change-definition command is that command.
  if (req.ucOpcode == kSet && HasChangeDefinition(drive.pEntry)) return NvmeChangeDefinition(drive, req, pReply);
  const cJSON* pcm = JsonItem(drive.pEntry, "pcm");
  if (!JsonFlag(pcm, "supported", false)) return NvmeFail(pReply, 0, kNvmeScInvalidOpcode);
  const uint64_t state = JsonU64(pcm, "state", 1);
  const int32_t value = static_cast<int32_t>(req.Cdw(10));
  uint64_t newState = state;
  int64_t percent = -1;
  if (req.ucOpcode == kSet) {
    if (state == 0 || state == 2 || value < 0 || value % 10 != 0 || (value > 50 && value != 100))
      return NvmeFail(pReply, 0, kNvmeScInvalidField);
    percent = value;
  } else if (req.ucOpcode == kLock) {
    if (req.Cdw(10) != qpxconfig::kNvmePcmLockGuard) return NvmeFail(pReply, 0, kNvmeScInvalidField);
    newState = 0;
  } else {
    if (req.Cdw(10) != qpxconfig::kNvmePcmUnlockGuard) return NvmeFail(pReply, 0, kNvmeScInvalidField);
    newState = 1;
  }
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* p = JsonChildObject(d, "pcm");
    JsonSet(p, "state", cJSON_CreateNumber(static_cast<double>(newState)));
    if (percent >= 0) JsonSet(p, "percent", cJSON_CreateNumber(static_cast<double>(percent)));
  });
}

const NVME_HANDLER gaNvmePhysicalCapacity[] = {
    {kSet, SIM_DATA_NONE, PhysicalCapacity},
    {kLock, SIM_DATA_NONE, PhysicalCapacity},
    {kUnlock, SIM_DATA_NONE, PhysicalCapacity},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmePhysicalCapacityHandlers = {gaNvmePhysicalCapacity, 3};

void PutPhysicalCapacityFacts(const cJSON* pDrive, uint8_t* pIdentify) {
  const cJSON* pcm = JsonItem(pDrive, "pcm");
  if (!JsonFlag(pcm, "supported", false)) return;
  pIdentify[3280] = static_cast<uint8_t>(0x01 | (JsonU64(pcm, "state", 1) & 0x03) << 1);
  const uint64_t bytes = SlcBytes(pDrive);
  pIdentify[3281] = bytes ? 1 : 0;
  PutLe64(&pIdentify[3283], bytes);
}

}  // namespace sim
