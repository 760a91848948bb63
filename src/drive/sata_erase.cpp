/*
 * Erases SATA drives by sanitize block erase, crypto scramble or ATA security erase. The two
 * sanitize paths run the same sequence: test support, refuse if a sanitize is already running,
 * open the drive, send the command, then poll in WaitForSanitizeEnd. The security erase instead
 * sets passwords, prepares and erases, and takes the user password off again if a later step
 * fails. Support, locked and frozen tests read the identify data stored in the record, so they are
 * only as recent as that data.
 */
#include "drive/sata_erase.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/printer.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_sanitize.h"
#include "cmdset/ata_security.h"
#include "config/qpx_config.h"
#include "drive/nvme_discovery.h"
#include "platform/platform.h"
#include "transport/ata_passthrough.h"
#include "transport/device_handle.h"
#include "transport/scsi_passthrough.h"
#include "vu/sata_vu_actions.h"

namespace {

constexpr int kWordSanitize = 59;
constexpr unsigned short kBitBlockErase = 0x8000;    // bit 15
constexpr unsigned short kBitOverwrite = 0x4000;     // bit 14
constexpr unsigned short kBitCryptoScramble = 0x2000;  // bit 13
constexpr int kWordSecurityStatus = 128;
constexpr unsigned short kBitLocked = 0x0004;        // bit 2
constexpr unsigned short kBitFrozen = 0x0008;        // bit 3
constexpr int kPasswordTries = 2;

// Works on the stored identify word, so a password set later in the same run does not change the
// answer.
bool IsLocked(const DRIVE_INFO* pDrive) { return (StoredIdentifyWord(pDrive, kWordSecurityStatus) & kBitLocked) != 0; }

// A SATA drive reached directly gets a handle; one behind MegaRAID is
// reached through the RAID library without one.
int OpenUnlessMegaRAID(PDRIVE_INFO pDrive, DRIVE_HANDLE_GUARD* pGuard) {
  // The guard's handle is left as it was, and callers pass it on to the commands in that state.
  if (pDrive->sAvagoRaidInfo.bIsMegaRAID) return QPX_STATUS_SUCCESS;
  const int nStatus = OpenDrive(pDrive, &pGuard->pHandle, true);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to open handle to %s\n", pDrive->strDriveId);
  return nStatus;
}

// 33 when a sanitize runs already, else the status of the query.
QPX_STATUS RefuseWhenSanitizing(PDRIVE_INFO pDrive, const char* strFunction) {
  SANITIZEPROGRESS progress;
  const int nStatus = AtaSanitizeStatus(pDrive, nullptr, &progress);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(strFunction, LOGLEVEL_ERROR, "Unable to get sanitize progress!\n");
    return static_cast<QPX_STATUS>(nStatus);
  }
  if (progress.nSanitizeInProgress) {
    LogMessage(strFunction, LOGLEVEL_ERROR, "Sanitize operation is in progress on drive %s\n", pDrive->strDriveId);
    return QPX_STATUS_DRIVE_IS_BUSY;
  }
  return QPX_STATUS_SUCCESS;
}

// Models for which SecureEraseClientDrive carries on when the empty master password cannot be set.
// For other models that failure ends the erase.
bool MasterPasswordMayFail(DRIVE_MODEL eModel) { return eModel == RK710 || eModel == S3W50 || eModel == JV880; }

// Runs the command again only after a failure and returns the last status, so the first failure is
// lost when the second try succeeds.
template <typename Command>
int TryTwice(Command command) {
  int nStatus = command();
  if (nStatus != QPX_STATUS_SUCCESS) nStatus = command();
  return nStatus;
}

// Takes off the user password set for an erase that then failed: left on,
// it locks the drive at its next power-on. The erase may have timed out, so
// the device's time-out mark must not stop this command. When the drive
// keeps the password the user is told (the password itself is never shown).
void TakePasswordOff(PDRIVE_INFO pDrive, void* pHandle, unsigned char* pPassword, unsigned int nLength) {
  ForgetDeviceTimeOut(pDrive);
  // Must be the same bytes and length that set the password, including the terminating zero.
  if (SecurityDisablePassword(pDrive, pHandle, pPassword, nLength) == QPX_STATUS_SUCCESS) return;
  LogMessage("SecureEraseClientDrive", LOGLEVEL_ERROR, "Failed to remove the user password of %s after a failed erase\n",
             pDrive->strDriveId);
  char strLine[512];
  snprintf(strLine, sizeof strLine,
           "\nDrive %s keeps the user password given for the Secure Erase and will be locked at its next "
           "power-on.\nRun the Secure Erase again with the same password to clear it.\n",
           pDrive->strDriveId);
  DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
}

}  // namespace

QPX_STATUS CheckSanitizeBlockEraseSupport(PDRIVE_INFO pDrive, int* pnSupport) {
  if (!pDrive || !pnSupport) return QPX_STATUS_INVALID_PARAMETER;
  // The lock test comes first, so a locked drive gives -1 whatever word 59 holds. Unlocked, a word
  // of 0x8000 gives 1 only if bSanitizeSupport is also set.
  if (IsLocked(pDrive)) {
    *pnSupport = -1;
  } else if (StoredIdentifyWord(pDrive, kWordSanitize) & kBitBlockErase) {
    *pnSupport = pDrive->SataDriveInfo.bSanitizeSupport ? 1 : 0;
  } else {
    *pnSupport = 0;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckCryptoScrambleSupport(PDRIVE_INFO pDrive, int* pnSupport) {
  if (!pDrive || !pnSupport) return QPX_STATUS_INVALID_PARAMETER;
  if (IsLocked(pDrive)) {
    *pnSupport = -1;
  } else {
    *pnSupport = (StoredIdentifyWord(pDrive, kWordSanitize) & kBitCryptoScramble) ? 1 : 0;
    // Without the feature bit the answer is final and the drive is not probed. A locked drive goes
    // on to the probe with -1, which can still become 0 below.
    if (*pnSupport == 0) return QPX_STATUS_SUCCESS;
  }
  ATA_TASKFILE tf, previous;
  const int nStatus = SendSanitizeStatusExt(pDrive, nullptr, &tf, &previous);
  // *pnSupport already holds 1 or -1 here, so callers must look at the status before they use it.
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get sanitize status");
    return static_cast<QPX_STATUS>(nStatus);
  }
  static const ATA_TASKFILE kNothing = {};
  // Both register sets must be entirely zero; one nonzero byte in either shows that the drive's
  // registers came back, and the support value stands.
  if (memcmp(&tf, &kNothing, sizeof kNothing) == 0 && memcmp(&previous, &kNothing, sizeof kNothing) == 0 &&
      !pDrive->SataDriveInfo.bUSBSATADevice) {
    LogMessage(__func__, LOGLEVEL_INFO,
               "Drive %s is behind an HBA which does not return sense data. Marking drive as not supporting sanitize! "
               "Hence, crypto scramble.",
               pDrive->strDriveId);
    *pnSupport = 0;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckSanitizeOverwriteSupport(PDRIVE_INFO pDrive, int* pnSupport) {
  if (!pDrive || !pnSupport) return QPX_STATUS_INVALID_PARAMETER;
  *pnSupport = IsLocked(pDrive) ? -1 : ((StoredIdentifyWord(pDrive, kWordSanitize) & kBitOverwrite) ? 1 : 0);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS WaitForSanitizeEnd(PDRIVE_INFO pDrive, void* pDriveHandle) {
  const uint64_t ullStart = PlatformMonotonicMs();
  // Widened to 64 bits before the multiplication, so a long limit in seconds cannot overflow: 7200
  // s become 7200000 ms.
  const uint64_t ullLimitMs = static_cast<uint64_t>(qpxconfig::kSanitizePollLimitS) * 1000;
  for (;;) {
    // Sleeping first gives the drive one interval to start the command before the first poll.
    PlatformSleepMs(qpxconfig::kSanitizePollIntervalMs);
    SANITIZEPROGRESS progress;
    const int nStatus = AtaSanitizeStatus(pDrive, pDriveHandle, &progress);
    if (nStatus == QPX_STATUS_SUCCESS && !progress.nSanitizeInProgress) return QPX_STATUS_SUCCESS;
    // Busy is not an error here: the loop goes on polling until the time limit. Any other failure
    // ends the wait at once.
    if (nStatus != QPX_STATUS_SUCCESS && nStatus != QPX_STATUS_DRIVE_IS_BUSY) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get sanitize progress!\n");
      return static_cast<QPX_STATUS>(nStatus);
    }
    // Tested after the poll, so a sanitize found finished on the last round still counts as
    // success, and at least one poll is made whatever the limit. The drive may go on sanitizing
    // after this return.
    if (PlatformMonotonicMs() - ullStart >= ullLimitMs) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Drive Sanitize is in progress! Gave up waiting on %s after %u s\n",
                 pDrive->strDriveId, qpxconfig::kSanitizePollLimitS);
      return QPX_STATUS_SANITIZE_IN_PROGRESS;
    }
  }
}

QPX_STATUS SanitizeBlockErase(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Starts at 0, so a support check that fails without setting it ends in the refusal below.
  int nSupport = 0;
  if (CheckSanitizeBlockEraseSupport(pDrive, &nSupport) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get identify data to determine support for sanitize!\n");
  }
  // Only 0 is refused; -1 for a locked drive goes on to the command.
  if (nSupport == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Sanitize is not supported on drive %s!\n", pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  const QPX_STATUS eRunning = RefuseWhenSanitizing(pDrive, __func__);
  if (eRunning != QPX_STATUS_SUCCESS) return eRunning;
  DRIVE_HANDLE_GUARD handle;
  const int nOpen = OpenUnlessMegaRAID(pDrive, &handle);
  if (nOpen != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(nOpen);
  int nStatus = VUSanitizeBlockErase(pDrive, handle.pHandle);
  if (nStatus == QPX_STATUS_ATA_ERROR_CMD_ABORTED) {
    // An abort can also mean the drive took the erase and is busy with it.
    SANITIZEPROGRESS progress;
    const int nProbe = AtaSanitizeStatus(pDrive, handle.pHandle, &progress);
    // Three outcomes: a failed probe replaces the abort with its own status, a running sanitize
    // turns it into success and leads on to the wait, and an idle drive keeps the abort as the
    // result.
    nStatus = nProbe != QPX_STATUS_SUCCESS ? nProbe : (progress.nSanitizeInProgress ? QPX_STATUS_SUCCESS : nStatus);
  }
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "KVRSanitizeBlockErase: SanitizeBlockErase returned status %d\n", nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  return WaitForSanitizeEnd(pDrive, handle.pHandle);
}

QPX_STATUS CryptoScramble(PDRIVE_INFO pDrive) {
  // A null record shares the answer for drives that are not SATA, so it gives 18 and not the
  // invalid-parameter status.
  if (!pDrive || pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  int nSupport = 0;
  const QPX_STATUS eSupport = CheckCryptoScrambleSupport(pDrive, &nSupport);
  // This check sends a command and can fail, so its status is returned before nSupport is read.
  if (eSupport != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get identify data to determine support for crypto scramble!\n");
    return eSupport;
  }
  if (nSupport == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Crypto scramble is not supported on drive %s!\n", pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // Must come before the command is sent: WaitForSanitizeEnd only sees that some sanitize is
  // running and could not tell an earlier one from ours.
  const QPX_STATUS eRunning = RefuseWhenSanitizing(pDrive, __func__);
  if (eRunning != QPX_STATUS_SUCCESS) return eRunning;
  DRIVE_HANDLE_GUARD handle;
  const int nOpen = OpenDrive(pDrive, &handle.pHandle, true);
  if (nOpen != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to open handle to %s\n", pDrive->strDriveId);
    return static_cast<QPX_STATUS>(nOpen);
  }
  const int nStatus = AtaCryptoScrambleExt(pDrive, handle.pHandle);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Crypto Scramble EXT returned status %d\n", nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  return WaitForSanitizeEnd(pDrive, handle.pHandle);
}

QPX_STATUS SecureEraseClientDrive(PDRIVE_INFO pDrive, char* strPassword) {
  if (!pDrive || !strPassword) return QPX_STATUS_INVALID_PARAMETER;
  if (StoredIdentifyWord(pDrive, kWordSecurityStatus) & kBitFrozen) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is in frozen state, Security commands cannot be issued!\n",
               pDrive->strDriveId);
    return QPX_STATUS_SECURITY_FROZEN;
  }
  unsigned char* pPassword = reinterpret_cast<unsigned char*>(strPassword);
  // Counts the terminating zero: "abc" has length 4. Setting, erasing and disabling all use this
  // one length, so that the drive compares the same password each time.
  const unsigned int nLength = static_cast<unsigned int>(strlen(strPassword) + 1);
  bool bPasswordSet = false;
  // A locked drive already has a user password, so none is set and strPassword must be the one it
  // holds.
  if (!IsLocked(pDrive)) {
    int nStatus = TryTwice([&]() { return SecuritySetPassword(pDrive, 1, 0, nullptr, 0, 0); });
    // A failed master password is tolerated only for the listed models. No user password has been
    // set yet, so there is nothing to take off.
    if (nStatus != QPX_STATUS_SUCCESS && !MasterPasswordMayFail(pDrive->eModel)) return static_cast<QPX_STATUS>(nStatus);
    nStatus = TryTwice([&]() { return SecuritySetPassword(pDrive, 0, 0, pPassword, nLength, 0); });
    if (nStatus != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(nStatus);
    // Marks the password as set by this call. On a drive that was already locked it stays false,
    // and a failed erase leaves the existing password alone.
    bPasswordSet = true;
  }
  DRIVE_HANDLE_GUARD handle;
  int nStatus = OpenUnlessMegaRAID(pDrive, &handle);
  // The first failure skips the remaining steps and its status is what gets returned. ATA requires
  // ERASE PREPARE directly before ERASE UNIT, so no other command belongs between these two.
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = SecurityPrepare(pDrive, handle.pHandle);
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = SecurityErase(pDrive, handle.pHandle, 0, 0, pPassword, nLength);
  if (nStatus != QPX_STATUS_SUCCESS) {
    if (bPasswordSet) TakePasswordOff(pDrive, handle.pHandle, pPassword, nLength);
    // Returns the erase's own failure, whether or not the password could be removed.
    return static_cast<QPX_STATUS>(nStatus);
  }
  CloseDrive(handle.pHandle);
  // Cleared so that the guard does not keep a handle that is already closed.
  handle.pHandle = nullptr;
  // The stored identify data dates from before the erase. The result of the refresh does not
  // affect the returned status.
  RefreshDrive(pDrive);
  return QPX_STATUS_SUCCESS;
}
