// NVMe Get Log Page: the chunked read of a whole log, the one-command read
// and the zoned namespace changed zone list. Every command's completion is
// judged; a failure ends the read with its status.
#pragma once

#include <cstdint>

#include "record/drive_info.h"

// Log identifiers the chunking rules name.
#define NVME_LOG_TELEMETRY_HOST 0x07
#define NVME_LOG_TELEMETRY_CONTROLLER 0x08
#define NVME_LOG_PERSISTENT_EVENT 0x0D
// Log-specific field values of the persistent event log.
#define NVME_PEL_ESTABLISH_CONTEXT 1
#define NVME_PEL_RELEASE_CONTEXT 2

// Reads nBufferSize bytes (a multiple of 4) of log ucLogID into pBuffer as a
// series of Get Log Page commands of at most the drive's maximum transfer
// (MDTS) and the model's limits; each byte of the range is read exactly
// once, and the buffer is filled from its first byte. uiLogOffset is the
// starting byte offset of the telemetry logs (07h, 08h) and of log E9h on
// the Tirnel group; other logs start at 0. uiLsp is the log-specific field
// of log 0Dh (NVME_PEL_*). A size of 0 sends nothing and succeeds; a size
// that is negative or not a multiple of 4 gives 6. On a failure the buffer
// keeps what earlier commands read.
int NVMEGetLogPage(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char* pBuffer,
                   int nBufferSize, unsigned int uiLogOffset, unsigned int uiLsp);

// One Get Log Page of nBufferSize bytes (a multiple of 4, at most 256 KiB)
// from byte offset ullOffset, NSID FFFFFFFFh.
int BasicGetLogPageNVME(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char* pBuffer,
                        int nBufferSize, unsigned long long ullOffset);

// The changed zone list of namespace nsID: one Get Log Page of nBufferSize
// bytes (a multiple of 4), with the retain-asynchronous-event bit when brae.
int NVMEZnsChangedZoneListPage(PDRIVE_INFO pDrive, uint32_t nsID, unsigned char ucLogID,
                               unsigned char* pBuffer, int nBufferSize, bool brae);

// The log identifier the drive keeps a log under: PRYLE keeps C1h and C2h
// under D1h and D2h.
uint8_t NvmeWireLogId(DRIVE_MODEL eModel, uint8_t ucLogID);
