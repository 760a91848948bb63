/*
 * Counts nested run scopes, so that only the end of the outermost one clears the adapter list and
 * timed-out devices.
 */
#include "transport/run_scope.h"

#include "transport/nvme_mgmt.h"
#include "transport/scsi_passthrough.h"

namespace {

int gnRunDepth = 0;

}  // namespace

TRANSPORT_RUN_SCOPE::TRANSPORT_RUN_SCOPE() { ++gnRunDepth; }

TRANSPORT_RUN_SCOPE::~TRANSPORT_RUN_SCOPE() {
  if (--gnRunDepth > 0) return;
  ForgetNvmeAdapterList();
  ForgetTimedOutDevices();
}

bool IsTransportRunOpen() { return gnRunDepth > 0; }
