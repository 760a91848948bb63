// NVMe firmware and boot-partition images: Firmware Image Download (11h) in
// pieces and Firmware Commit (10h) of a slot, with the commit judged by its
// completion.
#pragma once

#include <cstdint>

#include "record/drive_info.h"
#include "transport/nvme_admin.h"

#define NVME_ADMIN_FIRMWARE_DOWNLOAD 0x11
#define NVME_FIRMWARE_TIMEOUT_S 60
// Commit actions (CDW10 bits 5-3) and the boot partition id (bit 31).
#define NVME_COMMIT_ACTION_ACTIVATE_NOW 3
#define NVME_COMMIT_ACTION_REPLACE_BP 6
#define NVME_COMMIT_ACTION_ACTIVATE_BP 7
#define NVME_COMMIT_BPID_SHIFT 31

// The size of one download piece: the model's piece (16,384 bytes for
// P1U70IT, P3H10, P3H30; 65,536 for Y6; FMUG x 4,096 for P1W50 and
// P1W50BGA, 4,096 when FMUG is 0 or FFh; else 4,096), under the Windows 10
// inbox driver no more than ulMaxImagePayloadsize, and never more than the
// drive's MDTS (2^MDTS x 4,096 bytes when MDTS is not 0), kept a multiple of
// the drive's update granularity where both fit.
uint32_t FirmwarePieceSize(const DRIVE_INFO* pDrive, bool bBootImage);

// Sends the whole buffer in pieces from offset 0 (NUMD = piece dwords - 1,
// OFST = offset in dwords; the last piece carries the remainder). 6 for a
// null drive or buffer or a size of 0; 15 for a size that is not a multiple
// of 4; else the first failing piece's status.
int NVMEFirmwareImageDownload(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, int nSlotID);
// The same for a boot-partition image: 83 for a size not a multiple of 4,
// 16,384-byte pieces (within MDTS).
int NVMEBootImageDownload(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char ucSlotID);

// Firmware Commit of slot nSlotID (0 to the record's slot count, else 41).
// The action is ucCA when it is not -1; otherwise nActivateCode, or 3 when
// the drive activates without a reset (FRMW bit 4) and the driver is not the
// Windows 10 inbox driver. Returns the judged commit: 59 for a commit that
// took (a reset may be needed), else the failure.
int NVMEFirmwareActivate(PDRIVE_INFO pDrive, int nSlotID, int nActivateCode, int nFWSelect, int ucCA);

// The result of a Firmware Commit sent with status nTransport: when the
// command ran, its completion decides: 0, 10Bh, 110h, 111h give 59; 106h 41;
// 107h 50 (83 for a boot image); 11Eh 85; any other the mapped status. A
// command that did not run gives the transport's status.
int JudgeFirmwareCommit(const DRIVE_INFO* pDrive, int nTransport, const NVME_ADMIN_COMMAND& cmd, bool bBootImage);

// A Firmware Commit with CDW10 as given, no data, 60 s; the transport status
// (the command's completion stays in *pCommand).
int SendFirmwareCommit(PDRIVE_INFO pDrive, uint32_t uiCDW10, uint32_t uiCDW12, PNVME_ADMIN_COMMAND pCommand);
