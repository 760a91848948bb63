// The one place that lists the handler sets of the simulated drives, in
// lookup order (the first handler for a code wins).
#pragma once

#include <cstddef>

#include "sim/ata_logs.h"
#include "sim/host_programs.h"
#include "sim/nvme_controller.h"
#include "sim/nvme_logs.h"
#include "sim/sas_drive.h"
#include "sim/sata_drive.h"
#include "sim/scsi_log_pages.h"
#include "sim/security_protocol.h"

namespace sim {

extern const ATA_HANDLER_SET* const gapAtaHandlerSets[];
extern const size_t gnAtaHandlerSets;
extern const SCSI_HANDLER_SET* const gapScsiHandlerSets[];
extern const size_t gnScsiHandlerSets;
extern const SCSI_VPD_SET* const gapScsiVpdSets[];
extern const size_t gnScsiVpdSets;
extern const NVME_HANDLER_SET* const gapNvmeHandlerSets[];
extern const size_t gnNvmeHandlerSets;
extern const NVME_HANDLER_SET* const gapNvmeIoHandlerSets[];
extern const size_t gnNvmeIoHandlerSets;
extern const NVME_IDENTIFY_SET* const gapNvmeIdentifySets[];
extern const size_t gnNvmeIdentifySets;
extern const HOST_PROGRAM_SET* const gapHostProgramSets[];
extern const size_t gnHostProgramSets;
extern const ESXCLI_COMMAND_SET* const gapEsxcliCommandSets[];
extern const size_t gnEsxcliCommandSets;

// ATA logs (ata_logs.h), NVMe log pages and features (nvme_logs.h), SCSI
// log pages (scsi_log_pages.h).
extern const ATA_LOG_SET* const gapAtaLogSets[];
extern const size_t gnAtaLogSets;
extern const NVME_LOG_SET* const gapNvmeLogSets[];
extern const size_t gnNvmeLogSets;
extern const NVME_FEATURE_SET* const gapNvmeFeatureSets[];
extern const size_t gnNvmeFeatureSets;
extern const SCSI_LOG_SET* const gapScsiLogSets[];
extern const size_t gnScsiLogSets;

// Security protocols (security_protocol.h).
extern const SECURITY_PROTOCOL_SET* const gapSecurityProtocolSets[];
extern const size_t gnSecurityProtocolSets;

}  // namespace sim
