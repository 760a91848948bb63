// Zoned-namespace I/O commands: Zone Management Receive (report zones, 7Ah)
// and Zone Management Send (79h). They go through the I/O transport, which
// this host does not offer (56).
#pragma once

#include <cstdint>

#include "record/drive_info.h"

#define NVME_IO_ZONE_MGMT_SEND 0x79
#define NVME_IO_ZONE_MGMT_RECEIVE 0x7A
#define NVME_ZONED_TIMEOUT_S 10

// CDW10/11 the start LBA, CDW12 nBufferSize / 4 - 1, CDW13 bExtended (bits
// 7-0), rOption << 8, bPartial << 16; data in.
int NVMEReportZones(PDRIVE_INFO pDrive, uint32_t nsId, unsigned long long sLba, unsigned char bExtended,
                    unsigned char rOption, bool bPartial, unsigned char* pBuffer, uint32_t nBufferSize);
// CDW10/11 the start LBA, CDW13 zsa | bSelectAll << 8; data out.
int NVMEZoneMgmtSend(PDRIVE_INFO pDrive, uint32_t nsId, unsigned long long sLba, bool bSelectAll, unsigned char zsa,
                     unsigned char* pBuffer, uint32_t nBufferSize);
