// The prepare-to-remove command of an NVMe drive.
#pragma once

#include "base/status.h"

// bForce does not change what is done.
QPX_STATUS DisplayShutdownOption(bool bForce);
