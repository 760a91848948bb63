// Whether a drive carries a mounted datastore: the check that destructive
// operations pass before they run.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// SATA and SAS drives: the drive's disk device; NVMe drives: the host device
// of namespace nNamespaceId. Mounted means: at least one VMFS extent on that
// device belongs to a file system the host lists as mounted. Returns 35
// (QPX_STATUS_DRIVE_IS_MOUNTED) when mounted, 0 when not (also for a
// namespace without a host device), 6 for an NVMe namespace id the record
// does not hold, 5 when a host listing cannot be read (never "not mounted"
// on missing data).
QPX_STATUS CheckIsDriveMounted(PDRIVE_INFO pDrive, int nNamespaceId);

// The "not mounted" step of the destructive operations: CheckIsDriveMounted
// for the whole drive, a non-zero result logged as
// "Drive %s is in mounted state!\n" and returned.
QPX_STATUS RefuseWhenMounted(PDRIVE_INFO pDrive);
