/*
 * Builds and sends the non-data ATA commands that open and close the vendor-unique command set.
 * The entry points fill a current and a previous register set through FillLockControl and send
 * them through SendNonData, which turns the answer left in the current set into the returned
 * status. Unlock-all and lock share SendLockControl, so the same drive rules and opcode choice
 * apply to both. VUUnlockScope pairs one unlock-all with at most one lock and keeps the unlock's
 * status to decide whether a lock is due.
 */
#include "vu/sata_vu_unlock.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "config/qpx_config.h"
#include "vu/sata_vu_model_sets.h"

namespace {

// Sub-command, signature, device A0h and opcode in the current set; the
// guard pair, when asked, in the previous set's LBA mid and high (15:8).
void FillLockControl(PATA_TASKFILE pCurrent, PATA_TASKFILE pPrevious, uint8_t ucOpcode, uint8_t ucSubCommand,
                     const char (&strSignature)[4], bool bGuard) {
  // Only the registers named here are written, so the caller must clear both sets first or stale
  // values go out with the command.
  pCurrent->input.ucFeatures = ucSubCommand;
  // The parameter takes an array of exactly four characters; a quoted four-character literal has a
  // fifth, terminating byte and does not compile.
  pCurrent->input.ucSectorCount = static_cast<uint8_t>(strSignature[0]);
  pCurrent->input.ucSectorNumber = static_cast<uint8_t>(strSignature[1]);
  pCurrent->input.ucCylinderLow = static_cast<uint8_t>(strSignature[2]);
  pCurrent->input.ucCylinderHigh = static_cast<uint8_t>(strSignature[3]);
  pCurrent->input.ucDevice_Head = SATA_VU_DEVICE;
  pCurrent->input.ucCommand = ucOpcode;
  if (bGuard) {
    pPrevious->input.ucCylinderLow = qpxconfig::kSataVuGuardPair[0];
    pPrevious->input.ucCylinderHigh = qpxconfig::kSataVuGuardPair[1];
  }
}

int SendNonData(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrent, PATA_TASKFILE pPrevious, int nTimeout) {
  const int nStatus = SendATACommand(pDrive, nullptr, ATA_NO_DATA, pCurrent, pPrevious, nullptr, nullptr, nTimeout);
  // Read after the send, when the current set holds the drive's answer instead of the command.
  return RefineATAStatus(nStatus, *pCurrent);
}

// Unlock-all and lock: the same rules with their own sub-command and
// signature.
int SendLockControl(const char* strOperation, PDRIVE_INFO pDrive, PATA_TASKFILE pCurrent, PATA_TASKFILE pPrevious,
                    uint8_t ucSubCommand, const char (&strSignature)[4], int nTimeout) {
  if (RefuseHardDrive(pDrive, strOperation)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Returns before the sets are cleared, so the caller's registers stay as they were.
  if (IsVUNoOperationDrive(pDrive)) return QPX_STATUS_SUCCESS;
  memset(pCurrent, 0, sizeof(*pCurrent));
  memset(pPrevious, 0, sizeof(*pPrevious));
  // Comes after the clearing: a drive refused here leaves the caller with zeroed sets.
  if (pDrive->eDriveType != SATA) return QPX_STATUS_INVALID_PARAMETER;
  const uint8_t ucOpcode =
      IsVUUnlockOnReadOpcodeModel(pDrive->eModel) ? SATA_VU_READ_OPCODE : SATA_VU_LOCK_CONTROL_OPCODE;
  FillLockControl(pCurrent, pPrevious, ucOpcode, ucSubCommand, strSignature, !IsVUNoGuardModel(pDrive->eModel));
  return SendNonData(pDrive, pCurrent, pPrevious, nTimeout);
}

}  // namespace

int VUUnlockCommand(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (RefuseHardDrive(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  ATA_TASKFILE current = {};
  ATA_TASKFILE previous = {};
  FillLockControl(&current, &previous, SATA_VU_UNLOCK_OPCODE, SATA_VU_UNLOCK_SUBCOMMAND,
                  qpxconfig::kSataVuUnlockSignature, true);
  const int nStatus = SendNonData(pDrive, &current, &previous, SATA_VU_UNLOCK_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to unlock Vendor Unique command set");
  }
  return nStatus;
}

int VUUnlockAll(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                int nTimeout) {
  if (!pDrive || !pCurrentTaskFile || !pPreviousTaskFile) return QPX_STATUS_INVALID_PARAMETER;
  return SendLockControl(__func__, pDrive, pCurrentTaskFile, pPreviousTaskFile, SATA_VU_UNLOCK_ALL_SUBCOMMAND,
                         qpxconfig::kSataVuUnlockAllSignature, nTimeout);
}

int VUUnlockDeviceManager(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                          int nTimeout) {
  if (!pDrive || !pCurrentTaskFile || !pPreviousTaskFile) return QPX_STATUS_INVALID_PARAMETER;
  // Cleared whole, because FillLockControl writes only two of its registers.
  memset(pPreviousTaskFile, 0, sizeof(*pPreviousTaskFile));
  // The upper four bytes of the current set (LBA high, device, command,
  // reserved) are cleared; the rest is filled below.
  memset(&pCurrentTaskFile->input.ucCylinderHigh, 0, 4);
  FillLockControl(pCurrentTaskFile, pPreviousTaskFile, SATA_VU_UNLOCK_OPCODE, SATA_VU_UNLOCK_SUBCOMMAND,
                  qpxconfig::kSataVuUnlockSignature, true);
  return SendNonData(pDrive, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VULockCommand(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  ATA_TASKFILE current = {};
  ATA_TASKFILE previous = {};
  return SendLockControl(__func__, pDrive, &current, &previous, SATA_VU_LOCK_SUBCOMMAND,
                         qpxconfig::kSataVuLockSignature, SATA_VU_UNLOCK_TIMEOUT_S);
}

VUUnlockScope::VUUnlockScope(PDRIVE_INFO pDrive, int nTimeout) : m_pDrive(pDrive), m_bLocked(false) {
  ATA_TASKFILE current = {};
  ATA_TASKFILE previous = {};
  // A null drive makes the unlock fail, so Lock returns early and never passes the pointer on.
  m_nUnlockStatus = VUUnlockAll(pDrive, &current, &previous, nTimeout);
}

// The lock's status is lost here; a caller that needs it calls Lock first.
VUUnlockScope::~VUUnlockScope() { Lock(); }

int VUUnlockScope::Lock() {
  if (m_bLocked || m_nUnlockStatus != QPX_STATUS_SUCCESS) return QPX_STATUS_SUCCESS;
  // Set before the send, so a lock that fails is not repeated by a later call or the destructor.
  m_bLocked = true;
  return VULockCommand(m_pDrive);
}
