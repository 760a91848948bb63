/*
 * Carries out the steps of an ATA secure erase and reads the drive's security state. The password
 * commands each build a zeroed 512-byte sector with a control word in front and the password
 * behind it, and send it as data-out; the prepare command has no data. The ATA standard requires
 * the prepare command directly before the erase, and both accept the caller's open handle so that
 * it can be held across them. Setting a password takes no handle and passes null. The state query
 * sends no security command and relies on identify data alone.
 */
#include "cmdset/ata_security.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_identify_read.h"

namespace {

constexpr int kWordCommandSets = 82;       // bit 1: security feature set supported
constexpr unsigned short kBitSecuritySupported = 0x0002;
constexpr int kWordSecurityStatus = 128;   // bits 1 enabled, 2 locked, 3 frozen
constexpr unsigned short kBitEnabled = 0x0002;
constexpr unsigned short kBitLocked = 0x0004;
constexpr unsigned short kBitFrozen = 0x0008;
// Data sector: word 0 control, the password from byte 2, word 17 the master
// password identifier.
constexpr size_t kPasswordOffset = 2;
constexpr size_t kMasterIdentifierOffset = 34;

// One security command; data-out commands carry one 512-byte sector.
int SendSecurityCommand(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned char ucCommand, unsigned char* pSector,
                        int nTimeOut) {
  // A zeroed taskfile leaves the registers that are not set below at 0. No previous taskfile is
  // passed, as these commands need no 48-bit registers.
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof(tf));
  tf.input.ucCommand = ucCommand;
  PDRIVEHANDLE pHandle = static_cast<PDRIVEHANDLE>(pDriveHandle);
  int nStatus;
  if (pSector) {
    // The sector count has to agree with the transfer length, one sector of ATA_SECTOR_SIZE bytes.
    tf.input.ucSectorCount = 1;
    int nLength = ATA_SECTOR_SIZE;
    nStatus = SendATACommand(pDrive, pHandle, ATA_DATA_OUT, &tf, nullptr, pSector, &nLength, nTimeOut);
  } else {
    nStatus = SendATACommand(pDrive, pHandle, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, nTimeOut);
  }
  return RefineATAStatus(nStatus, tf);
}

}  // namespace

int SecurityPrepare(PDRIVE_INFO pDrive, void* pDriveHandle) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const int nStatus =
      SendSecurityCommand(pDrive, pDriveHandle, ATA_SECURITY_ERASE_PREPARE, nullptr, ATA_SECURITY_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Security Prepare failed, Error - %d", nStatus);
  return nStatus;
}

int SecuritySetPassword(PDRIVE_INFO pDrive, int nIsSetMasterPassword, int nMasterPasswordCapability,
                        unsigned char* pPassword, unsigned int nPasswordLength,
                        unsigned short usMasterPasswordIdentifier) {
  // An empty password may come with a null pointer. The length limit keeps the later copy inside
  // the sector: 2 + 510 = 512 bytes.
  if (!pDrive || nPasswordLength > ATA_SECURITY_MAX_PASSWORD_LENGTH || (nPasswordLength && !pPassword))
    return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aucSector[ATA_SECTOR_SIZE] = {};
  // The low byte of the control word goes first in the sector. A user password with maximum
  // capability gives 0x0100, stored as 00 01; a master password with high capability gives 0x0001,
  // stored as 01 00.
  const unsigned int uiControl = static_cast<unsigned int>(nIsSetMasterPassword) |
                                 static_cast<unsigned int>(nMasterPasswordCapability) << 8;
  aucSector[0] = static_cast<unsigned char>(uiControl);
  aucSector[1] = static_cast<unsigned char>(uiControl >> 8);
  if (nIsSetMasterPassword) {
    // The master password is set empty: the secure-erase sequence relies on it.
    aucSector[kMasterIdentifierOffset] = static_cast<unsigned char>(usMasterPasswordIdentifier);
    // The identifier is also stored low byte first: 0x1234 puts 0x34 at byte 34 and 0x12 at byte
    // 35.
    aucSector[kMasterIdentifierOffset + 1] = static_cast<unsigned char>(usMasterPasswordIdentifier >> 8);
  } else if (nPasswordLength) {
    memcpy(aucSector + kPasswordOffset, pPassword, nPasswordLength);
  }
  const int nStatus =
      SendSecurityCommand(pDrive, nullptr, ATA_SECURITY_SET_PASSWORD, aucSector, ATA_SECURITY_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Security Set Password failed, Error - %d", nStatus);
  return nStatus;
}

int SecurityErase(PDRIVE_INFO pDrive, void* pDriveHandle, int nIsEnhancedErase, int nIsCompareMasterPwd,
                  unsigned char* pPassword, unsigned int nPasswordLength) {
  (void)nIsEnhancedErase;  // a normal erase is always requested
  if (!pDrive || nPasswordLength > ATA_SECURITY_MAX_PASSWORD_LENGTH || (nPasswordLength && !pPassword))
    return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aucSector[ATA_SECTOR_SIZE] = {};
  // Callers should pass only 0 or 1, since the whole value becomes the control word. A 2 would set
  // bit 1, which the ATA standard defines as the request for an enhanced erase.
  aucSector[0] = static_cast<unsigned char>(nIsCompareMasterPwd);
  aucSector[1] = static_cast<unsigned char>(static_cast<unsigned int>(nIsCompareMasterPwd) >> 8);
  if (nPasswordLength) memcpy(aucSector + kPasswordOffset, pPassword, nPasswordLength);
  // The taskfile is built here and not in SendSecurityCommand because the error and status
  // registers are logged after the erase, and that helper keeps its taskfile to itself.
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof(tf));
  tf.input.ucSectorCount = 1;
  tf.input.ucCommand = ATA_SECURITY_ERASE_UNIT;
  int nLength = ATA_SECTOR_SIZE;
  const int nStatus = RefineATAStatus(SendATACommand(pDrive, static_cast<PDRIVEHANDLE>(pDriveHandle), ATA_DATA_OUT,
                                                     &tf, nullptr, aucSector, &nLength, ATA_SECURITY_ERASE_TIMEOUT_S),
                                      tf);
  LogMessage(__func__, LOGLEVEL_INFO, "Status in Security Erase %d", nStatus);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Security Erase failed, Error - %d", nStatus);
    return nStatus;
  }
  LogMessage(__func__, LOGLEVEL_INFO, "Secure erase output.ucError - %x\t output.ucStatus - %x", tf.output.ucError,
             tf.output.ucStatus);
  return QPX_STATUS_SUCCESS;
}

int SecurityDisablePassword(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned char* pPassword,
                            unsigned int nPasswordLength) {
  if (!pDrive || nPasswordLength > ATA_SECURITY_MAX_PASSWORD_LENGTH || (nPasswordLength && !pPassword))
    return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aucSector[ATA_SECTOR_SIZE] = {};
  // With length 0 nothing is copied and the sector stays all zero, which sends an empty password.
  if (nPasswordLength) memcpy(aucSector + kPasswordOffset, pPassword, nPasswordLength);
  const int nStatus =
      SendSecurityCommand(pDrive, pDriveHandle, ATA_SECURITY_DISABLE_PASSWORD, aucSector, ATA_SECURITY_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Security Disable Password failed, Error - %d", nStatus);
  return nStatus;
}

// *pSecurityStatus is written only on success; after an invalid parameter or a failed identify
// read it keeps its old value.
int GetATASecurityStatus(PDRIVE_INFO pDrive, PATA_SECURITY_STATUS pSecurityStatus) {
  if (!pDrive || !pSecurityStatus || pDrive->eDriveType != SATA) return QPX_STATUS_INVALID_PARAMETER;
  unsigned short ausIdentify[ATA_IDENTIFY_DATA_SIZE / 2];
  const int nStatus = ReadIdentifyWords(pDrive, ausIdentify);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  const unsigned short usState = IdentifyWordAt(ausIdentify, kWordSecurityStatus);
  // The first match wins, so one result can hide other bits: 0x000A in word 128 (enabled and
  // frozen) reports ENABLED, while 0x0008 alone reports FROZEN. ENABLED therefore does not tell
  // that the drive is neither locked nor frozen.
  if (!(IdentifyWordAt(ausIdentify, kWordCommandSets) & kBitSecuritySupported)) {
    *pSecurityStatus = ATA_SECURITY_UNSUPPORTED;
  } else if (usState & kBitEnabled) {
    *pSecurityStatus = ATA_SECURITY_ENABLED;
  } else if (usState & kBitLocked) {
    *pSecurityStatus = ATA_SECURITY_LOCKED;
  } else if (usState & kBitFrozen) {
    *pSecurityStatus = ATA_SECURITY_FROZEN;
  } else {
    *pSecurityStatus = ATA_SECURITY_DISABLED;
  }
  return QPX_STATUS_SUCCESS;
}
