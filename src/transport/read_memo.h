// Answers of read-only drive commands kept for the length of one operation.
//
// An enumeration reads a drive's IDENTIFY DEVICE data, INQUIRY data and
// SMART data while it discovers the drive and again while it fills the
// drive's record. While a READ_MEMO_SCOPE is open, the first successful
// answer of such a read is kept per device, and a later request for the same
// read is answered from memory: nothing further goes to the drive. The NVMe
// admin send keeps its plain reads (nvme_admin.cpp) the same way. Every
// command the SCSI transport, the RAID library's ATA pass-through or the NVMe
// admin send sends that is not a plain read drops what is kept for its
// device, so a read after a change (SMART enabled, a setting written) goes to
// the drive again. With no scope open nothing is kept.
#pragma once

#include <cstddef>

#include "record/drive_info.h"

// Opens a memo scope; scopes nest, and the memo is emptied when the
// outermost one closes.
struct READ_MEMO_SCOPE {
  READ_MEMO_SCOPE();
  ~READ_MEMO_SCOPE();
  READ_MEMO_SCOPE(const READ_MEMO_SCOPE&) = delete;
  READ_MEMO_SCOPE& operator=(const READ_MEMO_SCOPE&) = delete;
};

// The reads that are kept, each with a sub-key (an INQUIRY page) and its
// length: a kept answer serves only the same read of the same length.
typedef enum _DRIVE_READ {
  DRIVE_READ_ATA_IDENTIFY,
  DRIVE_READ_ATA_SMART_DATA,
  DRIVE_READ_SCSI_INQUIRY,
  DRIVE_READ_ATA_SANITIZE_STATUS,  // the answer registers (current and previous taskfile)
  DRIVE_READ_ATA_SMART_LOG,        // SMART READ LOG; sub-key: the log address
  DRIVE_READ_ATA_LOG_DIRECTORY,    // the general-purpose log directory (READ LOG EXT of log 00h)
} DRIVE_READ;

// True when the read was kept for the drive: its bytes are copied into
// pBuffer.
bool RecallDriveRead(const DRIVE_INFO* pDrive, DRIVE_READ eRead, unsigned int uiSubKey, unsigned char* pBuffer,
                     size_t nLength);

// Keeps a successful answer (when a scope is open).
void KeepDriveRead(const DRIVE_INFO* pDrive, DRIVE_READ eRead, unsigned int uiSubKey,
                   const unsigned char* pBuffer, size_t nLength);

// The same for a read that its command bytes name (an NVMe admin read: its
// 64-byte submission entry): a kept answer serves only the same bytes and an
// answer of the same length.
bool RecallCommandAnswer(const DRIVE_INFO* pDrive, const void* pCommand, size_t nCommandLength,
                         unsigned char* pAnswer, size_t nAnswerLength);
void KeepCommandAnswer(const DRIVE_INFO* pDrive, const void* pCommand, size_t nCommandLength,
                       const unsigned char* pAnswer, size_t nAnswerLength);

// Drops what is kept for one device.
void ForgetDriveReads(const char* strDevice);

// True for a command block that only reads (SCSI reads, and ATA
// PASS-THROUGH of ATA reads): sending it leaves the kept reads of the device
// standing.
bool IsReadOnlyCommandBlock(const unsigned char* pCdb, unsigned int nCdbLength);
