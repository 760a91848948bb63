// What a drive's Level 0 Discovery says about its security subsystem: TCG
// support, the security subsystem class and whether locking is enabled or
// the drive is locked.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// *pnSupport 1 when the drive offers the TCG protocol: SATA identify word 48
// bit 0 (18 while the ATA security feature set is locked, word 128 bit 2);
// SAS byte 114 of the standard INQUIRY data '6'; NVMe OACS bit 0. Other
// drive types: 0.
QPX_STATUS CheckTCGSupport(PDRIVE_INFO pDrive, int* pnSupport);

// eTCGStatus and eTCGSSC from a Level 0 Discovery (1,024 bytes on JV620,
// JV621 and JV624, else 512). A drive type without security protocol
// commands, or a drive that refuses the discovery with 18, becomes
// TCG_STATUS_NOT_SUPPORTED / TCG_SSC_NONE with success. What the descriptors
// do not set keeps its previous value; an Enterprise drive that is not
// locked is TCG_STATUS_DISABLED. 38 for a descriptor past the answer.
QPX_STATUS GetTCGDetails(PDRIVE_INFO pDrive);

// The same decision over a discovery answer of nLength bytes.
QPX_STATUS ApplyDiscovery0(PDRIVE_INFO pDrive, const unsigned char* pData, int nLength);
