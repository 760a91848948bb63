// The PSID revert of a self-encrypting drive: the revert of its security
// subsystem class, then a fresh look at the drive's TCG state.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Enterprise drives through PSIDRevertTCGE, Opal and Pyrite 2 through
// PSIDRevertOPAL, others 18. Afterwards a SATA drive's identify data and a
// SAS drive's discovery are read again: TCG still activated or locked gives
// 38. NVMe drives are judged by the revert's method status.
QPX_STATUS PSIDRevert(PDRIVE_INFO pDrive, const char* strPSID);
