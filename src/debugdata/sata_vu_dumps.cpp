/*
 * Reads vendor-unique data from a SATA drive and stores it as binary files in an output directory.
 * GetVUCommandsDataClientDrive chooses by model: nothing for some, a dump set without an unlock
 * for RK592 to JV624, and for the others two parts, with an unlock before each and one lock at the
 * end. Single reads mostly go through ReadAndDumpVU, which gives a zeroed buffer to a read
 * callback and writes the result. Within the dump sets a failed step is logged and the next one
 * runs. The NOR, enhanced-block and cRLC readers loop over blocks or chunks themselves and contain
 * no unlock step.
 */
#include "debugdata/sata_vu_dumps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/sata_debug_helpers.h"
#include "drive/capacity_part_number.h"
#include "drive/model_detection_sata_sas.h"
#include "vu/sata_vu_commands.h"
#include "vu/sata_vu_sct.h"
#include "vu/sata_vu_unlock.h"

namespace {

constexpr int kNorBlockBytes = SCT_NOR_FLASH_BLOCK_SIZE;
// Number of 2,048-byte chunks in the enhanced block table, so a complete file gains 236 * 2,048 =
// 483,328 bytes.
constexpr int kEnhancedBlockChunks = 236;
constexpr int kChunkBytes = 2048;
constexpr int kBadBlockBytes = 131072;
constexpr int kBBTableBytes = 2048;
constexpr unsigned char kNorManufactureRow = 0x08;
constexpr unsigned char kNorNandParameterRow = 0x09;
constexpr unsigned char kNorQvfwBlock = 0x0F;
constexpr int kManufactureRequestBytes = 512;
// Larger than the request: 512 bytes are asked for, yet the zeroed 4,096-byte buffer is dumped in
// full.
constexpr int kManufactureBufferBytes = 4096;
constexpr int kManufactureTimeoutS = 20;

typedef std::unique_ptr<unsigned char, FreeDeleter> BUFFER;

// Each row gives the first NOR block, the number of consecutive blocks and the file that receives
// them. Row 0x10 with count 10 covers blocks 0x10 to 0x19, and the next row starts at 0x1A. Rows
// 0x08 and 0x09 overlap on purpose; ReadNORSectors settles which of them reads block 0x09.
const NOR_TABLE_ENTRY aCommonNorSectors[] = {
    {0x00, 2, "nor_bootloader_image_primary.bin"},
    {0x01, 1, "nor_msp430_image.bin"},
    {0x04, 2, "nor_bootloader_image_secondary.bin"},
    {0x07, 1, "nor_bootloader_init_options.bin"},
    {0x08, 2, "nor_manu_data.bin"},
    {0x09, 1, "nor_nand_parameter.bin"},
    {0x0A, 2, "nor_powerbackup_info.bin"},
    {0x0C, 1, "nor_persistent_ec_tracking.bin"},
    {0x0D, 1, "nor_bist_stack_dump.bin"},
    {0x0E, 1, "nor_extended_bibb_table.bin"},
    {0x0F, 1, "nor_shared_sector.bin"},
    {0x10, 10, "nor_bad_block_management.bin"},
    {0x1A, 2, "nor_block_table_info.bin"},
    {0x1C, 2, "nor_quick_boot_info.bin"},
    {0x1E, 1, "nor_trim_data.bin"},
    {0x1F, 1, "nor_ut_info.bin"},
    {0x24, 2, "nor_ata_feature.bin"},
    {0x26, 1, "nor_ldpc.bin"},
    {0x27, 1, "nor_fw_update_status.bin"},
    {0x28, 1, "nor_telemetry.bin"},
    {0x29, 2, "nor_serial_log.bin"},
    {0x2B, 4, "nor_error_log.bin"},
    {0x35, 3, "nor_bist_data.bin"},
    {0x3A, 5, "nor_bist_error_log.bin"},
    {0x3F, 1, "nor_rev.bin"},
};

// cRLC LUN counts by capacity class (0: 240-479 GB ... 5: 7680-15359 GB).
constexpr int kCapacityClasses = 6;
// The row is eModel minus the first model of the range, so the rows must keep the order of the
// enum values. A 0 means no LUN is read for that capacity class, which leaves the file without
// table data and is not reported as an error.
const unsigned char ucRuvelinMaxLuns[3][kCapacityClasses] = {
    {0, 9, 17, 33, 68, 136},  // S6N30ECO
    {6, 9, 17, 33, 0, 136},   // S6N30PRO
    {9, 12, 24, 46, 0, 0},    // S6N30MAX
};
// Indexed like the table above, counted from S6T50MAX. A model added inside the range needs its
// row at the same position, or the models after it take the wrong counts.
const unsigned char ucMaxLuns[3][kCapacityClasses] = {
    {8, 11, 24, 48, 96, 0},   // S6T50MAX
    {6, 9, 17, 32, 68, 136},  // S6T50PRO
    {4, 0, 0, 0, 0, 0},       // S6T50BOOT
};

// The capacity class of a table model, or -1 (logged) when it has none.
int CapacityClass(PDRIVE_INFO pDrive) {
  // The class is the position of the highest set bit of GB / 240, so each class spans a doubling
  // of capacity. 960 GB gives 4, binary 100, hence class 2; 7,680 GB gives 32, hence class 5.
  // Below 240 GB the quotient is 0 and the loop leaves -1; from 15,360 GB on the class would be 6
  // or more, past the end of the tables. Both are refused.
  const double dGB = GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive));
  const unsigned long long ullQuotient = dGB > 0 ? static_cast<unsigned long long>(dGB) / 240 : 0;
  int nClass = -1;
  for (unsigned long long q = ullQuotient; q != 0; q >>= 1) ++nClass;
  if (nClass < 0 || nClass >= kCapacityClasses) {
    LogMessage("GetcRLCTrim", LOGLEVEL_ERROR, "Unknown Capacity");
    return -1;
  }
  return nClass;
}

// The LUN count of the cRLC tables; false for a table model without a
// capacity class.
bool CrlcLunCount(PDRIVE_INFO pDrive, int* pnLuns) {
  *pnLuns = 0;
  // A pair in inner braces names a range of models, ends included. The same range start is
  // subtracted from eModel below to get the table row, so the range and the table have to change
  // together.
  const bool bRuvelin = IsSataModelIn(pDrive, {{S6N30ECO, S6N30MAX}});
  if (bRuvelin || IsDriveModelIn(pDrive, {{S6T50MAX, S6T50BOOT}})) {
    const int nClass = CapacityClass(pDrive);
    if (nClass < 0) return false;
    *pnLuns = bRuvelin ? ucRuvelinMaxLuns[pDrive->eModel - S6N30ECO][nClass]
                       : ucMaxLuns[pDrive->eModel - S6T50MAX][nClass];
    return true;
  }
  // These models have no capacity table. A code found inside the model number gives the count, and
  // the first matching row wins: a number containing "1T9" gives 16 LUNs.
  if (IsSataModelIn(pDrive, {{S6N31, S6N32}})) {
    static const struct {
      const char* strCode;
      int nLuns;
    } kByModelNumber[] = {{"960", 8}, {"1T9", 16}, {"3T8", 32}, {"7T6", 64}};
    for (const auto& row : kByModelNumber) {
      if (strstr(pDrive->strModelNumber, row.strCode)) {
        *pnLuns = row.nLuns;
        return true;
      }
    }
    // The message does not turn the result to false. The count stays 0, so DumpCrlcTable reads no
    // LUN tables, but the type 3 block of S6N31 workload firmware can still be read.
    LogMessage("GetcRLCTrim", LOGLEVEL_ERROR, "Unknown Capacity");
  }
  return true;
}

// Appends one cRLC chunk unless it is empty; 0, the empty check's status or 8.
QPX_STATUS AppendChunk(FILE* fp, const char* strOutputDir, const char* strFile, const unsigned char* pData,
                       int nBytes) {
  const QPX_STATUS eEmpty = CheckEmptyDebugLogs(strOutputDir, pData, static_cast<unsigned>(nBytes), strFile);
  // An empty chunk ends the table just as an error does: DumpCrlcTable passes this status up and
  // GetcRLCTrim then stops.
  if (eEmpty != QPX_STATUS_SUCCESS) return eEmpty;
  if (fwrite(pData, 1, static_cast<size_t>(nBytes), fp) != static_cast<size_t>(nBytes)) {
    LogMessage("GetcRLCTrim", LOGLEVEL_ERROR, "Unable to write into file %s", FileIn(strOutputDir, strFile).c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

// One cRLC file: the QV firmware NOR block of S6N31 workload firmware (type
// 3), else a 2,048-byte table per LUN.
QPX_STATUS DumpCrlcTable(PDRIVE_INFO pDrive, FILE* fp, const char* strOutputDir, const char* strFile, uint16_t usType,
                         int nLuns) {
  // This path reads one NOR block and does not use nLuns, so it works with a LUN count of 0 as
  // well.
  if (usType == 3 && IsS6N31WorkloadFirmware(pDrive)) {
    BUFFER pBlock(static_cast<unsigned char*>(calloc(1, kNorBlockBytes)));
    if (!pBlock) {
      LogMessage("GetcRLCTrim", LOGLEVEL_ERROR, "GetcRLCTrim failed to allocate memory from %s", strFile);
      return QPX_STATUS_SUCCESS;
    }
    const int nStatus = VUReadNORFlashBlock(pDrive, kNorQvfwBlock, pBlock.get());
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage("GetcRLCTrim", LOGLEVEL_ERROR, "GetcRLCTrim failed, Error - %d", nStatus);
      return static_cast<QPX_STATUS>(nStatus);
    }
    return AppendChunk(fp, strOutputDir, strFile, pBlock.get(), kNorBlockBytes);
  }
  unsigned char aChunk[kChunkBytes];
  for (int nLun = 0; nLun < nLuns; ++nLun) {
    // Cleared for each LUN so that bytes of the previous LUN cannot show up in this one's chunk,
    // or hide that it is empty. With 8 LUNs the file gains 8 * 2,048 = 16,384 bytes.
    memset(aChunk, 0, sizeof(aChunk));
    const int nStatus = VUGetcRLCTrim(pDrive, aChunk, kChunkBytes, usType, nLun);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage("GetcRLCTrim", LOGLEVEL_ERROR, "GetcRLCTrim failed, Error - %d", nStatus);
      return static_cast<QPX_STATUS>(nStatus);
    }
    const QPX_STATUS eStatus = AppendChunk(fp, strOutputDir, strFile, aChunk, kChunkBytes);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  return QPX_STATUS_SUCCESS;
}

// ---- The vendor-unique dump set --------------------------------------------

const char* kDumpSet = "GetVUCommandsDataClientDrive";

// A dump step of the set whose read takes a buffer and its size.
QPX_STATUS DumpStep(PDRIVE_INFO pDrive, int (*pfnRead)(PDRIVE_INFO, unsigned char*, int), int nBytes,
                    const char* strOutputDir, const char* strFile, const char* strRead, const char* strDump) {
  // Reads and dumps the same number of bytes. The lambda captures by reference, which holds
  // because ReadAndDumpVU calls it before returning and does not keep it.
  return ReadAndDumpVU(
      pDrive, [&](unsigned char* p) { return pfnRead(pDrive, p, nBytes); }, nBytes, nBytes, strOutputDir, strFile,
      kDumpSet, strRead, strDump);
}

// A bad-block table (2,048 bytes) dumped as its first nDumpBytes, or at the
// start of a zeroed buffer of nDumpBytes when that is larger.
QPX_STATUS DumpBBTable(PDRIVE_INFO pDrive, uint16_t usType, int nDumpBytes, const char* strOutputDir,
                       const char* strFile, const char* strRead, const char* strDump) {
  // VUGetBBTable is given no buffer size, so the buffer must hold a full table even when just 512
  // bytes of it are dumped.
  const int nBytes = nDumpBytes > kBBTableBytes ? nDumpBytes : kBBTableBytes;
  return ReadAndDumpVU(
      pDrive, [&](unsigned char* p) { return VUGetBBTable(pDrive, usType, p); }, nBytes, nDumpBytes, strOutputDir,
      strFile, kDumpSet, strRead, strDump);
}

// RK592-RK594 and JV624: their diagnostics without an unlock; the status of
// the last unified-log page.
QPX_STATUS DumpRK59xSet(PDRIVE_INFO pDrive, const char* strOutputDir) {
  // JV624 shares the first four files with the RK models, partly with larger sizes. After that the
  // paths split: the others read VKL information and two unified-log pages, JV624 reads VRLC data
  // and four smaller pages.
  const bool bJV624 = pDrive->eModel == JV624;
  // The results of these steps are dropped on purpose of the flow: ReadAndDumpVU has already
  // logged a failure, and the following reads do not depend on it.
  DumpStep(pDrive, VUGetBackGroundScanParameter, 1024, strOutputDir, "background_scan_param_log.bin",
           "VUGetBackGroundScanParameter", "Dump VUGetBackGroundScanParameter");
  DumpStep(pDrive, VUGetBFEAParameter, 81920, strOutputDir, "BFEA_param_log.bin", "VUGetBFEAParameter",
           "Dump VUGetBFEAParameter");
  DumpStep(pDrive, VUGetErrorRecoveryStatistics, bJV624 ? 8192 : 2048, strOutputDir, "error_recovery_statistics.bin",
           "VUGetErrorRecoveryStatistics", "Dump VUGetErrorRecoveryStatistics");
  DumpStep(pDrive, VUGetBackGroundBECHistogram, bJV624 ? 16384 : 1024, strOutputDir, "background_histogram_bec.bin",
           "VUGetBackGroundBECHistogram", "Dump VUGetBackGroundBECHistogram");
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (!bJV624) {
    DumpStep(pDrive, VUGetVKLInfoData, 1024, strOutputDir, "VKLInformation.bin", "VUGetdVKLInfoData",
             "Dump VUGetdVKLInfoData");
    for (unsigned char ucPage = 0; ucPage < 2; ++ucPage)
      eStatus = ReadAndDumpVU(
          pDrive, [&](unsigned char* p) { return VUGetUnifiedLog(pDrive, p, 81920, ucPage); }, 81920, 81920,
          strOutputDir, "unified_log.bin", kDumpSet, "VUGetUnifiedLog", "Dump VUGetUnifiedLog");
    return eStatus;
  }
  // VRLC reads by marketed capacity: the last index of i, j and k.
  static const struct {
    int nGB, nLastI, nLastJ, nLastK;
  } kVrlcBounds[] = {{250, 3, 0, 0}, {500, 3, 1, 0}, {1000, 3, 3, 0}, {2000, 3, 3, 1}, {4000, 3, 3, 3}};
  // The fraction is cut off and the result must equal a table capacity exactly. A 960 GB drive
  // matches no row, so the last indexes stay 0 and a single read with i, j and k at 0 is made.
  const int nGB = static_cast<int>(GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive)));
  int nLastI = 0, nLastJ = 0, nLastK = 0;
  for (const auto& b : kVrlcBounds)
    if (b.nGB == nGB) nLastI = b.nLastI, nLastJ = b.nLastJ, nLastK = b.nLastK;
  // The bounds are inclusive. A 1000 GB drive makes 4 * 4 * 1 = 16 reads and a 4000 GB drive 4 * 4
  // * 4 = 64, with k changing fastest.
  for (int i = 0; i <= nLastI; ++i)
    for (int j = 0; j <= nLastJ; ++j)
      for (int k = 0; k <= nLastK; ++k)
        ReadAndDumpVU(
            pDrive,
            [&](unsigned char* p) {
              // i goes into the bits above the low four and j into the low four, so i = 3 and j =
              // 2 are sent as 0x32; k travels as a separate argument. j has to stay below 16 to
              // keep out of the bits of i.
              return VUGetVRLCData(pDrive, p, kChunkBytes, static_cast<unsigned>(i << 4 | j), static_cast<unsigned>(k));
            },
            kChunkBytes, kChunkBytes, strOutputDir, "VKL_VRLC.bin", kDumpSet, "VUGetVRLCData", "Dump VUGetVRLCData");
  // Four pages of 40,960 bytes cover 163,840 bytes, the same total as the two pages of 81,920
  // bytes on the other models.
  for (unsigned char ucPage = 0; ucPage < 4; ++ucPage)
    eStatus = ReadAndDumpVU(
        pDrive, [&](unsigned char* p) { return VUGetUnifiedLogPorvell(pDrive, p, 40960, ucPage); }, 40960, 40960,
        strOutputDir, "unified_log.bin", kDumpSet, "VUGetUnifiedLog", "Dump VUGetUnifiedLog");
  return eStatus;
}

// Logs a failure and returns it, leaving the consequence to the caller: a failed first unlock ends
// the dump set, a failed second one just skips the second part and still leads to the lock.
QPX_STATUS UnlockAll(PDRIVE_INFO pDrive) {
  ATA_TASKFILE current, previous;
  const int nStatus = VUUnlockAll(pDrive, &current, &previous, SATA_VU_UNLOCK_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(kDumpSet, LOGLEVEL_ERROR, "%s: VUUnlock Failed with status %d\n", kDumpSet, nStatus);
  return static_cast<QPX_STATUS>(nStatus);
}

// The dumps read after the first unlock (steps up to the second unlock).
void DumpUnlockedFirstPart(PDRIVE_INFO pDrive, const char* strOutputDir) {
  // RK710 to JV880 get their bad-block and reserved data through VUGetBBTable with a type number;
  // the other models use a separate scan command for each kind. The file names are shared where
  // both paths produce the same item.
  const bool bBBTable = IsDriveModelIn(pDrive, {{RK710, JV880}});
  // The drive type is tested first, so the SATA-specific record is consulted only for a SATA
  // drive.
  const bool bBridge = pDrive->eDriveType == SATA && pDrive->SataDriveInfo.bUSBSATADevice;
  DumpStep(pDrive, VUReadProgramCounters, 512, strOutputDir, "program_counters.bin", "VUReadProgramCounters",
           "Dump VUReadProgramCounters");
  if (!IsDriveModelIn(pDrive, {{S6N31, S6N32}, {S6T50MAX, S6T50BOOT}}))
    DumpStep(pDrive, VUScanVirtualOTP, 512, strOutputDir, "virtual_otp_reserved.bin", "VUScanVirtualOTP",
             "Dump VUScanVirtualOTP");
  if (bBBTable) {
    DumpBBTable(pDrive, 5, 512, strOutputDir, "firmware_reserved.bin", "VUScanFWReserved", "Dump VUScanFWReserved");
    DumpBBTable(pDrive, 6, 512, strOutputDir, "retired_sb.bin", "VUGet retired SB", "Dump VU Get retired SB");
    DumpBBTable(pDrive, 7, 512, strOutputDir, "telemetry_bb.bin", "VUGet telemetry bb", "Dump VU Get telemetry bb");
    ReadAndDumpVU(
        pDrive, [&](unsigned char* p) { return VUGetAddressConfig(pDrive, p); }, kChunkBytes, kChunkBytes,
        strOutputDir, "address_config.bin", kDumpSet, "VUGetAddressConfig", "Dump VUGetAddressConfig");
  } else {
    DumpStep(pDrive, VUScanFWReserved, 512, strOutputDir, "firmware_reserved.bin", "VUScanFWReserved",
             "Dump VUScanFWReserved");
    // The fuse data of these model ranges is read as 2,048 bytes instead of 1,024. The size is
    // used for both the buffer and the dump.
    const bool bLargeFuse = IsDriveModelIn(pDrive, {{S6K20ECO, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, S6N32},
                                                    {S6T50MAX, S6T50BOOT}});
    DumpStep(pDrive, VUScanFuseId, bLargeFuse ? 2048 : 1024, strOutputDir, "gplog_fa20.bin", "VUScanFuseId",
             "Dump VUScanFuseId");
  }
  // Drives behind a USB-SATA bridge stop here, so none of the four bad-block files is produced for
  // them. The second part of the set still runs afterwards.
  if (bBridge) return;
  // A row describes one file for both access paths: pfnScan is called on models with scan
  // commands, and usBBType is the type passed to VUGetBBTable on the others.
  static const struct {
    int (*pfnScan)(PDRIVE_INFO, unsigned char*, int);
    uint16_t usBBType;
    const char* strFile;
    const char* strRead;
    const char* strDump;
  } kBadBlockSteps[] = {
      {VUScanOTPBadBlocks, 2, "otp_bb.bin", "VUScanOTPBadBlocks", "Dump VUScanOTPBadBlocks"},
      {VUScanGrownBadBlocks, 1, "grown_bb.bin", "VUScanGrownBadBlocks", "Dump VUScanGrownBadBlocks"},
      {VUScanBurnInBadBlocks, 4, "burn_in_bb.bin", "VUScanBurnInBadBlocks", "Dump VUScanBurnInBadBlocks"},
      {VUScanAllBadBlocksReserved, 0, "all_bb_and_reserved.bin", "VUScanAllBadBlocksReserved",
       "Dump VUScanAllBadBlocksReserved"},
  };
  for (const auto& step : kBadBlockSteps) {
    // The scan function serves as the row's identity, so G620M gets no grown_bb.bin while the
    // other three rows still run.
    if (step.pfnScan == VUScanGrownBadBlocks && pDrive->eModel == G620M) continue;
    if (!bBBTable) {
      DumpStep(pDrive, step.pfnScan, kBadBlockBytes, strOutputDir, step.strFile, step.strRead, step.strDump);
    } else {
      // Type 0 is cut to its first 512 bytes. The other types are padded to the size the scan
      // commands use: 2,048 table bytes followed by 129,024 zero bytes.
      const int nDump = step.usBBType == 0 ? 512 : kBadBlockBytes;
      DumpBBTable(pDrive, step.usBBType, nDump, strOutputDir, step.strFile, step.strRead, step.strDump);
    }
  }
}

// The dumps read after the second unlock.
void DumpUnlockedSecondPart(PDRIVE_INFO pDrive, const char* strOutputDir) {
  ReadAndDumpVU(
      pDrive,
      [&](unsigned char* p) {
        // The call needs two task files, but nothing reads them afterwards, so they live just
        // inside the callback and start zeroed.
        ATA_TASKFILE current = {}, previous = {};
        return VUGetManufactureData(pDrive, p, kManufactureRequestBytes, &current, &previous, kManufactureTimeoutS);
      },
      kManufactureBufferBytes, kManufactureBufferBytes, strOutputDir, "manufacture_data.bin", kDumpSet,
      "VUGetManufactureData data", "Dump VUGetManufactureData");
  if (!IsDriveModelIn(pDrive, {JV470, {S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, JV880}}))
    DumpStep(pDrive, VUGetFirmwareVersion, 2048, strOutputDir, "firmware_version.bin", "VUGetFirmwareVersion",
             "Dump VUGetFirmwareVersion");
  DumpStep(pDrive, VUGetONFIParameterData, 1024, strOutputDir, "onfi_parameter_data.bin", "VUGetONFIParameterData",
           "Dump VUGetONFIParameterData");
  // This item has its own writer, DumpGetDeviceCENumber, and an empty check before it, so it
  // cannot go through ReadAndDumpVU. When the empty check does not succeed, no file is written and
  // no warning is logged here.
  if (pDrive->eModel == G620M) {
    unsigned char aCE[512] = {};
    const int nStatus = VUGetDeviceCENumber(pDrive, aCE, sizeof(aCE));
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(kDumpSet, LOGLEVEL_WARNING, "VUGetDeviceCENumber failed for drive : %s", pDrive->strDriveId);
    } else if (CheckEmptyDebugLogs(strOutputDir, aCE, sizeof(aCE), "device_ce_number.bin") == QPX_STATUS_SUCCESS &&
               DumpGetDeviceCENumber(pDrive, aCE, sizeof(aCE),
                                     FileIn(strOutputDir, "device_ce_number.bin").c_str()) != QPX_STATUS_SUCCESS) {
      LogMessage(kDumpSet, LOGLEVEL_WARNING, "Dump GetDeviceCENumber Data failed for drive : %s", pDrive->strDriveId);
    }
  }
  // The model test stands first so that cRLC data is requested only from the three ranges
  // CrlcLunCount has counts for. A failure is logged and goes no further.
  if (IsDriveModelIn(pDrive, {{S6N30ECO, S6N30MAX}, {S6N31, S6N32}, {S6T50MAX, S6T50BOOT}}) &&
      GetcRLCTrim(pDrive, strOutputDir) != QPX_STATUS_SUCCESS)
    LogMessage(kDumpSet, LOGLEVEL_WARNING, "GetcRLCTrim failed for Drive : %s", pDrive->strDriveId);
}

}  // namespace

// Runs the callback once on a zeroed buffer of nBytes and dumps the first nDumpBytes of it. The
// callback must not write more than nBytes, and nDumpBytes must not exceed nBytes, as neither is
// checked here. A failed read writes no file. The returned status is that of the read if it
// failed, else that of the dump.
QPX_STATUS ReadAndDumpVU(PDRIVE_INFO pDrive, const std::function<int(unsigned char*)>& pfnRead, int nBytes,
                         int nDumpBytes, const char* strOutputDir, const char* strFile, const char* strCaller,
                         const char* strRead, const char* strDump) {
  std::vector<unsigned char> buffer(static_cast<size_t>(nBytes), 0);
  int nStatus = pfnRead(buffer.data());
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(strCaller, LOGLEVEL_WARNING, "%s failed for drive : %s", strRead, pDrive->strDriveId);
    return static_cast<QPX_STATUS>(nStatus);
  }
  nStatus = DumpVUCommandData(pDrive, buffer.data(), nDumpBytes, FileIn(strOutputDir, strFile).c_str());
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(strCaller, LOGLEVEL_WARNING, "%s failed for drive : %s", strDump, pDrive->strDriveId);
  return static_cast<QPX_STATUS>(nStatus);
}

// Writes one file per table row and carries on after a failed row. An unreadable block is logged
// at debug level and does not change the result; an allocation or write failure does, and the last
// one is returned. The caller's table may be modified.
QPX_STATUS ReadNORSectors(PDRIVE_INFO pDrive, NOR_TABLE_ENTRY* aNorSectors, int nNumEntries, const char* strOutputDir) {
  QPX_STATUS eResult = QPX_STATUS_SUCCESS;
  const bool bNorLayoutB = IsSataModelIn(pDrive, {{RK710, JV880}});
  for (int r = 0; r < nNumEntries; ++r) {
    NOR_TABLE_ENTRY& row = aNorSectors[r];
    // Block 0x09 must be stored once. On RK710 to JV880 it has its own file, so row 0x08 shrinks
    // from two blocks to one. On other models row 0x08 keeps both blocks and row 0x09 is skipped
    // below.
    if (row.ucStartSector == kNorManufactureRow && bNorLayoutB) row.nSectorCount = 1;
    if (row.ucStartSector == kNorNandParameterRow && !bNorLayoutB) continue;
    // A row with a count of 0 or less is a way to switch it off; it also keeps a zero or negative
    // size away from calloc.
    if (row.nSectorCount < 1) continue;
    const int nBytes = row.nSectorCount * kNorBlockBytes;
    BUFFER pBuffer(static_cast<unsigned char*>(calloc(row.nSectorCount, kNorBlockBytes)));
    if (!pBuffer) {
      eResult = QPX_STATUS_MALLOC_FAILED;
      continue;
    }
    bool bRead = true;
    // The first unreadable block ends the row, and the row is then dropped whole, so a file is not
    // written with a gap or a missing tail.
    for (int i = 0; bRead && i < row.nSectorCount; ++i) {
      const unsigned char ucBlock = static_cast<unsigned char>((row.ucStartSector + i) & 0xFF);
      // Blocks are placed back to back: block i of the row starts at i * kNorBlockBytes, which
      // keeps the file in NOR address order.
      const int nStatus = VUReadNORFlashBlock(pDrive, ucBlock, pBuffer.get() + i * kNorBlockBytes);
      if (nStatus != QPX_STATUS_SUCCESS) {
        LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to read %d bytes of NOR sector 0x%02X, status = %d\n", nBytes,
                   ucBlock, nStatus);
        bRead = false;
      }
    }
    if (!bRead) continue;
    const std::string path = FileIn(strOutputDir, row.strFileName);
    const QPX_STATUS eStatus = WriteBinaryFile(path.c_str(), pBuffer.get(), nBytes, true);
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to write %d bytes of NOR sector 0x%02X to %s, status = %d\n",
                 nBytes, row.ucStartSector, path.c_str(), eStatus);
      eResult = eStatus;
    }
  }
  return eResult;
}

QPX_STATUS ReadAllNORData(PDRIVE_INFO pDrive, const char* strOutputDir) {
  // A working copy, because ReadNORSectors may lower a row's count in place. The shared table is
  // const and has to keep its original counts for the next drive.
  NOR_TABLE_ENTRY aRows[sizeof(aCommonNorSectors) / sizeof(aCommonNorSectors[0])];
  memcpy(aRows, aCommonNorSectors, sizeof(aRows));
  const QPX_STATUS eStatus = ReadNORSectors(pDrive, aRows, static_cast<int>(sizeof(aRows) / sizeof(aRows[0])), strOutputDir);
  if (eStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_DEBUG, "ReadNORSectors failed with status %d\n", eStatus);
  return eStatus;
}

// Keeps the file only if all 236 chunks were read, were not empty and were written. Otherwise it
// is removed, so a file that remains after a successful return is not a partial table.
QPX_STATUS GetEnhanceBlockInfoTable(PDRIVE_INFO pDrive, const char* strOutputDir) {
  if (!pDrive || !strOutputDir) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid parameters %s", __func__);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const char* strFile = "enhanced_block_info_table.bin";
  const std::string path = FileIn(strOutputDir, strFile);
  FILE* fp = OpenOutputFile(path.c_str(), true);
  if (!fp) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open file %s", path.c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  QPX_STATUS eResult = QPX_STATUS_SUCCESS;
  unsigned char aChunk[kChunkBytes];
  for (int nIndex = 0; nIndex < kEnhancedBlockChunks; ++nIndex) {
    memset(aChunk, 0, sizeof(aChunk));
    QPX_STATUS eStop = static_cast<QPX_STATUS>(VUGetEnhanceBlockInfoTable(pDrive, aChunk, nIndex));
    if (eStop != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_WARNING, "VUGetEnhanceBlockInfoTable failed for drive : %s", pDrive->strDriveId);
    } else {
      // Reuses eStop, so a failed read and an empty chunk leave through the same exit below.
      eStop = CheckEmptyDebugLogs(strOutputDir, aChunk, kChunkBytes, strFile);
    }
    if (eStop != QPX_STATUS_SUCCESS) {
      // Closed before the removal, since some platforms refuse to delete a file that is still
      // open.
      fclose(fp);
      remove(path.c_str());
      return eStop;
    }
    if (fwrite(aChunk, 1, kChunkBytes, fp) != static_cast<size_t>(kChunkBytes)) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to write into file %s", path.c_str());
      // The loop goes on after a failed write, but the result is now fixed as a failure and the
      // file is removed after the last chunk.
      eResult = QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
  }
  // Closing writes out buffered data, so a full disk may show up only here; the file is then
  // removed like after a failed write.
  if (fclose(fp) != 0) eResult = QPX_STATUS_INSUFFICIENT_RESOURCES;
  if (eResult != QPX_STATUS_SUCCESS) remove(path.c_str());
  return eResult;
}

// Works out the LUN count once and uses it for the three files, which are made in table order. The
// first failure returns, so later files are not created. Unlike the enhanced block table, a file
// that was begun stays on disk.
QPX_STATUS GetcRLCTrim(PDRIVE_INFO pDrive, const char* strOutputDir) {
  int nLuns = 0;
  if (!CrlcLunCount(pDrive, &nLuns)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  static const struct {
    const char* strFile;
    uint16_t usType;
  } kFiles[] = {{"cRLC_nand_info.bin", 1}, {"cRLC_nor_info.bin", 2}, {"cRLC_qvfw_info.bin", 3}};
  for (const auto& f : kFiles) {
    const std::string path = FileIn(strOutputDir, f.strFile);
    // Opened before the first read, so the file exists even when the LUN count is 0 and no table
    // follows.
    FILE* fp = OpenOutputFile(path.c_str(), true);
    if (!fp) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create file %s", path.c_str());
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    QPX_STATUS eStatus = DumpCrlcTable(pDrive, fp, strOutputDir, f.strFile, f.usType, nLuns);
    // fclose comes first in the condition so that it runs on success and failure alike. Its error
    // is reported only if the dump had none, so the earlier cause is kept.
    if (fclose(fp) != 0 && eStatus == QPX_STATUS_SUCCESS) eStatus = QPX_STATUS_INSUFFICIENT_RESOURCES;
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  return QPX_STATUS_SUCCESS;
}

// The return value covers the checks, the unlocks and the lock, or the last unified-log page on
// the RK592 to JV624 path. Failures of single dumps in the unlocked parts appear in the log but
// not in the status.
QPX_STATUS GetVUCommandsDataClientDrive(PDRIVE_INFO pDrive, const char* strOutputDir) {
  if (!pDrive || !strOutputDir) {
    LogMessage(kDumpSet, LOGLEVEL_ERROR, "Invalid parameters %s", kDumpSet);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (IsSataModelIn(pDrive, {RK130, RK280, RK350, JV620, RK591, JV621, DASK1})) return QPX_STATUS_SUCCESS;
  // RK590 may be a provisional value. Once the actual model is known, the drive goes on only if it
  // lies in RK592 to JV624; the lookup therefore has to come before the test that selects
  // DumpRK59xSet.
  if (IsSataModelIn(pDrive, {RK590})) {
    const QPX_STATUS eStatus = GetActualSMIDriveModel(pDrive);
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage(kDumpSet, LOGLEVEL_ERROR, "Failed to GetActualSMIDriveModel, status = %d\n", eStatus);
      return eStatus;
    }
    if (!IsDriveModelIn(pDrive, {{RK592, JV624}})) return QPX_STATUS_SUCCESS;
  }
  if (IsSataModelIn(pDrive, {{RK592, JV624}})) return DumpRK59xSet(pDrive, strOutputDir);
  QPX_STATUS eStatus = UnlockAll(pDrive);
  // Nothing was opened, so no lock is sent. From here on, both outcomes of the second unlock lead
  // to VULockCommand.
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  DumpUnlockedFirstPart(pDrive, strOutputDir);
  // A failed second unlock still locks what the first one opened.
  eStatus = UnlockAll(pDrive);
  if (eStatus == QPX_STATUS_SUCCESS) DumpUnlockedSecondPart(pDrive, strOutputDir);
  const int nLock = VULockCommand(pDrive);
  if (nLock != QPX_STATUS_SUCCESS) LogMessage(kDumpSet, LOGLEVEL_ERROR, "%s: VULock Failed\n", kDumpSet);
  // A failed second unlock is reported ahead of a failed lock, since it explains why the second
  // part is missing; the lock failure is still in the log.
  return eStatus != QPX_STATUS_SUCCESS ? eStatus : static_cast<QPX_STATUS>(nLock);
}
