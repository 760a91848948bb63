// The prepare-to-remove command of an NVMe drive: after the user confirms
// that no I/O runs on it, the host is asked to get the drive (gpQuveraDrive)
// ready for removal. Not supported on a XenServer host.
#pragma once

#include "base/status.h"

// The status block's status; 18 on a XenServer host (nothing asked), 156
// when the user declines (nothing sent), else the drive operation's status.
// With the console suppressed (-r) nothing is asked. bForce does not change
// what is done.
QPX_STATUS DisplayShutdownOption(bool bForce);

// True when the first line of the host's "/etc/redhat-release" names
// XenServer; false when the file cannot be read.
bool CheckIsXenServer();
