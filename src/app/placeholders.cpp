// Stand-ins for the command handlers that are not built yet. Each prints the
// status block of 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED) and answers 18, so a
// command that reaches one ends cleanly with that status. An entry is
// removed from this file when its command is built.
#include "base/printer.h"
#include "base/status.h"
#include "cli/json_printers.h"
#include "debugdata/pcie_mailbox_log.h"

namespace {

QPX_STATUS ReportNotBuilt() {
  PrintErrorMessageCommon(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, nullptr, gbIsSuppressSet, gfp);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

}  // namespace

QPX_STATUS RetrievePCIEData(int, int, int, char*) { return ReportNotBuilt(); }
