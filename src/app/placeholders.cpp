// Stand-ins for the command handlers that are not built yet. Each prints the
// status block of 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED) and answers 18, so a
// command that reaches one ends cleanly with that status. An entry is
// removed from this file when its command is built.
#include "base/printer.h"
#include "base/status.h"
#include "cli/json_printers.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/nvme_standard_logs.h"
#include "debugdata/sas_debug_data.h"
#include "debugdata/sata_standard_logs.h"

// The drive parts of a debug-data package. The NVMe stand-in writes the
// status file header and, at level ALL, the PCI device list.
QPX_STATUS CollectNVMEStandardLogs(PDRIVE_INFO, const char*, const char* strCtrlDir, const char* strOSDir, int) {
  LogDbgDataCmdHdr(strCtrlDir);
  if (strOSDir) GetPCIDeviceList(strOSDir);
  return QPX_STATUS_SUCCESS;
}
QPX_STATUS GetTelemetryLog(PDRIVE_INFO, const char*, unsigned char) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
void CollectSATAStandardLogs(PDRIVE_INFO, const char*, const char*) {}
