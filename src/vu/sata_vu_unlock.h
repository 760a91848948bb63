// Unlock and lock of the vendor-unique command set of the maker's SATA
// drives: callers bracket their vendor-unique reads with VUUnlockAll and
// VULockCommand.
#pragma once

#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

// Unlocks all vendor-unique commands; clears the caller's two register sets,
// which hold the drive's answer afterwards. nTimeout in seconds.
int VUUnlockAll(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                int nTimeout);

// Locks the vendor-unique command set again.
int VULockCommand(PDRIVE_INFO pDrive);
