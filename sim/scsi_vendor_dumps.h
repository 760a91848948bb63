// The vendor dumps of the maker's W7xxDC SAS drives (an entry whose model
// names W724DC, W736DC, W758DC or W759DC): E6h reads a chunk of a
// 2,306,048-byte SMART dump at a byte offset (bytes 3-5) with a transfer
// length (bytes 6-8); F7h with byte 1 = 18h reads UDS chunk k at offset field
// FEh + k x 800h (bytes 4-6): 4096 bytes for k below "uds_chunks" (default
// 3), then a check condition with fixed sense. Other drives refuse both.
#pragma once

#include "sim/sas_drive.h"

namespace sim {

// The E6h answer of a drive without the USB bridge (scsi_dask2.cpp hands it on).
void ScsiSmartDump(const DRIVE_REF& drive, const SCSI_REQUEST& request, SCSI_REPLY* pReply);

}  // namespace sim
