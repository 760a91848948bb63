// The ATA security feature set as secure erase uses it: SECURITY SET
// PASSWORD (F1h), SECURITY ERASE PREPARE (F3h), SECURITY ERASE UNIT (F4h),
// SECURITY DISABLE PASSWORD (F6h) and the security state of the IDENTIFY DEVICE data.
#pragma once

#include "record/drive_info.h"

#define ATA_SECURITY_SET_PASSWORD 0xF1
#define ATA_SECURITY_ERASE_PREPARE 0xF3
#define ATA_SECURITY_ERASE_UNIT 0xF4
#define ATA_SECURITY_DISABLE_PASSWORD 0xF6
#define ATA_SECURITY_TIMEOUT_S 20
#define ATA_SECURITY_ERASE_TIMEOUT_S 720
// Room for the password in the data sector (bytes 2-511).
#define ATA_SECURITY_MAX_PASSWORD_LENGTH 510

typedef enum _ATA_SECURITY_STATUS {
  ATA_SECURITY_UNSUPPORTED = 0,
  ATA_SECURITY_DISABLED = 1,
  ATA_SECURITY_ENABLED = 2,
  ATA_SECURITY_LOCKED = 3,
  ATA_SECURITY_FROZEN = 4,
} ATA_SECURITY_STATUS, *PATA_SECURITY_STATUS;

// pDriveHandle: an open DRIVEHANDLE held by the caller, or null.
int SecurityPrepare(PDRIVE_INFO pDrive, void* pDriveHandle);
// Word 0 of the data sector: bit 0 nIsSetMasterPassword, bits 8 and up
// nMasterPasswordCapability (1 maximum, 0 high). A user password's bytes
// follow from byte 2; for the master password only word 17 (the master
// password identifier) is filled and the password stays empty. 6 for a
// password longer than 510 bytes.
int SecuritySetPassword(PDRIVE_INFO pDrive, int nIsSetMasterPassword, int nMasterPasswordCapability,
                        unsigned char* pPassword, unsigned int nPasswordLength,
                        unsigned short usMasterPasswordIdentifier);
// Word 0 = nIsCompareMasterPwd (the password is the master password), the
// password from byte 2. A normal erase is always requested (nIsEnhancedErase
// has no effect).
int SecurityErase(PDRIVE_INFO pDrive, void* pDriveHandle, int nIsEnhancedErase, int nIsCompareMasterPwd,
                  unsigned char* pPassword, unsigned int nPasswordLength);
// SECURITY DISABLE PASSWORD with the user password (word 0 = 0, the
// password from byte 2): takes the password off an unlocked drive.
int SecurityDisablePassword(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned char* pPassword,
                            unsigned int nPasswordLength);
// From a fresh IDENTIFY DEVICE: unsupported (word 82 bit 1 clear), else
// enabled, locked, frozen (word 128 bits 1, 2, 3 in that order) or disabled.
// 6 for a drive that is not SATA.
int GetATASecurityStatus(PDRIVE_INFO pDrive, PATA_SECURITY_STATUS pSecurityStatus);
