// Stand-ins for the drive operations the frame's services call that are not
// built yet. Each answers 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED) without a
// status block (the caller reports it). An entry is removed from this file
// when its operation is built.
#include "base/status.h"
#include "drive/qpx_api.h"

// ---- Drive operations the threads use ---------------------------------------------
// Not built yet: answers 18 without sending anything and without a status
// block (the caller reports it).

QPX_STATUS QPXGetSelfTestProgress(PDRIVE_INFO, PSELF_TEST_PROGRESS) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }

// ---- Public drive API ------------------------------------------------------------
// Not built yet: the VMkernel host cannot prepare a drive for removal, so the
// operation answers 18 whatever it is given, as it will when built.

QPX_STATUS QPXPrepareToRemove(PDRIVE_INFO) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
