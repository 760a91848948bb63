// The default view of the SMART command: the SMART data of every drive of
// the run (or of the named drive) in the form of its interface and model,
// with the vendor extended SMART log of the NVMe models that have one, and
// one status block at the end.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

QPX_STATUS DisplaySmartAttributeValues(PCOMMONVARIABLES pCommonVariables);
