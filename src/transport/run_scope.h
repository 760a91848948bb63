// What the transport keeps for the length of one run of the program: the
// NVMe adapter list (read once, nvme_mgmt.h) and the devices that let a
// command time out (asked no more, scsi_passthrough.h). Outside a run scope
// nothing is kept, so that every call asks the host afresh.
#pragma once

struct TRANSPORT_RUN_SCOPE {
  TRANSPORT_RUN_SCOPE();
  ~TRANSPORT_RUN_SCOPE();  // forgets what the run kept
  TRANSPORT_RUN_SCOPE(const TRANSPORT_RUN_SCOPE&) = delete;
  TRANSPORT_RUN_SCOPE& operator=(const TRANSPORT_RUN_SCOPE&) = delete;
};

// True while a run scope is open.
bool IsTransportRunOpen();
