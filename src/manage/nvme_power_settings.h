// NVMe power state and autonomous power state transitions (APST), which no
// command line reaches. Each prints its status block for gpQuveraDrive.
#pragma once

#include "base/status.h"

// Set Features 02h (power management) with ulValue after the prompt; warns
// when APST is enabled.
QPX_STATUS SetPowerStateNVME(unsigned long ulValue);
// Power limit of the models that have one: Set Features C6h or the partner's throttle.
QPX_STATUS SetPowerLimitNVME(unsigned long ulPowerLimit);

// Enables (APST 1) or disables APST after the prompt, saved when bSave and
// the controller can save it; nothing sent when already in that state.
QPX_STATUS enableDisableAPST(unsigned int APST, bool bSave);
