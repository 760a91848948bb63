// The NVMe steps of a debug-data package: start markers, the command status
// file, identify data, SMART, error log, features, telemetry, the persistent
// event log, the model-specific part and the extended SMART logs. No failure
// of one item stops the others; only a failed write of the last vendor logs
// ends the collection.
#include "debugdata/nvme_standard_logs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/byte_fields.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_log_page.h"
#include "cmdset/nvme_model_sets.h"
#include "config/qpx_config.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/nvme_debug_data.h"
#include "debugdata/nvme_smart_text.h"
#include "vu/nvme_partner_vendor.h"
#include "vu/nvme_vs_catalogue.h"
#include "vu/nvme_vs_operation.h"

namespace {

// Bytes read for the SMART log, the firmware slot log, the persistent event log header and each
// log taken by AppendVendorLog.
constexpr int kLogBlock = 512;
constexpr int kErrorEntrySize = 64;
constexpr uint8_t kLogErrorInfo = 0x01;
constexpr uint8_t kLogSmart = 0x02;
constexpr uint8_t kLogFirmwareSlot = 0x03;
constexpr uint8_t kLogExtendedSmartCA = 0xCA;
constexpr uint8_t kLogExtendedSmartD0 = 0xD0;
constexpr const char* kMarkerText = "Starting QPX Debug Data Collection";

// Gives the recorded identify data as raw bytes, so the offsets used below (261, 262 and 266) are
// byte offsets in the NVMe Identify Controller structure. The struct must keep that layout. The
// data comes from the drive record, not from a new command.
const unsigned char* IdentifyBytes(const DRIVE_INFO* pDrive) {
  return reinterpret_cast<const unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify);
}

// Calls fn with the identifier of each valid namespace of the record.
template <typename Fn>
void ForEachNamespace(const DRIVE_INFO* pDrive, Fn fn) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The reported count is also capped at the array size, so a larger count cannot lead past the
  // end of aNamespaces.
  for (int i = 0; i < nvme.ucNumNamespaces && i < MAX_NVME_NAMESPACES; ++i)
    if (nvme.aNamespaces[i].bisValid) fn(static_cast<uint32_t>(nvme.aNamespaces[i].ucNamespaceID));
}

// Runs before any log is read. The three model tests are independent of each other, so a drive
// that is in more than one group gets the markers of each. A marker that cannot be set is only a
// warning and the next one is tried.
void SetStartMarkers(PDRIVE_INFO pDrive) {
  static const QUVERA_NVME_VS_LOG kClientLogs[] = {NVME_VS_EVENT_LOG, NVME_VS_CRITICAL_LOG, NVME_VS_VKL_LOG};
  static const QUVERA_NVME_VS_LOG kTirnelLogs[] = {NVME_VS_TIRNEL_EVENT_LOG, NVME_VS_TIRNEL_CRITICAL_LOG,
                                                   NVME_VS_TIRNEL_VKL_LOG, NVME_VS_TIRNEL_UNEL_LOG};
  // The arrays arrive as plain pointers, so the counts 3 and 4 passed below must be kept equal to
  // their lengths.
  auto mark = [&](const QUVERA_NVME_VS_LOG* pLogs, size_t nCount) {
    for (size_t i = 0; i < nCount; ++i)
      if (SetEventLogMarkerNVME(pDrive, pLogs[i], kMarkerText) != QPX_STATUS_SUCCESS)
        LogMessage("GetDebugData", LOGLEVEL_WARNING, "SetEventLogMarkerNVME failed for : %s logpage %X",
                   pDrive->strDriveId, pLogs[i]);
  };
  if (IsNVMEClientSetModel(pDrive->eModel)) mark(kClientLogs, 3);
  if (IsNVMETirnelGroupModel(pDrive->eModel)) mark(kTirnelLogs, 4);
  if (IsNvmeModelIn(pDrive, {{P4J30ECO, P4J30PRO}, {P8S90PRO, P8S90MAX}, P8S90ECO})) VUSolvarinLogMarker(pDrive);
}

// Each step runs only if the one before it succeeded, and nStatus carries the first failure to the
// common end, where it becomes one row in the command status file. An answer that
// CheckEmptyDebugLogs turns down is treated like a failed command and is not written.
void GetControllerIdentifyFile(PDRIVE_INFO pDrive, const char* strCtrl) {
  unsigned char buffer[NVME_IDENTIFY_DATA_SIZE] = {};
  const char* kName = "nvme_controller_identify_data.bin";
  int nStatus = NVMEIdentifyController(pDrive, buffer);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage("GetNVMEControllerIdentifyDataFile", LOGLEVEL_ERROR, "Failed to get controller identify data from %s",
               pDrive->strDriveId);
  else if ((nStatus = CheckEmptyDebugLogs(strCtrl, buffer, sizeof(buffer), kName)) == QPX_STATUS_SUCCESS)
    nStatus = WriteBinaryFile(FileIn(strCtrl, kName).c_str(), buffer, sizeof(buffer), false);
  if (nStatus == QPX_STATUS_SUCCESS) return;
  LogMessage("GetDebugData", LOGLEVEL_ERROR, "Failed to get controller identify data from %s", pDrive->strDriveId);
  LogDbgDataCmdInfo(pDrive, strCtrl, "IDD_CONTROLLER", "Failed", nStatus);
}

void SmartWarning(const DRIVE_INFO* pDrive) {
  LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting SMART Attributes failed for Drive : %s", pDrive->strDriveId);
}

// Log 02h with the identify's temperature thresholds in its bytes 232-235,
// log 03h and the SMART text file.
void GetAndDumpSMARTDataNVME(PDRIVE_INFO pDrive, const char* strCtrl) {
  const char* func = "GetAndDumpSMARTDataNVME";
  unsigned char smart[kLogBlock] = {};
  // Without this log there is nothing to dump or render, so a failure ends the whole SMART step,
  // log 03h included.
  int nStatus = NVMEGetLogPage(pDrive, kLogSmart, smart, kLogBlock, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, "Failed to get SMART Log data for %s\n", pDrive->strDriveId);
    LogDbgDataCmdInfo(pDrive, strCtrl, "NVME_SMART_LOG", "Failed", nStatus);
    SmartWarning(pDrive);
    return;
  }
  // NVMe leaves these SMART bytes reserved, so nothing the drive reports is lost. The copy has to
  // come before the dump, because the text writers read the thresholds back from the file.
  memcpy(smart + 232, IdentifyBytes(pDrive) + 266, 4);  // WCTEMP and CCTEMP
  nStatus = DumpVUCommandData(pDrive, smart, kLogBlock, FileIn(strCtrl, "smart_data.bin").c_str());
  // An INVALID_PARAMETER status from the dump does not end the step: the firmware slot log and the
  // text file are still tried. Other failures stop here.
  if (nStatus != QPX_STATUS_SUCCESS && nStatus != QPX_STATUS_INVALID_PARAMETER) {
    SmartWarning(pDrive);
    return;
  }
  unsigned char slots[kLogBlock] = {};
  // A failure here also returns before the text file is made; smart_data.bin from the step above
  // stays.
  nStatus = NVMEGetLogPage(pDrive, kLogFirmwareSlot, slots, kLogBlock, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, "Failed to get Firmware Slot Info Log data for %s\n", pDrive->strDriveId);
    LogDbgDataCmdInfo(pDrive, strCtrl, "NVME_FW_SLOT_INFO_LOG", "Failed", nStatus);
    SmartWarning(pDrive);
    return;
  }
  DumpVUCommandData(pDrive, slots, kLogBlock, FileIn(strCtrl, "firmware_slot_info_log.bin").c_str());
  // These three models get the name and value form in LRIO/smartLog.txt, the others the table in
  // smartData.txt. Both writers read smart_data.bin again from strCtrl, so this must come after
  // the dump.
  const bool bSabv = pDrive->eModel == Y6 || pDrive->eModel == P1W50 || pDrive->eModel == P1W50BGA;
  nStatus = bSabv ? ParseNVMESmartBinToTxtSabv(strCtrl, pDrive->eModel, "smartLog.txt")
                  : ParseNVMESmartBinToTxt(strCtrl, pDrive->eModel, "smartData.txt");
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, "Parsing of SMART Attributes failed, Error - %d", nStatus);
    SmartWarning(pDrive);
  }
}

// Reads nEntries error log entries and appends them.
int AppendErrorEntries(PDRIVE_INFO pDrive, uint32_t nEntries, const std::string& strFile) {
  const char* func = "GetAndDumpErrorInfoLogNVME";
  // Callers pass 1 to 256 entries, because the limit is one identify byte plus one. The size is
  // therefore between 64 and 16384 bytes and fits an int.
  const int nBytes = static_cast<int>(nEntries) * kErrorEntrySize;
  unsigned char* pBuffer = static_cast<unsigned char*>(calloc(static_cast<size_t>(nBytes), 1));
  if (!pBuffer) {
    LogMessage(func, LOGLEVEL_ERROR, "Malloc Failed in getting Error Log Page Entries\n");
    return QPX_STATUS_MALLOC_FAILED;
  }
  // One command fetches all the entries. If it fails nothing is written, so the file does not get
  // a partly filled buffer.
  int nStatus = NVMEGetLogPage(pDrive, kLogErrorInfo, pBuffer, nBytes, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(func, LOGLEVEL_ERROR, "Failed to get %u error info log entries from %s\n", nEntries,
               pDrive->strDriveId);
  else
    nStatus = WriteBinaryFile(strFile.c_str(), pBuffer, nBytes, true);
  free(pBuffer);
  return nStatus;
}

// The drive keeps up to ELPE + 1 entries; the first entry's error count says
// how many are in use.
void GetAndDumpErrorInfoLogNVME(PDRIVE_INFO pDrive, const char* strCtrl) {
  const std::string file = FileIn(strCtrl, "error_information_log.bin");
  // The identify byte is zero-based: 63 means that the drive keeps 64 entries, or 4096 bytes.
  const uint32_t uiKept = static_cast<uint32_t>(IdentifyBytes(pDrive)[262]) + 1;
  int nStatus;
  // These models are not asked for a count first. All the entries they can keep are read, so the
  // file may include unused ones.
  if (IsNvmeModelIn(pDrive, {{P8P70ECO, P8P70PRO}, {P4J30ECO, P4J30PRO}, {P8S90PRO, P8S90MAX}, P8S90ECO})) {
    nStatus = AppendErrorEntries(pDrive, uiKept, file);
  } else {
    unsigned char first[kErrorEntrySize] = {};
    nStatus = NVMEGetLogPage(pDrive, kLogErrorInfo, first, kErrorEntrySize, 0, 0);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage("GetAndDumpErrorInfoLogNVME", LOGLEVEL_ERROR, "Failed to get first error info log entry from %s\n",
                 pDrive->strDriveId);
    } else {
      // In NVMe this is a running 64-bit count of errors, so it can be far above the number of
      // entries kept. With 64 kept, a count of 5 reads 5 entries and a count of 500 reads 64. The
      // minimum is taken in 64 bits before the cast, so a huge count is not cut down to a small
      // one. For 0 or 1 the entry already read is written without a second command.
      const uint64_t ullCount = LittleEndianField(first, 8);
      nStatus = ullCount <= 1 ? WriteBinaryFile(file.c_str(), first, kErrorEntrySize, true)
                              : AppendErrorEntries(pDrive, static_cast<uint32_t>(std::min<uint64_t>(ullCount, uiKept)),
                                                   file);
    }
  }
  if (nStatus == QPX_STATUS_SUCCESS) return;
  LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting error information log failed for Drive : %s",
             pDrive->strDriveId);
  // The warning goes to the program's log, this row to the command status file in the package.
  LogDbgDataCmdInfo(pDrive, strCtrl, "NVME_ERROR_LOG", "Failed", nStatus);
}

// One feature and the file that receives its value.
struct FEATURE_DUMP {
  uint32_t nFeatureId;
  const char* strBinaryDump;
};

// The order matters: the 03h row finds the namespace identifier that the later rows use, so it
// must stay ahead of them. Its name is also the only one used as a format, with %d replaced by the
// namespace.
const FEATURE_DUMP FeatureIDMap[] = {
    {0x01, "nvme_feature_setting_arbitration.bin"},
    {0x02, "nvme_feature_setting_pm.bin"},
    {0x03, "nvme_feature_setting_lba_range_namespace_%d.bin"},
    {0x04, "nvme_feature_setting_temp_threshold.bin"},
    {0x05, "nvme_feature_setting_error_recovery.bin"},
    {0x06, "nvme_feature_setting_volatile_write_cache.bin"},
    {0x07, "nvme_feature_setting_num_queues.bin"},
    {0x08, "nvme_feature_setting_interrupt_coalescing.bin"},
    {0x09, "nvme_feature_setting_interrupt_vec_config.bin"},
    {0x0A, "nvme_feature_setting_write_atomicity.bin"},
    {0x0B, "nvme_feature_setting_async_event_config.bin"},
    {0x80, "nvme_feature_setting_sw_progress_marker.bin"},
};

void DumpFailed(const DRIVE_INFO* pDrive, uint32_t uiFeature) {
  LogMessage("GetAndDumpFeatureSettingNVME", LOGLEVEL_WARNING, "Dump NVMEGetFeatures failed for FeatureID : %x for drive : %s",
             uiFeature, pDrive->strDriveId);
}

// Feature 03h of one namespace: completion dword 0, then the 4096 data bytes.
int DumpLbaRangeFeature(PDRIVE_INFO pDrive, const char* strCtrl, const char* strPattern, uint32_t uiNsid) {
  const char* func = "GetAndDumpFeatureSettingNVME";
  unsigned char data[NVME_FEATURE_DATA_SIZE] = {};
  uint32_t uiDword0 = 0;
  // This feature returns a data structure as well as dword 0, which is why a buffer is passed here
  // and null for the other features.
  int nStatus = NVMEGetFeatures(pDrive, NVME_FEATURE_LBA_RANGE_TYPE, &uiDword0, data, uiNsid, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_WARNING, "NVMEGetFeatures failed for FeatureID : %d, namespace Id : %d for drive : %s",
               NVME_FEATURE_LBA_RANGE_TYPE, uiNsid, pDrive->strDriveId);
    return nStatus;
  }
  char strName[128];
  // strPattern is a run-time format and must contain exactly one %d. Namespace 1 gives
  // nvme_feature_setting_lba_range_namespace_1.bin.
  snprintf(strName, sizeof(strName), strPattern, static_cast<int>(uiNsid));
  const std::string file = FileIn(strCtrl, strName);
  // Both dumps go to the same file and the dword must come first, since a reader of the file finds
  // the data behind it. A failed dword dump is logged, and the data is still tried.
  nStatus = DumpVUCommandData(pDrive, reinterpret_cast<unsigned char*>(&uiDword0), 4, file.c_str());
  if (nStatus != QPX_STATUS_SUCCESS) DumpFailed(pDrive, NVME_FEATURE_LBA_RANGE_TYPE);
  nStatus = DumpVUCommandData(pDrive, data, sizeof(data), file.c_str());
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(func, LOGLEVEL_WARNING,
               " NVMEGetFeatures failed to dump data structure entry for FeatureID : %x for drive : %s",
               NVME_FEATURE_LBA_RANGE_TYPE, pDrive->strDriveId);
  return nStatus;
}

void GetAndDumpFeatureSettingNVME(PDRIVE_INFO pDrive, const char* strCtrl) {
  const char* func = "GetAndDumpFeatureSettingNVME";
  // Highest valid namespace identifier, set while the 03h row is handled; 0 before that and when
  // no namespace is valid.
  uint32_t uiNsid = 0;
  int nStatus = QPX_STATUS_SUCCESS;
  for (const FEATURE_DUMP& f : FeatureIDMap) {
    if (f.nFeatureId == NVME_FEATURE_LBA_RANGE_TYPE) {
      ForEachNamespace(pDrive, [&](uint32_t uiId) {
        nStatus = DumpLbaRangeFeature(pDrive, strCtrl, f.strBinaryDump, uiId);
        // Updated even when the feature could not be read, because later features need only the
        // identifier.
        uiNsid = std::max(uiNsid, uiId);
      });
      continue;
    }
    // Features 01h and 02h are asked with namespace 0, those from 04h on with the highest
    // identifier: with namespaces 1 and 3 valid, that is 3. On P1W50 and P1W50BGA the features
    // from 05h up use namespace 1 instead, while 04h keeps the general rule.
    uint32_t uiFeatureNsid = f.nFeatureId < NVME_FEATURE_LBA_RANGE_TYPE ? 0 : uiNsid;
    if (f.nFeatureId >= 0x05 && (pDrive->eModel == P1W50 || pDrive->eModel == P1W50BGA)) uiFeatureNsid = 1;
    uint32_t uiDword0 = 0;
    // No data buffer: for these features the value is dword 0 alone, so each file receives four
    // bytes.
    nStatus = NVMEGetFeatures(pDrive, f.nFeatureId, &uiDword0, nullptr, uiFeatureNsid, 0);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(func, LOGLEVEL_WARNING, "NVMEGetFeatures failed for FeatureID : %d for drive : %s", f.nFeatureId,
                 pDrive->strDriveId);
      // A feature the drive refuses gets no file, and the remaining ones are still read.
      continue;
    }
    nStatus = DumpVUCommandData(pDrive, reinterpret_cast<unsigned char*>(&uiDword0), 4,
                                FileIn(strCtrl, f.strBinaryDump).c_str());
    if (nStatus != QPX_STATUS_SUCCESS) DumpFailed(pDrive, f.nFeatureId);
  }
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting get features failed for Drive : %s", pDrive->strDriveId);
}

void GetTelemetryLogs(PDRIVE_INFO pDrive, const char* strCtrl) {
  // Identify byte 261 is the log page attributes field. A drive without the telemetry bit gets a
  // warning but no row in the command status file, as no command was sent.
  if (!(IdentifyBytes(pDrive)[261] & NVME_LPA_TELEMETRY)) {
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "Telemetry Log Page not supported by the drive");
    return;
  }
  // Both telemetry logs are given this one path, the host-initiated log first.
  const std::string file = FileIn(strCtrl, "nvmetelemetrylog.bin");
  struct {
    uint8_t ucLogId;
    const char* strWarning;
    const char* strKey;
  } const logs[] = {
      {NVME_LOG_TELEMETRY_HOST, "Failed to fetch Host Initiated Telemetry data", "NVME_HOST_TELEMETRY_LOG"},
      {NVME_LOG_TELEMETRY_CONTROLLER, "Failed to fetch Controller Initiated Telemetry data",
       "NVME_CONTROLLER_TELEMETRY_LOG"},
  };
  // The two logs are independent: a failed host log gets its own status row and the controller log
  // is still fetched.
  for (const auto& log : logs) {
    const QPX_STATUS status = GetTelemetryLog(pDrive, file.c_str(), log.ucLogId);
    if (status == QPX_STATUS_SUCCESS) continue;
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "%s", log.strWarning);
    LogDbgDataCmdInfo(pDrive, strCtrl, log.strKey, "Failed", status);
  }
}

// Reads the log whose header the established context answered and appends
// its total length of data.
int AppendPersistentEventLog(PDRIVE_INFO pDrive, const unsigned char* pHeader, const std::string& strFile) {
  const char* func = "GetPersistentEventLogNVME";
  // Bytes 8 to 15 of the header hold the total length of the log, header included.
  const uint64_t ullLength = LittleEndianField(pHeader + 8, 8);
  // Checked before any allocation, since the length comes from the drive. The limit must also stay
  // well inside the range of int, because the sizes below are cast to int for the read and the
  // write.
  if (ullLength > qpxconfig::kPersistentEventLogMaxBytes) {
    LogMessage(func, LOGLEVEL_ERROR, "Persistent event log length %llu of %s is above the limit of %llu bytes",
               static_cast<unsigned long long>(ullLength), pDrive->strDriveId,
               static_cast<unsigned long long>(qpxconfig::kPersistentEventLogMaxBytes));
    return QPX_STATUS_MALLOC_FAILED;
  }
  // Reads move whole dwords; some models read whole 4 KiB units.
  const uint64_t ullUnit =
      IsNvmeModelIn(pDrive, {P1Z40, P1Z60, Y2S, P2Q60, P1W50, Y9, P1W50BGA}) ? 4096 : 4;
  // Rounds the length up to a whole unit: 5001 bytes become 5004 with a unit of 4 and 8192 with a
  // unit of 4096. Zero stays zero.
  const uint64_t ullReadSize = (ullLength + ullUnit - 1) / ullUnit * ullUnit;
  unsigned char* pData = nullptr;
  // With a length of zero nothing is allocated. The read is then issued with a null buffer and
  // zero bytes, and no file is written.
  if (ullReadSize) {
    pData = static_cast<unsigned char*>(calloc(static_cast<size_t>(ullReadSize), 1));
    if (!pData) {
      LogMessage(func, LOGLEVEL_ERROR, " Memory allocation failed for %d bytes", static_cast<int>(ullReadSize));
      return QPX_STATUS_MALLOC_FAILED;
    }
  }
  int nStatus = NVMEGetLogPage(pDrive, NVME_LOG_PERSISTENT_EVENT, pData, static_cast<int>(ullReadSize), 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(func, LOGLEVEL_ERROR, "Failed to read persistent event log data on %s\n", pDrive->strDriveId);
  else if (ullLength)
    nStatus = WriteBinaryFile(strFile.c_str(), pData, static_cast<int>(ullLength), true);
  // pData may still be null here, which free accepts.
  free(pData);
  return nStatus;
}

// Releases the reporting context; 0 or the read's status, logged.
int ReleasePersistentEventLogContext(PDRIVE_INFO pDrive) {
  // The release is requested through a read of the same log page, so a buffer is needed even
  // though its contents are dropped.
  unsigned char header[kLogBlock] = {};
  const int nStatus =
      NVMEGetLogPage(pDrive, NVME_LOG_PERSISTENT_EVENT, header, kLogBlock, 0, NVME_PEL_RELEASE_CONTEXT);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage("GetPersistentEventLogNVME", LOGLEVEL_ERROR, "Failed to remove persistent event log context on %s\n",
               pDrive->strDriveId);
  return nStatus;
}

// Release, establish (header), read and release the reporting context. One
// status row at most: a failed set-up or read is the row, else the last
// release's result. The first release only clears a context left behind; it
// fails whenever none is held, so it decides nothing.
void GetPersistentEventLogNVME(PDRIVE_INFO pDrive, const char* strCtrl) {
  ReleasePersistentEventLogContext(pDrive);
  unsigned char header[kLogBlock] = {};
  // Establishing the context also returns the header, and the length in it sizes the read that
  // follows. That read neither establishes nor releases, so it must come between this call and the
  // release.
  int nStatus =
      NVMEGetLogPage(pDrive, NVME_LOG_PERSISTENT_EVENT, header, kLogBlock, 0, NVME_PEL_ESTABLISH_CONTEXT);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage("GetPersistentEventLogNVME", LOGLEVEL_ERROR, "Failed to set persistent event log context on %s\n",
               pDrive->strDriveId);
  else
    nStatus = AppendPersistentEventLog(pDrive, header, FileIn(strCtrl, "persistent_event_log.bin"));
  // Runs after a failed set-up or read as well, so that no context is left held on the drive.
  const int nRelease = ReleasePersistentEventLogContext(pDrive);
  // An earlier failure is kept in preference to the result of the release.
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = nRelease;
  if (nStatus == QPX_STATUS_SUCCESS) return;
  LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting NVMe Persistent Event Log information failed for Drive : %s",
             pDrive->strDriveId);
  LogDbgDataCmdInfo(pDrive, strCtrl, "NVME_PERSISTENT_EVENT_LOG", "Failed", nStatus);
}

// Log D0h of Y3W2 and P1X90: 256 bytes, kept unless empty.
void GetExtendedSmartLogD0(PDRIVE_INFO pDrive, const char* strCtrl) {
  const char* func = "GetDebugData";
  LogMessage(func, LOGLEVEL_DEBUG, "Reading Extended SMART log - Log ID D0!\n");
  unsigned char buffer[256] = {};
  if (NVMEGetLogPage(pDrive, kLogExtendedSmartD0, buffer, sizeof(buffer), 0, 0) != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, "Failed to read Extended SMART log - Log ID D0!\n");
  } else if (CheckEmptyDebugLogs(strCtrl, buffer, sizeof(buffer), "nvmelog_D0.bin") != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, "Data contain 00 or FF only: Extended SMART log - Log ID D0 !\n");
  } else if (WriteBinaryFile(FileIn(strCtrl, "nvmelog_D0.bin").c_str(), buffer, sizeof(buffer), true) !=
             QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, "Failed to write Extended SMART log - Log ID D0 !\n");
  }
}

// One 512-byte vendor log appended to its file when the drive answered it;
// non-zero only when the file could not be written.
QPX_STATUS AppendVendorLog(PDRIVE_INFO pDrive, const char* strCtrl, uint8_t ucLogId, const char* strName) {
  unsigned char buffer[kLogBlock] = {};
  if (NVMEGetLogPage(pDrive, ucLogId, buffer, kLogBlock, 0, 0) != QPX_STATUS_SUCCESS) {
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting NVMe log page 0x%02X failed for Drive : %s", ucLogId,
               pDrive->strDriveId);
    // A log the drive does not answer counts as success, so that the caller goes on to the next
    // one.
    return QPX_STATUS_SUCCESS;
  }
  // Written without the check for empty data that GetExtendedSmartLogD0 makes, so a log of zeros
  // is kept too.
  const QPX_STATUS status = WriteBinaryFile(FileIn(strCtrl, strName).c_str(), buffer, kLogBlock, true);
  if (status != QPX_STATUS_SUCCESS)
    LogMessage("GetDebugData", LOGLEVEL_ERROR, "Failed to write Extended SMART log directory!\n");
  return status;
}

}  // namespace

QPX_STATUS GetIdentifyNamespaceData(PDRIVE_INFO pDrive, const char* strOutputDir) {
  if (!pDrive || !strOutputDir) return QPX_STATUS_INVALID_PARAMETER;
  // Stays a success when the record has no valid namespace.
  int nStatus = QPX_STATUS_SUCCESS;
  // ForEachNamespace cannot be stopped from inside the callback. After a failed write this flag
  // makes the remaining calls return at once, so no further commands are sent. A failed identify
  // or empty data does not set it, and the next namespace is still tried.
  bool bStopped = false;
  ForEachNamespace(pDrive, [&](uint32_t uiId) {
    if (bStopped) return;
    unsigned char buffer[NVME_IDENTIFY_DATA_SIZE] = {};
    char strName[64];
    // The identifier is part of the name, so each namespace gets a file of its own.
    snprintf(strName, sizeof(strName), "identify_namespace_%u_data.bin", uiId);
    nStatus = NVMEIdentifyNamespace(pDrive, uiId, buffer);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get identify data for namespace %d on %s\n", uiId,
                 pDrive->strDriveId);
      char strMessage[96];
      snprintf(strMessage, sizeof(strMessage), "Failed to get identify data for namespace %u ", uiId);
      LogDbgDataCmdInfo(pDrive, strOutputDir, "IDD_NAMESPACE", strMessage, nStatus);
      return;
    }
    nStatus = CheckEmptyDebugLogs(strOutputDir, buffer, sizeof(buffer), strName);
    // Data turned down as empty is not written, and the loop moves on to the next namespace.
    if (nStatus != QPX_STATUS_SUCCESS) return;
    nStatus = WriteBinaryFile(FileIn(strOutputDir, strName).c_str(), buffer, sizeof(buffer), false);
    bStopped = nStatus != QPX_STATUS_SUCCESS;
  });
  return static_cast<QPX_STATUS>(nStatus);
}

QPX_STATUS CollectNVMEStandardLogs(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir,
                                   const char* strOSDir, int nDTS) {
  // strOSDir is not checked because it may be null: it is only handed on to GetDebugDataNVME,
  // which then leaves out the PCI device list.
  if (!pDrive || !strMainDir || !strCtrlDir) return QPX_STATUS_INVALID_PARAMETER;
  // With the Windows 8.1 inbox driver the markers, identify data, SMART, error log, features and
  // the closing vendor logs are left out. Telemetry, the persistent event log and the
  // model-specific part still run.
  const bool bInbox = pDrive->NVMEDriveInfo.eDriverType == WINDOWS81_INBOX_DRIVER;
  if (!bInbox) SetStartMarkers(pDrive);
  // Must come before the steps below, since they add their failure rows to the file that this call
  // starts. It also runs for the inbox driver, whose telemetry and event log steps can add rows.
  LogDbgDataCmdHdr(strCtrlDir);
  if (!bInbox) {
    GetControllerIdentifyFile(pDrive, strCtrlDir);
    if (GetIdentifyNamespaceData(pDrive, strCtrlDir) != QPX_STATUS_SUCCESS)
      LogMessage("GetDebugData", LOGLEVEL_ERROR, "Failed to get identify data for namespace from %s",
                 pDrive->strDriveId);
    GetAndDumpSMARTDataNVME(pDrive, strCtrlDir);
    GetAndDumpErrorInfoLogNVME(pDrive, strCtrlDir);
    GetAndDumpFeatureSettingNVME(pDrive, strCtrlDir);
  }
  GetTelemetryLogs(pDrive, strCtrlDir);
  GetPersistentEventLogNVME(pDrive, strCtrlDir);
  if (IsNvmeModelIn(pDrive, {{P4J30ECO, P4J30PRO}, P1U70IT, {Y3W2, P1X90}, {P4L60PRO, Y2S}, P2Q60, Y9,
                             {P4L75PRO, P3H30}, P1W30}) &&
      GetGenericLogs(pDrive, strCtrlDir) != QPX_STATUS_SUCCESS)
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "Failed to collect generic logs for %s", pDrive->strDriveId);
  // The status is turned into a warning here, so a failure in the model-specific part does not
  // keep the vendor logs below from being read.
  if (GetDebugDataNVME(pDrive, strMainDir, strCtrlDir, strOSDir, nDTS) != QPX_STATUS_SUCCESS)
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "Getting Debug data for NVME failed for Drive : %s",
               pDrive->strDriveId);
  if (bInbox) return QPX_STATUS_SUCCESS;
  // These two models get log D0h through the variant that drops empty data. The D0h read further
  // down covers other models, so no drive has it read twice here.
  if (pDrive->eModel == Y3W2 || pDrive->eModel == P1X90) GetExtendedSmartLogD0(pDrive, strCtrlDir);
  if (IsNvmeModelIn(pDrive, {{P8M60MAX, P8P70PRO}, {P4J30ECO, P4J30PRO}, {P8S90PRO, P8S90MAX}, {P8S90ECO, P1Z40},
                             {Y3W2, P1X90}, P1W50})) {
    QPX_STATUS status = AppendVendorLog(pDrive, strCtrlDir, kLogExtendedSmartCA, "nvmelog_CA.bin");
    // Reached after log CAh was written or not answered; only a failed write of CAh skips D0h.
    if (status == QPX_STATUS_SUCCESS && IsNvmeModelIn(pDrive, {{P4J30ECO, P4J30PRO}}))
      status = AppendVendorLog(pDrive, strCtrlDir, kLogExtendedSmartD0, "nvmelog_D0.bin");
    // Apart from the parameter check, this is the only failure the function returns; the steps
    // above only log theirs.
    if (status != QPX_STATUS_SUCCESS) return status;
  }
  return QPX_STATUS_SUCCESS;
}
