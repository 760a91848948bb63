// One NVMe admin command sent and judged: the transport's failure, or the
// mapped status of a completion that reports an error.
#pragma once

#include <cstdint>

#include "record/drive_info.h"
#include "transport/nvme_admin.h"

int SendAdminJudged(const char* func, PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND& cmd, unsigned char* pBuffer,
                    uint32_t uiLength, int nTimeOut);
// A zeroed command with the opcode, NSID, CDW10 and CDW11.
NVME_ADMIN_COMMAND MakeAdminCommand(uint8_t ucOpcode, uint32_t uiNamespaceId, uint32_t uiCDW10, uint32_t uiCDW11);
