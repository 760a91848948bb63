// The vault mode state of one of the maker's SATA drives.
#pragma once

#include "record/drive_info.h"

// Sets nVaultState to 0, unlocks the vendor-unique command set (locked again
// before returning), reads the vault status sector and sets nVaultState to 2
// when its first 32-bit word is 0 and to 1 when that word is FFh. A failed
// unlock prints "\nVUUnlock Failed with status %d\n". Answers the unlock's
// status, or the read's when the unlock succeeded and the read failed.
int GetVaultModeStatus(PDRIVE_INFO pDrive, int* nVaultState);
