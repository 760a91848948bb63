// Reading a SATA drive's SMART attribute entries into its drive record.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Reads SMART READ DATA and stores its thirty attribute entries in the SATA
// part's aSmartAttributes; for a SATA drive the entries with a non-zero id are
// then put in ascending id order while empty entries (id 0) keep their places.
// On failure the status is logged and returned and the entries are left as
// they were. A null drive gives QPX_STATUS_INVALID_PARAMETER.
QPX_STATUS GetSATA_SMART_ATTRIBUTEs(PDRIVE_INFO pDrive);
