// The NVMe model sets by which the older vendor opcodes vary their commands:
// the partner set (drives serviced for the partner vendor) and the older set.
#pragma once

#include "record/drive_model.h"

// P8P70ECO, P8P70MAX, P8P70PRO, P4J30ECO, P4J30MAX, P4J30PRO, P8S90PRO,
// P8S90MAX, P8S90ECO.
bool IsNVMEPartnerSetModel(DRIVE_MODEL eModel);
// P8M60MAX, P8M60PRO.
bool IsNVMEOlderSetModel(DRIVE_MODEL eModel);
