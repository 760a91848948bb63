// Stand-ins for the frame's services and the drive operations that are not
// built yet. A service prints the status block of 18
// (QPX_STATUS_COMMAND_NOT_SUPPORTED) and answers 18, so a command that reaches
// one ends cleanly with that status. An entry is removed from this file when
// its operation is built.
#include "base/printer.h"
#include "base/status.h"
#include "cli/sub_options.h"
// Handlers and services the dispatcher and the listing call.
#include "cli/prepare_to_remove_command.h"
#include "drive/qpx_api.h"

namespace {

QPX_STATUS ReportNotBuilt() {
  PrintErrorMessageCommon(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, nullptr, gbIsSuppressSet, gfp);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

}  // namespace

// ---- Command handlers the dispatcher calls --------------------------------------

QPX_STATUS DisplayShutdownOption(bool) { return ReportNotBuilt(); }

// ---- Drive operations the threads use ---------------------------------------------
// Not built yet: answers 18 without sending anything and without a status
// block (the caller reports it).

QPX_STATUS QPXGetSelfTestProgress(PDRIVE_INFO, PSELF_TEST_PROGRESS) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
