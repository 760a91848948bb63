// Unlock and lock of the vendor-unique command set of the maker's SATA
// drives: non-data commands carrying a 4-character signature in count and
// LBA 23:0 (first character in the count) and, on most models, the guard
// pair in LBA 39:32 and 47:40 (qpxconfig). Callers bracket their
// vendor-unique reads with an unlock and a lock; VUUnlockScope does both.
#pragma once

#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

// Opcodes and sub-commands (features register).
#define SATA_VU_UNLOCK_OPCODE 0xF7
#define SATA_VU_LOCK_CONTROL_OPCODE 0xFD
#define SATA_VU_READ_OPCODE 0xFA
#define SATA_VU_UNLOCK_SUBCOMMAND 0x03
#define SATA_VU_UNLOCK_ALL_SUBCOMMAND 0x55
#define SATA_VU_LOCK_SUBCOMMAND 0xAA
#define SATA_VU_DEVICE 0xA0
#define SATA_VU_UNLOCK_TIMEOUT_S 20

// Unlocks the command set with the unlock signature and the guard pair
// (F7h/03h, 20 s). A failure is logged "Unable to unlock Vendor Unique
// command set". 18 for a SATA record of model 0; a drive that is not SATA
// gets nothing sent and 0.
int VUUnlockCommand(PDRIVE_INFO pDrive);

// Unlocks all vendor-unique commands (FDh/55h, FAh on RK130 and RK280; the
// guard pair outside the no-guard set); clears the caller's two register
// sets, which hold the drive's answer afterwards. nTimeout in seconds. 18
// for a SATA record of model 0, 0 without sending for the no-operation set,
// 6 for another drive that is not SATA.
int VUUnlockAll(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                int nTimeout);

// The unlock command (F7h/03h) on the caller's register sets and time-out,
// without any model or drive-type rule.
int VUUnlockDeviceManager(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                          int nTimeout);

// Locks the vendor-unique command set again (as VUUnlockAll with AAh and
// the lock signature, 20 s).
int VULockCommand(PDRIVE_INFO pDrive);

// Unlocks all vendor-unique commands (VUUnlockAll) for the life of the
// scope, and locks them again (VULockCommand) when the scope ends or Lock is
// called, on every path. A failed unlock sends no lock.
class VUUnlockScope {
 public:
  explicit VUUnlockScope(PDRIVE_INFO pDrive, int nTimeout = SATA_VU_UNLOCK_TIMEOUT_S);
  ~VUUnlockScope();
  VUUnlockScope(const VUUnlockScope&) = delete;
  VUUnlockScope& operator=(const VUUnlockScope&) = delete;

  // The unlock's status.
  int UnlockStatus() const { return m_nUnlockStatus; }
  // Locks now, once; the lock's status (0 when the unlock had failed).
  int Lock();

 private:
  PDRIVE_INFO m_pDrive;
  int m_nUnlockStatus;
  bool m_bLocked;
};
