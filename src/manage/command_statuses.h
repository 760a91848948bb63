// Statuses above the QPX_STATUS enumeration that the command handlers of
// this layer answer with (their texts come from the status block).
#pragma once

#include "base/status.h"

// No drive of the run needs the package's firmware.
constexpr QPX_STATUS QPX_STATUS_NOTHING_TO_UPDATE = static_cast<QPX_STATUS>(102);
// A downgrade revision of the wrong length.
constexpr QPX_STATUS QPX_STATUS_BAD_DOWNGRADE_REVISION = static_cast<QPX_STATUS>(105);
// The drive is the boot device: the operation is not performed.
constexpr QPX_STATUS QPX_STATUS_BOOT_DEVICE_REFUSED = static_cast<QPX_STATUS>(140);
// More than one drive of a listing failed.
constexpr QPX_STATUS QPX_STATUS_MULTIPLE_DRIVES_FAILED = static_cast<QPX_STATUS>(155);
// The user declined the confirmation.
constexpr QPX_STATUS QPX_STATUS_ABORTED_BY_USER = static_cast<QPX_STATUS>(156);
