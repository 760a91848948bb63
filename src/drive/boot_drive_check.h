// The boot-drive flag of a drive record, as the host answers it.
#pragma once

#include "record/drive_info.h"

// Whether the drive (or, for NVMe, namespace nNamespaceId) holds the host's
// boot device; a failed check is logged and counts as not.
bool CheckBootDrive(PDRIVE_INFO pDrive, int nNamespaceId);
