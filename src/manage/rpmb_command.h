// The RPMB operations of the manage command on an NVMe drive with a Replay
// Protected Memory Block: program the authentication key, write or read
// data, enable boot-partition protection, lock a boot partition.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Runs the operation of pRecord->sRPMPOptions on gpQuveraDrive and prints its
// status block (no text). A drive without RPMB targets answers 18; an
// irreversible operation asks first (refusal 156); a data file that cannot
// be read answers 7, one of no whole 512-byte sectors 6.
QPX_STATUS DisplayManageRPMBOption(PCOMMONVARIABLES pRecord);
