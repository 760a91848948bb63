// The telemetry reader of a debug-data package: one telemetry log (header
// block and data blocks) appended to a file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_utils.h"
#include "base/byte_fields.h"
#include "base/log.h"
#include "cmdset/nvme_log_page.h"
#include "debugdata/nvme_standard_logs.h"

namespace {

constexpr int kBlockSize = 512;
constexpr uint32_t kReadUnit = 4096;

// Appends the header block alone after a data read that failed or was
// skipped.
void AppendHeaderOnly(const char* strFile, const unsigned char* pHeader) {
  if (WriteBinaryFile(strFile, pHeader, kBlockSize, true) != QPX_STATUS_SUCCESS)
    LogMessage("GetTelemetryLog", LOGLEVEL_ERROR, "Failed to write telemetry data header to file %s", strFile);
}

}  // namespace

QPX_STATUS GetTelemetryLog(PDRIVE_INFO pDrive, const char* strBuffer, unsigned char ucLogID) {
  if (!pDrive || !strBuffer) return QPX_STATUS_INVALID_PARAMETER;
  LogMessage(__func__, LOGLEVEL_DEBUG, "Get telemetry data!\n");
  unsigned char header[kBlockSize] = {};
  // One command at offset 0 without the create bit: the header of the data
  // the drive holds, no new host-initiated capture.
  int nStatus = BasicGetLogPageNVME(pDrive, ucLogID, header, kBlockSize, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get telemetry data header block!\n");
    return static_cast<QPX_STATUS>(nStatus);
  }
  const uint16_t usArea1 = static_cast<uint16_t>(LittleEndianField(header + 8, 2));
  const uint16_t usArea2 = static_cast<uint16_t>(LittleEndianField(header + 10, 2));
  const uint16_t usArea3 = static_cast<uint16_t>(LittleEndianField(header + 12, 2));
  const uint32_t uiMax = std::max({usArea1, usArea2, usArea3});
  LogMessage(__func__, LOGLEVEL_DEBUG, "Last Block numbers, Area#1 : 0x%04X, Area#2 : 0x%04X, Area#3 : 0x%04X",
             usArea1, usArea2, usArea3);
  LogMessage(__func__, LOGLEVEL_DEBUG, "Max Block Number : 0x%04X", uiMax);
  if (uiMax == 0) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "No Data to read, log header for reference");
    if (WriteBinaryFile(strBuffer, header, kBlockSize, true) != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to write telemetry data header to file %s", strBuffer);
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    return QPX_STATUS_SUCCESS;
  }
  const uint32_t uiDataSize = uiMax * kBlockSize;
  const uint32_t uiRounded = (uiDataSize + kReadUnit - 1) / kReadUnit * kReadUnit;
  // P4L60PRO/MAX read one block less; the buffer keeps the whole rounded
  // size so that the (M + 1) blocks written always lie inside it.
  const uint32_t uiReadLength =
      pDrive->eModel == P4L60PRO || pDrive->eModel == P4L60MAX ? uiRounded - kBlockSize : uiRounded;
  unsigned char* pLog = static_cast<unsigned char*>(calloc(uiRounded + kBlockSize, 1));
  if (!pLog) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to allocate buffer of size 0x%08X bytes", uiDataSize);
    AppendHeaderOnly(strBuffer, header);
    return QPX_STATUS_MALLOC_FAILED;
  }
  memcpy(pLog, header, kBlockSize);
  nStatus = NVMEGetLogPage(pDrive, ucLogID, pLog + kBlockSize, static_cast<int>(uiReadLength), kBlockSize, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get telemetry data of size %d!\n", uiReadLength);
    AppendHeaderOnly(strBuffer, header);
    free(pLog);
    return static_cast<QPX_STATUS>(nStatus);
  }
  LogMessage(__func__, LOGLEVEL_DEBUG, "Writing telemetry data to %s", strBuffer);
  if (WriteBinaryFile(strBuffer, pLog, static_cast<int>(uiDataSize + kBlockSize), true) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to write telemetry data to file %s", strBuffer);
    nStatus = QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  free(pLog);
  return static_cast<QPX_STATUS>(nStatus);
}
