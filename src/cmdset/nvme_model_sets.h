// The NVMe model sets by which the command set (and the layers above it) vary
// their commands: the client set, the Tirnel group, the P1U70IT set, and the
// wide length set whose drives take the full 16-bit dword count in Get Log
// Page.
#pragma once

#include "record/drive_model.h"

// P1X80, Y8, P1Z40, P1X80S, P1Z40V, P1Z60, Y2S, PRYLE, P2Q60, Y9.
bool IsNVMEClientSetModel(DRIVE_MODEL eModel);
// P4L60PRO, P4L60MAX, P4L75PRO, P4L75MAX, P9H60PRO, P9H60MAX.
bool IsNVMETirnelGroupModel(DRIVE_MODEL eModel);
// P1U70IT, P3H10 and P3H30: firmware in the large pieces, the whole FLBAS
// byte kept on a namespace create.
bool IsNVMEP1U70ITSetModel(DRIVE_MODEL eModel);
// The client set, the Tirnel group, the P1U70IT set.
bool IsNVMEWideLengthSetModel(DRIVE_MODEL eModel);
