// The namespace command (-N): namespaces and zoned namespaces of an NVMe
// drive.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Lists, creates, deletes, formats, resizes or self-tests by eNSFlag.
QPX_STATUS DisplayManageNameSpaceOption(PCOMMONVARIABLES pRecord);
