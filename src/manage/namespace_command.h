// The namespace command (-N): namespaces and zoned namespaces of an NVMe
// drive.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Lists, creates, deletes, formats, resizes or self-tests by eNSFlag; with
// -Z the zone operations.
QPX_STATUS DisplayManageNameSpaceOption(PCOMMONVARIABLES pRecord);

// The operations, on gpQuveraDrive (the listing: every NVMe drive of the run).
QPX_STATUS ListNamespaces(PCOMMONVARIABLES pRecord);
QPX_STATUS CreateNamespace(PCOMMONVARIABLES pRecord);
QPX_STATUS CreateSLCNamespace(PCOMMONVARIABLES pRecord);
QPX_STATUS DeleteNamespace(PCOMMONVARIABLES pRecord);
QPX_STATUS FormatNamespace(PCOMMONVARIABLES pRecord);
QPX_STATUS ResizeNamespace(PCOMMONVARIABLES pRecord);
QPX_STATUS RunNVMESelfTest(PCOMMONVARIABLES pRecord);
