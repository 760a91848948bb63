// SATA vendor-unique dumps that no command of the tool collects: the NOR
// flash blocks, the enhanced block information table, the cRLC trim tables
// and the full vendor-unique dump set. Each writes into the folder it is
// given, appending; an all-00h/FFh answer is noted in empty_logs_list.txt
// rather than written.
#pragma once

#include <functional>

#include "base/status.h"
#include "record/drive_info.h"

// One row of the NOR dump: nSectorCount 64-KiB blocks from ucStartSector
// into strFileName.
typedef struct _NOR_TABLE_ENTRY {
  unsigned char ucStartSector;
  int nSectorCount;
  const char* strFileName;
} NOR_TABLE_ENTRY;

// The first nNumEntries rows of aNorSectors, each into its file (the
// manufacture-data row reads one block on RK710-JV880, which alone read the
// NAND-parameter row). A row whose block read fails leaves no file; the
// result is the last allocation (16) or write failure, else 0.
QPX_STATUS ReadNORSectors(PDRIVE_INFO pDrive, NOR_TABLE_ENTRY* aNorSectors, int nNumEntries, const char* strOutputDir);
// The 25 rows of the common NOR layout.
QPX_STATUS ReadAllNORData(PDRIVE_INFO pDrive, const char* strOutputDir);

// The 236 chunks of 2,048 bytes into enhanced_block_info_table.bin; a failed
// or empty chunk removes the file and gives its status, as does a failed
// write after the last chunk (8).
QPX_STATUS GetEnhanceBlockInfoTable(PDRIVE_INFO pDrive, const char* strOutputDir);

// cRLC_nand_info.bin, cRLC_nor_info.bin and cRLC_qvfw_info.bin, one 2,048-byte
// table per LUN of the drive's capacity class. 18 (no file made) for a table
// model of an unknown capacity class.
QPX_STATUS GetcRLCTrim(PDRIVE_INFO pDrive, const char* strOutputDir);

// Every vendor-unique dump of the drive's model, bracketed by unlock and
// lock where the model needs them. The lock follows every unlock that
// succeeded; the result is the lock's status, or a failed unlock's.
QPX_STATUS GetVUCommandsDataClientDrive(PDRIVE_INFO pDrive, const char* strOutputDir);

// One dump step: pfnRead fills a zeroed buffer of nBytes; on success its
// first nDumpBytes are appended to <strOutputDir>/<strFile> with
// DumpVUCommandData. A failed read logs "<strRead> failed for drive : %s",
// a failed dump "<strDump> failed for drive : %s", under strCaller.
QPX_STATUS ReadAndDumpVU(PDRIVE_INFO pDrive, const std::function<int(unsigned char*)>& pfnRead, int nBytes,
                         int nDumpBytes, const char* strOutputDir, const char* strFile, const char* strCaller,
                         const char* strRead, const char* strDump);
