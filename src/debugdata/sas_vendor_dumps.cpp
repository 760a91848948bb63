/*
 * Copies two vendor logs of a SAS drive into files, 4,096 bytes per command. Both dumps begin by
 * building a path, which itself sends an INQUIRY for the serial number. The SMART dump has a fixed
 * size, so it is gathered in memory and written at the end. The UDS dump's length is not known
 * beforehand, so its chunks go straight into an open file. A failed command is therefore an error
 * for the first and the normal end for the second.
 */
#include "debugdata/sas_vendor_dumps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "cmdset/scsi_commands.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/sas_scsi_command.h"
#include "platform/platform.h"
#include "record/sas_debug_cdbs.h"
#include "record/scsi_layouts.h"

namespace {

constexpr int kSmartDumpTimeoutS = 20;
constexpr int kUdsDumpTimeoutS = 15;
constexpr size_t kSerialInName = 20;
constexpr unsigned kUdsTransferField = 0x800;
constexpr uint8_t kFixedSenseCurrent = 0x70;

struct FileCloser {
  // The result of fclose is lost here, so a writer must flush or close the file itself to notice a
  // late write error.
  void operator()(FILE* fp) const { fclose(fp); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

struct tm LocalTimeNow() {
  const time_t now = PlatformTimeNow();
  struct tm tmLocal;
  localtime_r(&now, &tmLocal);
  return tmLocal;
}

std::string DumpPath(PDRIVE_INFO pDrive, const char* strOutputDir, const char* strKind, const char* strExtension) {
  // The clock is read when the path is built, before the first dump command, so two dumps of one
  // run can carry different times.
  return std::string(strOutputDir) + "/" + SasDumpFileName(pDrive, strKind, strExtension, LocalTimeNow());
}

}  // namespace

std::string SasDumpFileName(PDRIVE_INFO pDrive, const char* strKind, const char* strExtension,
                            const struct tm& tmLocal) {
  INQ_SERIAL_NUM_VPD vpd = {};
  const int nStatus = GetInquiryData(pDrive, SCSI_VPD_UNIT_SERIAL_NUMBER, reinterpret_cast<unsigned char*>(&vpd),
                                     sizeof vpd);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to get Serial number VPD Page, Status = %d\n", nStatus);
    // A failed command may have left bytes in the field, which would otherwise follow a shorter
    // serial number from the drive record.
    memset(vpd.strSerialNumber, 0, sizeof vpd.strSerialNumber);
    memcpy(vpd.strSerialNumber, pDrive->strSerialNumber,
           strnlen(pDrive->strSerialNumber, sizeof vpd.strSerialNumber));
  }
  // A serial number that fills the field has no terminating zero, so the length is bounded rather
  // than searched for.
  const std::string strSerial(vpd.strSerialNumber, strnlen(vpd.strSerialNumber, kSerialInName));
  char strName[128];
  // The year in struct tm counts from 1900 and the month from 0: tm_year 100 and tm_mon 0 print as
  // 2000-01. The precision of 20 caps the serial again after SafeSerialName.
  snprintf(strName, sizeof strName, "%.20s_%s_%04d-%02d-%02d__%02d_%02d_%02d.%s",
           SafeSerialName(strSerial.c_str()).c_str(), strKind, tmLocal.tm_year + 1900, tmLocal.tm_mon + 1, tmLocal.tm_mday, tmLocal.tm_hour, tmLocal.tm_min,
           tmLocal.tm_sec, strExtension);
  return strName;
}

QPX_STATUS GetSM2LogData(PDRIVE_INFO pDrive, const char* strOutputDir) {
  if (!pDrive || !strOutputDir) return QPX_STATUS_INVALID_PARAMETER;
  const std::string strPath = DumpPath(pDrive, strOutputDir, "SMART", "SM2");
  // The dump takes 2,306,048 bytes, too much to place on the stack.
  std::unique_ptr<unsigned char, FreeDeleter> pBuffer(static_cast<unsigned char*>(calloc(1, SAS_SM2_DUMP_SIZE)));
  if (!pBuffer) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate buffer for SM2 Log!\n");
    return QPX_STATUS_MALLOC_FAILED;
  }
  // The whole dump is read before the file is made: a failed chunk leaves no file.
  for (unsigned uiOffset = 0; uiOffset < SAS_SM2_DUMP_SIZE; uiOffset += SAS_DUMP_CHUNK_SIZE) {
    SMART_DUMP_CDB cdb = {};
    cdb.ucOpCode = SAS_SMART_DUMP_OPCODE;
    // The 24-bit offset counts bytes, high byte first: the second chunk, at 4,096, is sent as 00
    // 10 00. The last one, 0x232000, still fits.
    ScsiPutBigEndian(cdb.ucOffset, 3, uiOffset);
    ScsiPutBigEndian(cdb.ucTransferLen, 3, SAS_DUMP_CHUNK_SIZE);
    unsigned char aucSense[SAS_DEBUG_SENSE_SIZE];
    const int nStatus = SendSasDebugCommand(pDrive, reinterpret_cast<unsigned char*>(&cdb), sizeof cdb,
                                            pBuffer.get() + uiOffset, SAS_DUMP_CHUNK_SIZE, kSmartDumpTimeoutS,
                                            aucSense);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "SM2 Log command failed at offset %d with transfer length of %d\n",
                 uiOffset, SAS_DUMP_CHUNK_SIZE);
      return static_cast<QPX_STATUS>(nStatus);
    }
  }
  UniqueFile fp(OpenOutputFile(strPath.c_str(), false));
  if (!fp) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to open SM2 log file %s\n", strPath.c_str());
    return QPX_STATUS_IO_ERROR;
  }
  // The flush brings out errors of buffered data while they can still be reported, since the
  // closer ignores them.
  if (fwrite(pBuffer.get(), 1, SAS_SM2_DUMP_SIZE, fp.get()) != SAS_SM2_DUMP_SIZE || fflush(fp.get()) != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to write data to SM2 log file %s\n", strPath.c_str());
    return QPX_STATUS_IO_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetUDSLogData(PDRIVE_INFO pDrive, const char* strOutputDir) {
  if (!pDrive || !strOutputDir) return QPX_STATUS_INVALID_PARAMETER;
  const std::string strPath = DumpPath(pDrive, strOutputDir, "UDS", "UDS");
  // The file exists before the first command, so a drive that refuses that command leaves an empty
  // file and the result is still 0.
  UniqueFile fp(OpenOutputFile(strPath.c_str(), false));
  if (!fp) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to open UDS log file %s\n", strPath.c_str());
    return QPX_STATUS_IO_ERROR;
  }
  unsigned char aucChunk[SAS_DUMP_CHUNK_SIZE];
  bool bWritten = true;
  // The drive ends the dump by failing a command or by answering with fixed
  // sense data; the 24-bit offset field bounds it otherwise.
  for (unsigned uiOffset = SAS_UDS_FIRST_OFFSET; bWritten; uiOffset += SAS_UDS_OFFSET_STEP) {
    // Offsets run 0xFE, 0x8FE, 0x10FE and so on up to 0xFFF8FE; the next, 0x10000FE, no longer
    // fits three bytes. This limits the dump to 8,192 chunks, or 32 MiB.
    if (uiOffset > SAS_UDS_LAST_OFFSET) {
      LogMessage(__func__, LOGLEVEL_WARNING, "UDS log offset %d passes 24 bits, dump stopped for drive : %s",
                 uiOffset, pDrive->strDriveId);
      break;
    }
    UDS_DUMP_CDB cdb = {};
    cdb.ucOpCode = SAS_UDS_DUMP_OPCODE;
    cdb.ucSubCode = SAS_UDS_DUMP_SUBCODE;
    ScsiPutBigEndian(cdb.ucOffset, 3, uiOffset);
    ScsiPutBigEndian(cdb.ucTransferLen, 3, kUdsTransferField);
    // Keeps bytes of the previous chunk out of the file if the drive returns less than a full one.
    memset(aucChunk, 0, sizeof aucChunk);
    unsigned char aucSense[SAS_DEBUG_SENSE_SIZE];
    const int nStatus = SendSasDebugCommand(pDrive, reinterpret_cast<unsigned char*>(&cdb), sizeof cdb, aucChunk,
                                            sizeof aucChunk, kUdsDumpTimeoutS, aucSense);
    // SendSasDebugCommand clears the sense buffer first, so 0x70 here belongs to this command even
    // when its status is success. The chunk just read is dropped.
    if (nStatus != QPX_STATUS_SUCCESS || aucSense[0] == kFixedSenseCurrent) {
      LogMessage(__func__, LOGLEVEL_DEBUG, "SM2 Log command failed at offset %d, assuming log is complete.\n",
                 uiOffset);
      break;
    }
    // A short write makes the loop condition false, so no further command is sent.
    bWritten = fwrite(aucChunk, 1, sizeof aucChunk, fp.get()) == sizeof aucChunk;
  }
  // A write the stream held back can still fail when the file is closed.
  if (fclose(fp.release()) != 0) bWritten = false;
  // Covers both a short fwrite and a failed close; the incomplete file stays in place.
  if (!bWritten) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to write data to UDS log file %s\n", strPath.c_str());
    return QPX_STATUS_IO_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}
