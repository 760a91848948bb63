// The maker's vendor logs of an NVMe debug-data package, chosen by drive
// model, and the failure-analysis dumps (admin opcode FAh) of the Holvenark
// family. Each log goes whole, unchanged, to its file in the Controller
// folder; failures are logged and the next log is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"
#include "record/drive_info.h"

#pragma pack(push, 1)
// The 8-byte header of log E9h of the Tirnel group.
typedef struct _TIRNEL_WLL_HDR {
  uint16_t usNumEntries;  // 0
  uint16_t usVersion;     // 2
  uint32_t uiLength;      // 4  bytes of the whole log, this header included
} TIRNEL_WLL_HDR, *PTIRNEL_WLL_HDR;
#pragma pack(pop)
static_assert(sizeof(TIRNEL_WLL_HDR) == 8, "E9h header is 8 bytes");
static_assert(offsetof(TIRNEL_WLL_HDR, uiLength) == 4, "log length at 4");

// The model's vendor logs into strDir (the Tirnel group: its own eight-row
// table, nDTS setting the piece size of its ring logs). Returns the status
// of the last log that set one; the caller only logs a failure.
QPX_STATUS GetVendorSpecificLogs(PDRIVE_INFO pDrive, const char* strDir, int nDTS);

// The three FAh dumps (features 4Fh, 55h, 54h) appended to their files.
void GetHolvenarkLogs(PDRIVE_INFO pDrive, const char* strDir);
// One FAh dump of nBufferSize bytes appended to <strDir>/<strFile>, read
// into pBuffer or, when it is null, into a buffer of its own. 0, 16 (no
// buffer), 24 (the drive rejected the command), a transport status, or 8
// when the file cannot be written.
QPX_STATUS GetHolvenarkVUData(PDRIVE_INFO pDrive, const char* strDir, const char* strFile,
                              uint32_t featureid, uint32_t nBufferSize, unsigned char* pBuffer);
