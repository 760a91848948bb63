// The NVMe identify printer: Identify Controller and Identify Namespace data
// field by field, and the feature-table printer.
#pragma once

#include <cstdio>

#include "base/status.h"

// The namespace number the namespace heading shows; -C -a sets it.
extern int nNsid;
