// NVMe completion statuses as QPX_STATUS values. Every NVMe read and command
// of the command set judges its completion with CheckNVMECompletion, so that
// a command the drive rejected fails with a status instead of handing back
// an unfilled buffer.
#pragma once

#include <cstdint>

#include "record/drive_info.h"
#include "transport/nvme_admin.h"

// Maps an NVMe status (status code type * 256 + status code; only the low
// 11 bits count) to a QPX_STATUS, after logging the status with the drive
// and the submission opcode under the module name func. Statuses without a
// row of their own give 7 (QPX_STATUS_IO_ERROR).
int GetQPXStatusFromNVMEStatusCode(const char* func, const char* strDrive, uint8_t opcode,
                                   uint32_t nvmeStatus);

// 0 when the completion of a carried-out command reports success; otherwise
// the mapped status of its uiReturnCode.
int CheckNVMECompletion(const char* func, const DRIVE_INFO* pDrive,
                        const NVME_ADMIN_COMMAND* pCommand);
