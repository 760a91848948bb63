// Erasing SATA drives: the sanitize support tests, the sanitize block erase
// and crypto scramble with their progress polling, and the ATA security erase
// with a user password.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Support tests from the record's identify data: 1 supported, 0 not, -1 the
// drive is security locked (counts as supported). Each returns 0 unless the
// crypto scramble probe (SANITIZE STATUS EXT) fails.
//   block erase: word 59 bit 15, then the record's bSanitizeSupport
//   crypto scramble: word 59 bit 13; a drive behind an HBA that hands back no
//     ATA registers for the probe (all zero, not behind a USB bridge) counts
//     as not supporting it; a locked drive is probed as well
//   overwrite: word 59 bit 14
QPX_STATUS CheckSanitizeBlockEraseSupport(PDRIVE_INFO pDrive, int* pnSupport);
QPX_STATUS CheckCryptoScrambleSupport(PDRIVE_INFO pDrive, int* pnSupport);
QPX_STATUS CheckSanitizeOverwriteSupport(PDRIVE_INFO pDrive, int* pnSupport);

// Polls SANITIZE STATUS EXT once a second (the configured interval) until no
// sanitize runs: 0 then; 32 after the configured limit on the drive's clock;
// the status of a failed poll other than 33 (busy: still running).
// pDriveHandle: an open DRIVEHANDLE or null.
QPX_STATUS WaitForSanitizeEnd(PDRIVE_INFO pDrive, void* pDriveHandle);

// Sanitize block erase through the vendor-unique command, then its progress.
// 18 unsupported, 33 a sanitize already running; else the command's or the
// polling's status.
QPX_STATUS SanitizeBlockErase(PDRIVE_INFO pDrive);

// CRYPTO SCRAMBLE EXT, then its progress. 18 for a drive that is not SATA or
// does not support it, 33 a sanitize already running; else the command's or
// the polling's status.
QPX_STATUS CryptoScramble(PDRIVE_INFO pDrive);

// ATA security erase with strPassword as the user password (sent with its
// terminating zero): the empty master password (tried twice), the user
// password (twice) unless the drive is locked, ERASE PREPARE and ERASE UNIT.
// 25 for a frozen drive, with nothing sent. A failure after the user
// password was set takes it off again (DISABLE PASSWORD) before the failure
// is returned, so that the drive does not lock at the next power-on.
QPX_STATUS SecureEraseClientDrive(PDRIVE_INFO pDrive, char* strPassword);
