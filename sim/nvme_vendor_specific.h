// The drive side of the maker's NVMe vendor-specific request/response
// protocol: a request (12-byte header, payload) written with opcode C1h, its
// answer read with opcode C2h. Served on every controller but the older
// (P8M60) and partner ones, whose C1h/C2h carry SMBus access instead
// (nvme_legacy_vendor.cpp decides). The members of the drive entry that
// shape the answers are described in sim/README.md ("vendor_specific").
#pragma once

#include <cjson/cJSON.h>

#include "sim/nvme_controller.h"

namespace sim {

// True for the controllers whose C1h/C2h are SMBus access (the older and the
// partner set, by PCI device identifier).
bool NvmeSmbusController(const cJSON* pDrive);

// One C1h (request) or C2h (response) command of the protocol.
void NvmeVendorSpecific(const DRIVE_REF& drive, const NVME_REQUEST& request, NVME_REPLY* pReply);

// Admin opcode D2h of Y3 and R7: their firmware revision (other
// controllers' D2h forms are served where their logs are).
void NvmePellwickFirmwareVersion(const DRIVE_REF& drive, const NVME_REQUEST& request, NVME_REPLY* pReply);

// Drops the pending answers and the counters of scripted exchanges (ResetHost).
void ResetVendorSpecific();

}  // namespace sim
