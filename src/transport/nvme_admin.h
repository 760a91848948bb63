// NVMe admin commands. NVMe drives on this host have no device files: each
// admin command is handed to the host's NVMe driver through the VMkernel
// management interface of the drive's adapter ("vmhba" and a number), under
// the adapter's lock file. The command sets fill an NVME_ADMIN_COMMAND and
// send it with SendNVMEAdminCommand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"

// One admin command: the first 64 bytes are exactly the NVMe submission
// queue entry; the results follow.
#pragma pack(push, 1)
typedef struct _NVME_ADMIN_COMMAND {
  uint8_t ucOpcode;          // 0  CDW0 7:0
  uint8_t ucFlags;           // 1  CDW0 15:8 (fused operation, PSDT)
  uint16_t usRsvd1;          // 2  CDW0 31:16 (command identifier)
  uint32_t uiNamespaceId;    // 4  NSID
  uint32_t uiCDW2;           // 8
  uint32_t uiCDW3;           // 12
  uint64_t ullMetadata;      // 16 MPTR, left 0 by callers
  uint64_t ullPRP1;          // 24 left 0 by callers
  uint64_t ullPRP2;          // 32 left 0 by callers
  uint32_t uiCDW10;          // 40
  uint32_t uiCDW11;          // 44
  uint32_t uiCDW12;          // 48
  uint32_t uiCDW13;          // 52
  uint32_t uiCDW14;          // 56
  uint32_t uiCDW15;          // 60
  uint32_t uiReturnCode;     // 64 completion status: status code type * 256 + status code
  uint32_t CQE[4];           // 68 completion entry; only CQE[0] (command specific) is written
  uint32_t eModel;           // 84 a model tag some callers set; not sent
} NVME_ADMIN_COMMAND, *PNVME_ADMIN_COMMAND;
#pragma pack(pop)
static_assert(sizeof(NVME_ADMIN_COMMAND) == 88, "NVME_ADMIN_COMMAND is 88 bytes");
static_assert(offsetof(NVME_ADMIN_COMMAND, uiNamespaceId) == 4, "NSID at 4");
static_assert(offsetof(NVME_ADMIN_COMMAND, uiCDW10) == 40, "CDW10 at 40");
static_assert(offsetof(NVME_ADMIN_COMMAND, uiReturnCode) == 64, "results follow the 64-byte entry");

typedef enum _NVME_ADMIN_COMMAND_DIRECTION {
  HOST_TO_DEVICE = 0,
  DEVICE_TO_HOST = 1,
} NVME_ADMIN_COMMAND_DIRECTION;

// Completion queue entry as the driver returns it.
#pragma pack(push, 1)
typedef struct _NVME_COMPLETION {
  uint32_t uiCommandSpecific;  // 0  DW0
  uint32_t uiReserved;         // 4  DW1
  uint16_t usSqHead;           // 8  DW2 15:0
  uint16_t usSqId;             // 10 DW2 31:16
  uint16_t usCommandId;        // 12 DW3 15:0
  uint16_t usPhaseStatus;      // 14 DW3 31:16: phase tag bit 0, SC bits 8:1, SCT bits 11:9
} NVME_COMPLETION;
#pragma pack(pop)
static_assert(sizeof(NVME_COMPLETION) == 16, "completion entry is 16 bytes");

#define NVME_COMPLETION_SC_SHIFT 1
#define NVME_COMPLETION_SC_MASK 0xFFu
#define NVME_COMPLETION_SCT_SHIFT 9
#define NVME_COMPLETION_SCT_MASK 0x7u

// The request record the driver gets with callback 17.
#pragma pack(push, 1)
typedef struct _usr_io {
  uint8_t cmd[64];          // 0   the submission entry
  NVME_COMPLETION comp;     // 64  the completion entry
  uint8_t namespaceID;      // 80  FFh, or the low byte of a non-zero NSID
  uint8_t direction;        // 81  NVME_ADMIN_COMMAND_DIRECTION
  uint16_t reserved;        // 82
  uint32_t status;          // 84  set by the driver
  uint32_t length;          // 88  data bytes
  uint32_t meta_length;     // 92
  uint64_t timeoutUs;       // 96  microseconds
  uint64_t addr;            // 104 data buffer address
  uint64_t meta_addr;       // 112
} usr_io;
#pragma pack(pop)
static_assert(sizeof(usr_io) == 120, "usr_io is 120 bytes");
static_assert(offsetof(usr_io, namespaceID) == 80, "namespaceID at 80");
static_assert(offsetof(usr_io, direction) == 81, "direction at 81");
static_assert(offsetof(usr_io, status) == 84, "status at 84");
static_assert(offsetof(usr_io, length) == 88, "length at 88");
static_assert(offsetof(usr_io, timeoutUs) == 96, "timeoutUs at 96");
static_assert(offsetof(usr_io, addr) == 104, "addr at 104");

typedef enum _VMWARE_CONTROLLER_STATUS {
  CONTROLLER_OFFLINE = 0,
  CONTROLLER_ONLINE = 1,
} VMWARE_CONTROLLER_STATUS;

// Opcodes the transport itself judges.
#define NVME_ADMIN_FIRMWARE_COMMIT 0x10
#define NVME_ADMIN_FORMAT_NVM 0x80
// Commit action (CDW10 bits 5:3) that replaces the image in a slot and
// activates it at the next reset.
#define NVME_COMMIT_ACTION_SHIFT 3
#define NVME_COMMIT_ACTION_MASK 0x7u
#define NVME_COMMIT_ACTION_REPLACE_AND_ACTIVATE 1
// Completion values (SCT * 256 + SC) the transport maps.
#define NVME_RC_FIRMWARE_ACTIVATION_REQUIRES_CONVENTIONAL_RESET 0x10B
#define NVME_RC_FIRMWARE_ACTIVATION_REQUIRES_RESET 0x111

// The drive models whose Format NVM completion the transports judge (P8M60MAX
// and P8M60PRO).
bool IsFormatJudgedModel(const DRIVE_INFO* pDrive);

// The driver's direction for a command with data, from the opcode's
// data-transfer bits 1:0: 01b host to device, 10b device to host; 00b and
// 11b are read from the device.
NVME_ADMIN_COMMAND_DIRECTION NvmeDirectionOfOpcode(uint8_t ucOpcode);

// Sends one admin command to an NVMe drive (strDriveId = adapter name,
// nDriveIndex = adapter number). pBuffer may be null (no data); the time-out
// is in seconds and goes to the driver in microseconds. The completion is
// left for the caller to judge: the status in uiReturnCode (SCT * 256 + SC),
// the command-specific result in CQE[0]. Returns 0 when the driver ran the
// command, whatever its completion status, except:
//   59 Firmware Commit with action 1 answered 111h (a reset is required)
//   7  Firmware Commit with action 1, or Format NVM on P8M60MAX or
//      P8M60PRO, answered anything but 0 or 10Bh
// and, when the command did not run: 6 bad arguments, 8 the adapter list
// cannot be read, 2 the adapter is not listed, 7 the adapter instance or its
// lock file cannot be opened, the lock fails or the request itself fails,
// 33 the adapter lock is held elsewhere.
int SendNVMEAdminCommand(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer,
                         int nBufferSize, int nTimeOut);

// The two raw entries answer 56 (QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER) without
// doing anything unless the host carries them (PlatformNvmePassthruCarried;
// the ESXi host does not).
//
// SendNVMEIOCommand: one NVMe I/O command to the drive's adapter; the
// arguments and results are those of SendNVMEAdminCommand, without the
// completion judgements.
int SendNVMEIOCommand(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer,
                      int nBufferSize, int nTimeOut);
// SendNVMEAdminCommand1: one admin command to the adapter named exactly
// strDevicePath ("vmhba" and a number, matched whole against the driver's
// adapter list; never opened as a path), with the data in *ppBuffer
// (*pnBufferSize bytes, null for none) moving in the given direction. Returns
// 0 when the command completed successfully (completion dword 0 in CQE[0]),
// 82 (QPX_STATUS_NVME_ERROR) when it completed with an error status (in
// uiReturnCode), 2 for a word that names no listed adapter, 6 for bad
// arguments, and the failures of SendNVMEAdminCommand before completion.
int SendNVMEAdminCommand1(const char* strDevicePath, PNVME_ADMIN_COMMAND pCommand,
                          unsigned char** ppBuffer, int* pnBufferSize, int nTimeOut,
                          bool bDeviceToHost);

// The controller's state from the adapter list (no lock taken). Returns 0,
// the adapter list's failure, or 8 when the list is empty or lacks the
// adapter.
int GetVMwareControllerStatus(PDRIVE_INFO pDrive, VMWARE_CONTROLLER_STATUS& eControllerStatus);
// Sets the controller online or offline under the adapter lock.
int SetVMwareControllerStatus(PDRIVE_INFO pDrive, VMWARE_CONTROLLER_STATUS eStatus);
