// The SATA steps of a debug-data collection: identify data, the SMART logs
// and data (SMART switched on for them when it was off), the vendor part,
// the general-purpose logs and the extra logs of the RK592.
#include "debugdata/sata_standard_logs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_logs.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/sata_debug_data.h"
#include "debugdata/sata_debug_helpers.h"
#include "drive/drive_enumeration.h"
#include "drive/model_detection_sata_sas.h"
#include "platform/platform.h"
#include "transport/ata_passthrough.h"

namespace {

// Pause in milliseconds after a failed SMART log read. DumpSmartLogs sleeps this long and then
// returns the error; it does not read the log again.
constexpr unsigned kSmartLogRetryWaitMs = 3000;
constexpr unsigned char kLogNcqCommandError = 0x10;
constexpr unsigned char kLogIdentifyDeviceData = 0x30;
// Both the page count of the single read and the length of the file-name table in
// GetIdentifyDeviceDataLogPages, so a change here needs a matching change in that table.
constexpr unsigned short kIdentifyDataLogPages = 9;
constexpr unsigned char kLogHostSpecificFirst = 0x80;
// Inclusive bound: 0x80 to 0x9E makes 31 logs, with kHostSpecificLogPages sectors requested for
// each.
constexpr unsigned char kLogHostSpecificLast = 0x9E;
constexpr unsigned short kHostSpecificLogPages = 16;

// Owns memory that comes from malloc or calloc, which is why it carries its own deleter instead of
// the default delete.
typedef std::unique_ptr<unsigned char, FreeDeleter> BUFFER;

// Sends no command to the drive: the bytes are the identify data already held in pDrive. A failure
// logs the file error and then a warning for the whole step, and the caller is not told.
void WriteIdentifyDataFile(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  const std::string path = FileIn(strCtrlDir, "identify_data.bin");
  FILE* fp = OpenOutputFile(path.c_str(), false);
  bool bWritten = false;
  if (!fp) {
    LogMessage("GetIdentifyDeviceDataFile", LOGLEVEL_ERROR, "Unable to create file %s", path.c_str());
  } else {
    bWritten = fwrite(pDrive->SataDriveInfo.usIdentifyData, 1, ATA_IDENTIFY_DATA_SIZE, fp) == ATA_IDENTIFY_DATA_SIZE;
    // fclose stands on the left so that the file is closed even after a short write. Its result
    // counts too, because buffered bytes may reach the disk only at this point.
    bWritten = fclose(fp) == 0 && bWritten;
    if (!bWritten) LogMessage("GetIdentifyDeviceDataFile", LOGLEVEL_ERROR, "Unable to write into file %s", path.c_str());
  }
  if (!bWritten) LogMessage("GetDebugData", LOGLEVEL_WARNING, "Identify Device failed for : %s", pDrive->strDriveId);
}

// Logs left out of the dump even when the directory gives them a page count. Log 0x01 is left out
// for RK130 alone, so eModel must hold the real model before this is asked.
bool SkipsSmartLog(const DRIVE_INFO* pDrive, unsigned nLog) {
  if (nLog == 0x02 || nLog == 0x03 || nLog == 0xA5 || nLog == 0xA6 || nLog == 0xE0) return true;
  return nLog == 0x01 && pDrive->eModel == RK130;
}

// Every log the SMART log directory lists, appended to smart_log_<X>.bin;
// an empty log is noted in the empty-log list and the next one follows.
QPX_STATUS DumpSmartLogs(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  unsigned char aDirectory[ATA_SECTOR_SIZE];
  QPX_STATUS eStatus = ReadLogDirectory(pDrive, aDirectory, "GetSMARTLogs", "SMART",
                                        [&](unsigned char* p) { return GetSMARTLogPage(pDrive, 0, 1, p); });
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = WriteBinaryFile(FileIn(strCtrlDir, "smart_log_0.bin").c_str(), aDirectory, ATA_SECTOR_SIZE, true);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage("GetSMARTLogs", LOGLEVEL_ERROR, "Failed to write SMART log directory!\n");
    return eStatus;
  }
  // Starts at 1 because address 0 is the directory itself, already written as smart_log_0.bin. The
  // last address, 0xFF, uses bytes 510 and 511, the end of the 512-byte sector.
  for (unsigned nLog = 1; nLog <= 0xFF; ++nLog) {
    // The directory holds one little-endian 16-bit page count per log address. For log 6 the count
    // sits in bytes 12 and 13, so 05 00 there means 5 pages, or 2,560 bytes. A count of 0 means
    // the log is absent.
    const unsigned nPages = aDirectory[2 * nLog] | aDirectory[2 * nLog + 1] << 8;
    if (nPages == 0 || SkipsSmartLog(pDrive, nLog)) continue;
    const int nBytes = static_cast<int>(nPages * ATA_SECTOR_SIZE);
    BUFFER pBuffer(static_cast<unsigned char*>(malloc(nBytes)));
    if (!pBuffer) {
      LogMessage("GetAndDumpLog", LOGLEVEL_ERROR, "malloc failed for pBuffer in GetGPLogs");
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    eStatus = static_cast<QPX_STATUS>(
        GetSMARTLogPage(pDrive, static_cast<unsigned char>(nLog), static_cast<unsigned char>(nPages), pBuffer.get()));
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage("GetSMARTLogs", LOGLEVEL_ERROR, "Failed to read %d bytes of log page %d from drive %s\n", nBytes,
                 static_cast<int>(nLog), pDrive->strDriveId);
      PlatformSleepMs(kSmartLogRetryWaitMs);
      // One failed read ends the whole dump. Files of lower log addresses stay in the directory
      // and higher addresses are not tried.
      return eStatus;
    }
    char strFile[32];
    // The address is upper-case hex without padding: log 6 gives smart_log_6.bin and log 0xA0
    // gives smart_log_A0.bin.
    snprintf(strFile, sizeof(strFile), "smart_log_%X.bin", nLog);
    const QPX_STATUS eEmpty = CheckEmptyDebugLogs(strCtrlDir, pBuffer.get(), static_cast<unsigned>(nBytes), strFile);
    if (eEmpty == QPX_STATUS_INVALID_PARAMETER) continue;  // noted in the empty-log list
    if (eEmpty != QPX_STATUS_SUCCESS) return eEmpty;
    eStatus = WriteBinaryFile(FileIn(strCtrlDir, strFile).c_str(), pBuffer.get(), nBytes, true);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  return QPX_STATUS_SUCCESS;
}

// Wraps DumpSmartLogs with the checks and the SMART switching it depends on. A failure before the
// dump returns at once; after the dump, SMART is switched back whatever the dump returned.
QPX_STATUS GetSMARTLogs(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  QPX_STATUS eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // These model values may stand for another model, so the actual one is looked up first.
  // SkipsSmartLog decides by eModel and would otherwise work from the provisional value.
  if (IsDriveModelIn(pDrive, {RK130, RK280, RK350, JV620, RK590, RK591, {JV621, DASK1}})) {
    eStatus = GetActualSMIDriveModel(pDrive);
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage("GetSMARTLogs", LOGLEVEL_ERROR, "Failed to GetActualSMIDriveModel, status = %d\n", eStatus);
      return eStatus;
    }
  }
  // Taken before ManageSmartValue runs, so the decision to switch SMART off again rests on the
  // state found at entry.
  const bool bEnabledHere = !pDrive->SataDriveInfo.bSMARTEnabled;
  if (bEnabledHere && ManageSmartValue(pDrive, true) != QPX_STATUS_SUCCESS) {
    LogMessage("GetSMARTLogs", LOGLEVEL_ERROR, "Failed to enable SMART on drive %s\n", pDrive->strDriveId);
    return QPX_STATUS_SMART_DISABLE;
  }
  eStatus = DumpSmartLogs(pDrive, strCtrlDir);
  if (bEnabledHere) {
    const int nStatus = ManageSmartValue(pDrive, false);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage("GetSMARTLogs", LOGLEVEL_ERROR, "Failed to disable SMART on drive %s\n", pDrive->strDriveId);
      // An error from the dump takes precedence; the disable status is returned only when the dump
      // itself succeeded.
      if (eStatus == QPX_STATUS_SUCCESS) eStatus = static_cast<QPX_STATUS>(nStatus);
    }
  }
  return eStatus;
}

// SMART READ DATA, kept in smart_data.bin when its checksum holds and it is
// not empty.
void GetAndDumpSMARTData(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof(tf));
  tf.input.ucFeatures = ATA_SMART_READ_DATA;
  tf.input.ucSectorCount = 1;
  // SMART commands carry a fixed signature in the LBA mid and high registers, and a drive aborts
  // the command without it. The features register selects the READ DATA subcommand.
  tf.input.ucCylinderLow = ATA_SMART_LBA_MID;
  tf.input.ucCylinderHigh = ATA_SMART_LBA_HIGH;
  tf.input.ucDevice_Head = ATA_SMART_DEVICE;
  tf.input.ucCommand = ATA_SMART;
  unsigned char aData[ATA_SECTOR_SIZE] = {};
  int nLength = ATA_SECTOR_SIZE;
  int nStatus = SendATACommand(pDrive, nullptr, ATA_DATA_IN, &tf, nullptr, aData, &nLength, ATA_SMART_TIMEOUT_S);
  // An ATA error is translated through the error register into a more specific status. Other
  // transport failures keep the status they came with, and the checksum is looked at only after a
  // good read.
  if (nStatus == QPX_STATUS_ATA_ERROR) nStatus = CheckATAReturnStatus(tf.output.ucError);
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = ValidateChecksum(aData, ATA_SECTOR_SIZE);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage("GetAndDumpSMARTData", LOGLEVEL_ERROR, "SMART Read Attributes failed, Error - %d", nStatus);
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting SMART Attributes failed for Drive : %s", pDrive->strDriveId);
    return;
  }
  // Empty data and a failure of the check itself both end here without a further message, and no
  // smart_data.bin is written.
  if (CheckEmptyDebugLogs(strCtrlDir, aData, ATA_SECTOR_SIZE, "smart_data.bin") != QPX_STATUS_SUCCESS) return;
  WriteBinaryFile(FileIn(strCtrlDir, "smart_data.bin").c_str(), aData, ATA_SECTOR_SIZE, false);
}

// One general-purpose log read whole into a new buffer; null (logged under
// strName) when the allocation or the read fails.
BUFFER ReadWholeLog(PDRIVE_INFO pDrive, unsigned char ucLog, unsigned short usPages, const char* strName) {
  BUFFER pBuffer(static_cast<unsigned char*>(calloc(usPages, ATA_SECTOR_SIZE)));
  if (!pBuffer) {
    LogMessage(strName, LOGLEVEL_ERROR, "Failed to allocate %d bytes for log 0x%x", usPages * ATA_SECTOR_SIZE, ucLog);
    return pBuffer;
  }
  const int nStatus = ReadLogPageEx(pDrive, ucLog, usPages, reinterpret_cast<unsigned short*>(pBuffer.get()), 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(strName, LOGLEVEL_ERROR, "Failed to read log 0x%x on drive %s, Error - %d", ucLog, pDrive->strDriveId,
               nStatus);
    // Dropping the buffer lets callers test one thing: a non-null result means the read succeeded.
    pBuffer.reset();
  }
  return pBuffer;
}

// Turns the write status into a bool for the RK592 steps. Data is added to an existing file, so a
// second run into the same directory makes these files longer.
bool AppendFile(const char* strCtrlDir, const char* strFile, const unsigned char* pData, int nBytes) {
  return WriteBinaryFile(FileIn(strCtrlDir, strFile).c_str(), pData, nBytes, true) == QPX_STATUS_SUCCESS;
}

bool GetNCQCommandError(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  BUFFER pLog = ReadWholeLog(pDrive, kLogNcqCommandError, 1, "GetNCQCommandError");
  return pLog && AppendFile(strCtrlDir, "ncq_cmd_error_log.bin", pLog.get(), ATA_SECTOR_SIZE);
}

// Pages 0-6 and 8 of the IDENTIFY DEVICE data log, one file each.
bool GetIdentifyDeviceDataLogPages(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  // The array index is the page number. Page 7 has no name: it is read with the others in one
  // transfer, but the loop passes over it.
  static const char* const kPageFiles[kIdentifyDataLogPages] = {
      "idd_list_of_supported_pages.bin", "idd_copy_of_identify_device_data.bin", "idd_capacity.bin",
      "idd_supported_capabilities.bin",  "idd_current_settings.bin",             "idd_ata_strings.bin",
      "idd_security.bin",                nullptr,                                "idd_serial_ata.bin"};
  BUFFER pLog = ReadWholeLog(pDrive, kLogIdentifyDeviceData, kIdentifyDataLogPages, "GetIdentifyDeviceDataLogPages");
  if (!pLog) return false;
  bool bAll = true;
  // AppendFile stands left of &&, so a failed page does not keep later pages from being written;
  // it just turns the result false. Page 8 starts at byte 8 * 512 = 4,096 of the buffer.
  for (unsigned p = 0; p < kIdentifyDataLogPages; ++p)
    if (kPageFiles[p]) bAll = AppendFile(strCtrlDir, kPageFiles[p], pLog.get() + p * ATA_SECTOR_SIZE, ATA_SECTOR_SIZE) && bAll;
  return bAll;
}

// Host-specific logs 80h-9Eh, up to the first failed read or write.
bool GetHostSpecificLogs(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  for (unsigned nLog = kLogHostSpecificFirst; nLog <= kLogHostSpecificLast; ++nLog) {
    BUFFER pLog = ReadWholeLog(pDrive, static_cast<unsigned char>(nLog), kHostSpecificLogPages, "GetHostSpecificLogs");
    if (!pLog) {
      LogMessage("GetHostSpecificLogs", LOGLEVEL_ERROR, "Failed to get host specific log page 0x%x on drive %s\n", nLog,
                 pDrive->strDriveId);
      return false;
    }
    char strFile[32];
    // Lower-case hex here, unlike the SMART log names: log 0x9E gives host_log_page_9e.bin.
    snprintf(strFile, sizeof(strFile), "host_log_page_%02x.bin", nLog);
    if (!AppendFile(strCtrlDir, strFile, pLog.get(), kHostSpecificLogPages * ATA_SECTOR_SIZE)) return false;
  }
  return true;
}

void GetRK592ExtraLogs(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  // Steps run in table order and independently, so a failed one costs a warning and the next still
  // runs. The warning text is used as a format string with the drive id as its sole argument, so
  // it must hold exactly one %s.
  const struct {
    bool (*pfnGet)(PDRIVE_INFO, const char*);
    const char* strWarning;
  } kSteps[] = {
      {GetNCQCommandError, "Getting NCQ Command Error failed for Drive : %s"},
      {GetIdentifyDeviceDataLogPages, "Getting IdentifyDeviceDataLogPage failed for Drive : %s"},
      {GetHostSpecificLogs, "Getting Host specific logs failed for Drive : %s"},
  };
  for (const auto& step : kSteps)
    if (!step.pfnGet(pDrive, strCtrlDir)) LogMessage("GetDebugData", LOGLEVEL_WARNING, step.strWarning, pDrive->strDriveId);
}

}  // namespace

void CollectSATAStandardLogs(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir) {
  WriteIdentifyDataFile(pDrive, strCtrlDir);
  bool bSmartReadable = true;
  const bool bEnabledHere = !pDrive->SataDriveInfo.bSMARTEnabled;
  // When SMART cannot be switched on, both SMART reads are skipped, while the vendor part and the
  // general-purpose logs still follow.
  if (bEnabledHere && ManageSmartValue(pDrive, true) != QPX_STATUS_SUCCESS) {
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "%s: Failed to enable SMART, skipping smart data\n", "GetDebugData");
    bSmartReadable = false;
  }
  if (bSmartReadable) {
    if (GetSMARTLogs(pDrive, strCtrlDir) != QPX_STATUS_SUCCESS)
      LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting SMART Logs failed for Drive : %s", pDrive->strDriveId);
    GetAndDumpSMARTData(pDrive, strCtrlDir);
    // Comes after both SMART steps, since a drive rejects SMART READ DATA while SMART is disabled.
    if (bEnabledHere && ManageSmartValue(pDrive, false) != QPX_STATUS_SUCCESS)
      LogMessage("GetDebugData", LOGLEVEL_ERROR, "Failed to disable SMART on drive %s\n", pDrive->strDriveId);
  }
  if (GetDebugDataClientDrive(pDrive, strMainDir, strCtrlDir) != QPX_STATUS_SUCCESS)
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting Debug data for client drive failed for Drive : %s",
               pDrive->strDriveId);
  if (GetGPLogs(pDrive, strCtrlDir) != QPX_STATUS_SUCCESS)
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting GPL Logs for client drive failed for Drive : %s",
               pDrive->strDriveId);
  // Tested last because the steps above may have replaced a provisional model with the actual one,
  // which can be RK592.
  if (pDrive->eModel == RK592) GetRK592ExtraLogs(pDrive, strCtrlDir);
}
