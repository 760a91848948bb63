// STANDBY IMMEDIATE (SATA) or START STOP UNIT (SAS) of gpQuveraDrive, after
// a warning and the confirmation prompt.
#pragma once

#include "base/status.h"

// The status; 156 when the user declines.
QPX_STATUS IssueStandByImmediateCommand();
