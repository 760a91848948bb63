// One admin command with one of the maker's older vendor opcodes: sent with
// SendNVMEAdminCommand and its completion judged, with the operation's two
// log messages.
#pragma once

#include "record/drive_info.h"
#include "transport/nvme_admin.h"

// The older vendor opcodes.
#define NVME_VU_OPCODE_FUNCTION_OLDER 0xC1    // SMBus and OOB firmware of the older set
#define NVME_VU_OPCODE_FUNCTION_PARTNER 0xC2  // SMBus of the partner set, sub-command reads
#define NVME_VU_OPCODE_NAMESPACE 0xC4         // namespace management
#define NVME_VU_OPCODE_WRITE 0xC5             // vendor write (host to device)
#define NVME_VU_OPCODE_READ 0xFA              // vendor read (device to host)
#define NVME_VU_OPCODE_ACTION 0xFC            // vendor action without data
#define NVME_VU_OPCODE_SMI 0xD0               // one command of SMI controllers

// A zeroed command record with the opcode and CDW10 filled.
NVME_ADMIN_COMMAND MakeNVMEVendorCommand(uint8_t ucOpcode, uint32_t uiCDW10);

// Sends the command (pBuffer may be null when nBufferSize is 0; nTimeout in
// seconds). A transport failure is logged under strFunction with
// strTransportFailure, whose one conversion (if any) is %s with the drive's
// strDriveId, and returned as it came; a non-zero completion status is logged
// with strCompletionFailure, whose one conversion is %X with uiReturnCode, and
// gives 24 (QPX_STATUS_COMMAND_FAILED); else 0. CQE[0] stays in the record.
int SendNVMEVendorCommand(const char* strFunction, PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand,
                          unsigned char* pBuffer, int nBufferSize, int nTimeout,
                          const char* strTransportFailure, const char* strCompletionFailure);
