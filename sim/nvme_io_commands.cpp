// NVMe I/O commands of the NVM command set, as the driver's I/O request
// (request code 2) hands them to the controller.
#include "sim/handler_tables.h"

namespace sim {

namespace {

// Flush (00h): the simulated media has no volatile cache to write out.
void NvmeFlush(const DRIVE_REF&, const NVME_REQUEST&, NVME_REPLY*) {}

const NVME_HANDLER gaNvmeIoCore[] = {
    {0x00, SIM_DATA_NONE, NvmeFlush},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmeIoCoreHandlers = {gaNvmeIoCore, sizeof gaNvmeIoCore / sizeof gaNvmeIoCore[0]};

}  // namespace sim
