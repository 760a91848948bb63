// The driver-information command (-D).
#pragma once

#include "base/status.h"

QPX_STATUS DisplayDriverOption();
