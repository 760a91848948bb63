// NVMe controller online or offline through the host's NVMe driver.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Sets gpQuveraDrive's controller online (1) or offline (0) after the
// warning and the prompt; offline is refused while a namespace is mounted.
// 6 when the controller is already in that state or the state is neither.
QPX_STATUS ManageVMwareControllerStatus(SETTING_STATE eToggleSettingState);
