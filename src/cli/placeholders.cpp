// Stand-ins for the drive operations the frame's services call that are not
// built yet. Each answers 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED) without a
// status block (the caller reports it). An entry is removed from this file
// when its operation is built.
#include "base/status.h"
#include "drive/qpx_api.h"
