// The ATA sanitize feature set as the tool uses it: CRYPTO SCRAMBLE EXT and
// SANITIZE STATUS EXT (both SANITIZE DEVICE, B4h), and the support check.
#pragma once

#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

#define ATA_SANITIZE_DEVICE 0xB4
#define ATA_SANITIZE_STATUS_EXT 0x0000
#define ATA_CRYPTO_SCRAMBLE_EXT 0x0011
// LBA of CRYPTO SCRAMBLE EXT: the signature "Cryp".
#define ATA_CRYPTO_SCRAMBLE_SIGNATURE 0x43727970ull
#define ATA_SANITIZE_TIMEOUT_S 20

typedef struct _SANITIZEPROGRESS {
  int nSanitizeInProgress;   // 0 or 1
  int nPercentComplete;      // 0 to 100
} SANITIZEPROGRESS, *PSANITIZEPROGRESS;

// SANITIZE STATUS EXT into the two answer taskfiles; the transport status.
// An answer kept by the read memo serves again without a command.
int SendSanitizeStatusExt(PDRIVE_INFO pDrive, void* pDriveHandle, PATA_TASKFILE pTaskFile, PATA_TASKFILE pPrevious);
// Starts a crypto scramble; the transport status.
int AtaCryptoScrambleExt(PDRIVE_INFO pDrive, void* pDriveHandle);
// The sanitize progress of a SATA drive of a known model (else 18). Asks
// CheckSanitizeSupport when the record does not know of sanitize support: 18
// when unsupported, 0 with the record cleared when the drive is security
// locked. The progress indicator (LBA 15:0) FFFFh means none in progress.
// A failed status command is returned, its registers still evaluated.
int AtaSanitizeStatus(PDRIVE_INFO pDrive, void* pDriveHandle, PSANITIZEPROGRESS pSanitizeProgress);
// From a fresh IDENTIFY DEVICE: -1 security locked (word 128 bit 2), else 1
// when BLOCK ERASE EXT is supported (word 59 bit 15), else 0.
int CheckSanitizeSupport(PDRIVE_INFO pDrive, int* pnSupport);
// Whether a SANITIZE STATUS EXT may go to the drive (*pbSend), for the status
// readers: at once when the record knows of sanitize support, else after
// CheckSanitizeSupport. Not sent: 18 when unsupported, 0 while the drive is
// security locked, the identify read's status when it failed; each logged
// under strOperation.
int CheckSanitizeStatusAllowed(const char* strOperation, PDRIVE_INFO pDrive, bool* pbSend);
