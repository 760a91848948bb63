// The firmware-package updater (-U) of client drives.
#pragma once

#include "base/status.h"
#include "base/updater_request.h"
#include "cli/run_options.h"

// Validates the package folder or archive, matches the drives and updates
// them; results in text or JSON.
QPX_STATUS DisplayClientUpdaterOption(PCOMMONVARIABLES pRecord);

// Fills the update request from the run's options.
void InitCommonInfo(PCOMMONVARIABLES pCommonVariables, PCOMMONINFO pClientUpdaterInfo);
