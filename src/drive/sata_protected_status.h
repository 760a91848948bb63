// The maker's write-protect state of a SATA drive, read through the
// vendor-unique command set.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Unlocks the vendor-unique command set, reads the protected status and
// locks the set again (also after a failed read); a write-protected drive
// gets DRIVE_STATUS_IN_WRITE_PROTECT. Returns the unlock's status when it
// fails (nothing else is sent then), else the read's.
QPX_STATUS CheckProtectedStatus(PDRIVE_INFO pDrive);
