// The maker's vendor-unique commands over the ATA SCT logs: a 512-byte
// command packet written to log E0h, then the data read from (or written
// to) log E1h. Nothing else may be sent to the drive between the two. These
// commands need no unlock of the vendor-unique command set.
//
// Each operation returns 0 or a status: 18 where its model rule refuses the
// drive (logged "Command not supported for the drive"); the command write's
// status when it fails (no data phase follows); the data phase's status, or
// 7 for the bad-block table, address configuration and workload-log reads;
// 6 for a buffer size or argument outside the operation's rule, without
// sending. Buffers of 4 sectors hold 2,048 bytes.
#pragma once

#include <cstdint>

#include "record/ata_sct_layouts.h"
#include "record/drive_info.h"
#include "vu/vs_cmd_request.h"

#define SCT_NOR_FLASH_BLOCK_SIZE 65536
#define SCT_MID_TEXT_SIZE 10

// Drive status setting (write protection: feature 0, state 1 protect, 0
// clear). SATA, model not 0.
int VUSetDriveStatus(PDRIVE_INFO pDrive, uint16_t usFeature, uint8_t ucState);
// NOR erase counts, 4 sectors. SATA, model not 0.
int VUGetNORErasecount(PDRIVE_INFO pDrive, unsigned char* pBuffer);
// Logical sector size 512 or 4,096, kept across power cycles. H840DC only.
int VUSetSectorSize(PDRIVE_INFO pDrive, unsigned int uiSectorSize);
// One 64 KiB NOR flash block into pBuffer (SCT_NOR_FLASH_BLOCK_SIZE bytes).
int VUReadNORFlashBlock(PDRIVE_INFO pDrive, unsigned char ucBlockId, unsigned char* pBuffer);
int VUControlEventLogSCT(PDRIVE_INFO pDrive, uint16_t usFeature);
// The drive's 9-character MID into strMID (SCT_MID_TEXT_SIZE bytes), only
// when the drive holds 9 alphanumeric characters; else strMID is unchanged.
int VUSCTGetMID(PDRIVE_INFO pDrive, char* strMID);
// A low-frequency, then a high-frequency workload snapshot. SATA, model not 0.
int VUTriggerSATAWorkloadLogRecord(PDRIVE_INFO pDrive);
int VUGetEnhanceBlockInfoTable(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBlockNumber);
// The caller's packet and data phase (by SATA_VS.eDirection; nBufferSize a
// non-zero multiple of 512). A SATA drive of model 0 is refused.
int SATASCTRequestVUCmd(PDRIVE_INFO pDrive, const VS_CMD_REQ_TEMP& sInput);
int VUGetBBTable(PDRIVE_INFO pDrive, uint16_t usFeature, unsigned char* pData);
int VUGetAddressConfig(PDRIVE_INFO pDrive, unsigned char* pData);
// nBufferSize a non-zero multiple of 512, at most 255 sectors.
int VUGetVKLLogEntry(PDRIVE_INFO pDrive, uint16_t usLogId, uint16_t usSeqId, unsigned char* pBuffer,
                     int nBufferSize);
int VUGetVKLLogStatus(PDRIVE_INFO pDrive, uint16_t usLogId, tAtaWKLDStatus* pLogStatus);
// nBufferSize a non-zero multiple of 512.
int VUGetcRLCTrim(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, uint16_t usFeatureCode, int nLunId);
// Writes at most 503 characters of strMessage into the drive's event log.
int VUWriteEventLogSCT(PDRIVE_INFO pDrive, const char* strMessage);
