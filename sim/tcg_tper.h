// The simulated TCG TPer (tcg_tper.cpp): what other answers of the drive
// show of its state.
#pragma once

#include <cjson/cJSON.h>

namespace sim {

// tcg.locking_enabled of a drive entry: the Locking SP is activated.
bool TperLockingEnabled(const cJSON* pDrive);

}  // namespace sim
