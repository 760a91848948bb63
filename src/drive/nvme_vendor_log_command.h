// One command of the vendor-log collectors: sent with a time-out of 10 s,
// data from the drive, its completion judged.
#pragma once

#include <cstdint>

#include "record/drive_info.h"
#include "transport/nvme_admin.h"

// A zeroed command record with the opcode.
NVME_ADMIN_COMMAND MakeVendorLogCommand(uint8_t ucOpcode);

// Sends pCommand with nBufferSize bytes into pBuffer (null for none);
// returns the transport's status or the mapped completion status.
int SendVendorLogCommand(const char* strFunction, PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND* pCommand,
                         unsigned char* pBuffer, int nBufferSize);

// The vendor read (opcode D2h) with CDW10, CDW12 and CDW13, sent as
// SendVendorLogCommand sends it.
int SendVendorReadCommand(const char* strFunction, PDRIVE_INFO pDrive, uint32_t uiCDW10, uint32_t uiCDW12,
                          uint32_t uiCDW13, unsigned char* pBuffer, int nBufferSize);

// Piece size in dwords from the drive's MDTS: 2^MDTS x 1,024, at most
// 16,384; uiNoLimit when MDTS is 0.
uint32_t VendorLogPieceDwords(const DRIVE_INFO* pDrive, uint32_t uiNoLimit);
