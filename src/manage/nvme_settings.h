// NVMe volatile write cache and interrupt coalescing (Set Features 06h, 08h).
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Enables (1, after the warning and the prompt) or disables (0) the write
// cache of gpQuveraDrive and prints the result.
QPX_STATUS SetWriteCacheStatus(SETTING_STATE eToggleSettingState);

// The write-cache change without output: no command when the drive's record
// already shows the state; updates eWriteCacheStatus after a change.
QPX_STATUS ManageSettingNVME(SETTING_STATE nNewSettingState);

// Sets the interrupt coalescing value (at most 65535) and prints the result.
QPX_STATUS SetInterruptCoalescing(unsigned int uiPTXATRValue);
