// The maker's capacity change-definition command (admin opcode C0h) on a
// simulated NVMe drive whose entry has a "cdc" member. C0h is also the
// physical capacity command of other drives; its one handler
// (nvme_physical_capacity.cpp) hands the drives with "cdc" to this one.
#pragma once

#include "sim/nvme_controller.h"

namespace sim {

bool HasChangeDefinition(const cJSON* pDrive);
void NvmeChangeDefinition(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply);

}  // namespace sim
