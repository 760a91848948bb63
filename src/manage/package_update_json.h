// The one-shot JSON result of a package update that failed before it began.
#pragma once

#include "cli/update_failure_json.h"
