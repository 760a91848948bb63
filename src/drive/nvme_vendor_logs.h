// The NVMe vendor logs that debug-data collection reads: the maker's common
// logs (C1h, C2h, C4h) of the client drives into one buffer, the ring logs
// of the Tirnel group (E3h, E4h, E8h, EAh) into a file while the drive keeps
// writing them, the internal logs of Phison-based drives (one file per block
// and page) and the event log of SMI-based drives (a buffer and one file).
// Every command has a time-out of 10 s and its completion judged. Sizes the
// drive reports are computed in 64 bits and capped (config/qpx_config.h)
// before they size a buffer or a loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"

#pragma pack(push, 1)
// The 12-byte header of a common log page.
typedef struct _LogPageHeader_t {
  uint8_t numDwordsInLogPageHeaderLo;  // 0
  uint8_t logPageHeaderFormatVersion;  // 1  0 unsupported, 1 size below, else the caller's size
  uint8_t logPageId;                   // 2
  uint8_t numDwordsInLogPageHeaderHi;  // 3
  uint32_t numValidDwordsInPayload;    // 4
  uint32_t numDwordsInEntireLogPage;   // 8  header included
} LogPageHeader_t;
static_assert(sizeof(LogPageHeader_t) == 12, "common log header is 12 bytes");
static_assert(offsetof(LogPageHeader_t, logPageHeaderFormatVersion) == 1, "version at 1");
static_assert(offsetof(LogPageHeader_t, numDwordsInEntireLogPage) == 8, "dword count at 8");

// Start of log C1h on P1U70IT and P3H30.
typedef struct _GaldoEventLogPageHeader_t {
  uint16_t numofChunks;                 // 0  1 to 8 chunks of 2,048 bytes
  uint16_t logPageHeaderFormatVersion;  // 2  8004h
} GaldoEventLogPageHeader_t;
static_assert(sizeof(GaldoEventLogPageHeader_t) == 4, "Galdo header is 4 bytes");

typedef struct _TirnelLogHdrBitfield_t {
  uint32_t logPageId : 8;  // bits 7:0
  uint32_t rsvd0 : 24;     // bits 31:8
} TirnelLogHdrBitfield_t;

// The 32-byte header at offset 0 of a Tirnel ring log.
typedef struct _TirnelLogHeader_t {
  TirnelLogHdrBitfield_t bits;   // 0
  uint32_t nCurrentLogPageSize;  // 4  bytes in use, header included (32: empty)
  uint32_t nMaxLogPageSize;      // 8  capacity; equal to the current size once wrapped
  uint32_t uiWritePointer;       // 12 where the drive writes next
  uint8_t rsvd[16];              // 16
} TirnelLogHeader_t;
static_assert(sizeof(TirnelLogHeader_t) == 32, "Tirnel log header is 32 bytes");
static_assert(offsetof(TirnelLogHeader_t, nCurrentLogPageSize) == 4, "current size at 4");
static_assert(offsetof(TirnelLogHeader_t, uiWritePointer) == 12, "write pointer at 12");
#pragma pack(pop)

// Phison system-information block and dumped pages.
#define PHISON_SYSINFO_BYTES 4096
#define PHISON_PAGE_BYTES 16896
#define PHISON_PAGE_VALID_BYTE 16387
#define PHISON_PAGE_VALID_BIT 0x80

// SMI event log: header block fields, entry sizes in memory and in the file.
#define SMI_HEADER_BYTES 4096
#define SMI_TRANSFER_UNIT_BYTE 3
#define SMI_IC_VERSION_OFFSET 496
#define SMI_IC_VERSION "SM2263AA"
#define SMI_ENTRY_COUNT_OFFSET 700
#define SMI_ENTRY_MEMORY_BYTES 16384
#define SMI_ENTRY_FILE_BYTES 65536
#define SMI_LOG_FILE_NAME "nvmelog_C1_full.bin"

// The common log ucLogID (C1h, C2h, C4h) of a client drive into a new buffer
// (*pBuffer, freed by the caller with free). *nBufferSize: in, the size to
// use when the header does not give one; out, the log's size in bytes. A
// size of 0 returns 0 with *pBuffer untouched. 6 for a drive, log or
// argument outside the rules or a bad header, 16 when the buffer cannot be
// had, else the status of a failed read.
int NVMEGetQuveraCommonLogPage(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char** pBuffer,
                               int* nBufferSize);

// One Get Log Page of nBufferSize bytes (a multiple of 4) of ucLogID at byte
// offset uiLogOffset, NSID FFFFFFFFh, with log-specific field 1 when bIsLsp.
int NVMEGetTirnelLogPage(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char* pBuffer,
                         int nBufferSize, bool bIsLsp, uint64_t uiLogOffset);

// Copies ring log ucLogID (E3h, E4h, E8h, EAh) of a Tirnel-group drive into
// strDir/pLogFileName: the header, the oldest stretch (when wrapped), the
// newest stretch. Starts again when the drive's write pointer overtakes the
// copy; the fifth attempt keeps only the header. nDTS > 0 sets the piece
// size in bytes (at most 64 KiB). Header problems are logged and leave no
// file: another log's id gives 0, sizes outside 32 <= write pointer <=
// current size <= maximum give 6. 6 also for a path that does not fit, 16
// when the piece buffer cannot be had, 19 for a file that cannot be written.
int NVMEGetTirnelCommonLogPage(PDRIVE_INFO pDrive, unsigned char ucLogID, const char* strDir,
                               const char* pLogFileName, int nDTS);

// Dumps the internal logs of a Phison-based drive into strDir/"Sabv"
// (created with mode 0755; 19 when it exists or cannot be made), one file
// "DL_B<b>_P<p>.bin" per valid page.
int NVMEGetPhisonLog(PDRIVE_INFO pDrive, const char* strDir);

// Reads the SMI event log into a new buffer (header block, then 16,384 bytes
// per entry; *nBufferSize its size) and, when it has entries, appends it to
// strDir/"nvmelog_C1_full.bin" (header block, then 65,536 bytes per entry).
// NVMe drives only (18 otherwise), of model Y3W2 or P1X90 or with ucLogID
// C1h (else 6); a header with a transfer unit of 0 or above 128 sectors
// gives 6.
int NVMEGetSMILog(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char** pBuffer, const char* strDir,
                  int* nBufferSize);
