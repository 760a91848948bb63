// The maker's older vendor opcodes C1h and C2h on a simulated NVMe
// controller, from the drive's side: SMBus access. The older controllers
// (PCI devices of the P8M60 line) take it on C1h, the partner ones on C2h, as a
// command without data: CDW12 selects the interface (23h VPD access, 24h the
// NVMe management interface), CDW13 is 1 to set and 0 to read, CDW14 is the
// new state of a set (0 enables; the host sends FFh to disable). Completion
// dword 0 of a read carries the state (0: enabled). The states persist in the
// entry's "smbus": {"vpd": n, "nvme_mi": n}.
//
// On every other controller C1h and C2h carry the vendor-specific
// request/response protocol (nvme_vendor_specific.cpp). The older and partner
// controllers refuse the data forms with Invalid Field.
#include <cstdint>

#include "config/qpx_config.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"
#include "sim/nvme_vendor_specific.h"

namespace sim {

namespace {

const uint8_t kOpcodeOlder = 0xC1;
const uint8_t kOpcodePartner = 0xC2;
const uint32_t kSelectVpd = 0x23;
const uint32_t kSelectNvmeMi = 0x24;
const uint32_t kActionRead = 0;
const uint32_t kActionSet = 1;

// The opcode that carries SMBus access on this drive's controller.
uint8_t SmbusOpcode(const cJSON* pDrive) {
  const uint64_t device = JsonU64(JsonItem(pDrive, "pci"), "device");
  return device == qpxconfig::kPciDeviceIdP8M60PRO || device == qpxconfig::kPciDeviceIdP8M60MAX
             ? kOpcodeOlder
             : kOpcodePartner;
}

const char* StateMember(uint32_t uiSelector) {
  switch (uiSelector) {
    case kSelectVpd: return "vpd";
    case kSelectNvmeMi: return "nvme_mi";
    default: return nullptr;
  }
}

void SmbusOrOther(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (!NvmeSmbusController(drive.pEntry)) {
    NvmeVendorSpecific(drive, req, pReply);
    return;
  }
  const char* member = StateMember(req.Cdw(12));
  const uint32_t action = req.Cdw(13);
  if (req.uiLength != 0 || req.ucOpcode != SmbusOpcode(drive.pEntry) || !member ||
      (action != kActionRead && action != kActionSet)) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  if (action == kActionRead) {
    pReply->uiDw0 = static_cast<uint32_t>(JsonU64(JsonItem(drive.pEntry, "smbus"), member, 0));
    return;
  }
  const uint32_t state = req.Cdw(14);
  const bool stored = UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* smbus = cJSON_GetObjectItemCaseSensitive(d, "smbus");
    if (!cJSON_IsObject(smbus)) {
      smbus = cJSON_CreateObject();
      JsonSet(d, "smbus", smbus);
    }
    JsonSet(smbus, member, cJSON_CreateNumber(state));
  });
  if (!stored) pReply->ucSc = kNvmeScInternalError;
}

const NVME_HANDLER gaNvmeLegacyVendor[] = {
    {kOpcodeOlder, SIM_DATA_ANY, SmbusOrOther},
    {kOpcodePartner, SIM_DATA_ANY, SmbusOrOther},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmeLegacyVendorHandlers = {
    gaNvmeLegacyVendor, sizeof gaNvmeLegacyVendor / sizeof gaNvmeLegacyVendor[0]};

}  // namespace sim
