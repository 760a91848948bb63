// The default view of the SMART command: the SMART data of every drive of
// the run (or of the named drive) in the form of its interface and model,
// with the vendor extended SMART log of the NVMe models that have one, and
// one status block at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_model.h"

QPX_STATUS DisplaySmartAttributeValues(PCOMMONVARIABLES pCommonVariables);

// The vendor extended SMART log of an NVMe model: its log page, the bytes
// read, and the size of the record that receives them.
typedef struct _NVME_VENDOR_SMART_LOG {
    uint8_t ucLogId;
    int nTransferLength;
    size_t nRecordSize;
    bool bVerboseToo;        // also read with -V
    const char* strFailure;  // log line of a failed read (%s: the device), without the line feed
} NVME_VENDOR_SMART_LOG;

// The log the model reads with or without -V, or null when none.
const NVME_VENDOR_SMART_LOG* FindNvmeVendorSmartLog(DRIVE_MODEL eModel, bool bIsVerboseSet);
