// Stand-ins for what is not built yet. An entry is removed from this file
// when its function is built.
#include "debugdata/sata_standard_logs.h"

// The SATA part of a debug-data package.
void CollectSATAStandardLogs(PDRIVE_INFO, const char*, const char*) {}
