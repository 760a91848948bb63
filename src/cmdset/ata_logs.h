// The ATA general-purpose logs: READ LOG EXT and WRITE LOG EXT in chunks
// (the maker's large vendor logs are read in several commands), the page
// counts of the log directory, and the raw reads of whole logs whose size
// only the drive knows.
#pragma once

#include "record/drive_info.h"

#define ATA_LOG_DIRECTORY_ADDRESS 0x00
#define ATA_LOG_SCT_COMMAND_STATUS 0xE0
#define ATA_LOG_UNIFIED_SMART 0xA1
#define ATA_READ_LOG_PAGE128_SIZE 131072

// READ LOG EXT of usPageCount (at least 1) pages of log ucPageNo into
// pLogPage, in chunks of at most the drive model's limit; each chunk names
// its first page (bits 15:8 in the previous LBA mid, or in the previous LBA
// low when nWorkAroundBug is 1). A failed chunk ends the read with its
// refined status.
int ReadLogPageEx(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned short usPageCount,
                  unsigned short* pLogPage, int nWorkAroundBug);
// WRITE LOG EXT of usPageCount pages in chunks of 255 pages (240 behind a
// USB-SATA bridge).
int WriteLogPageEx(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned short usPageCount,
                   unsigned short* pLogPage);
// One READ LOG EXT of 256 pages from page 0; pLogPage holds
// ATA_READ_LOG_PAGE128_SIZE bytes.
int ReadLogPage128(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned short usPageCount,
                   unsigned short* pLogPage);

// The page count of log nLogPageNo (0-255) from the log directory.
int GetGPLLogPageCount(PDRIVE_INFO pDrive, int nLogPageNo, unsigned short* pusPageCount);

// The whole unified SMART log (A1h), with SMART enabled for the read when it
// was disabled (and disabled again after it). When *pnBufferSize is smaller
// than the log, answers 1 with the size needed in *pnBufferSize.
int GetRawUnifiedSMARTLog(PDRIVE_INFO pDrive, int* pnBufferSize, unsigned char* pBuffer);
// The same for any log address (0-255), without the SMART handling.
int GetRawSMARTLog(PDRIVE_INFO pDrive, int nLogPageNo, int* pnBufferSize, unsigned char* pBuffer);
