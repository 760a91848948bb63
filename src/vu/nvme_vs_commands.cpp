// The vendor-specific operations the program's commands reach: firmware
// version, event-log marker, panic dumps and the failure-analysis dump.
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_status.h"
#include "config/qpx_config.h"
#include "platform/platform.h"
#include "transport/nvme_admin.h"
#include "vu/nvme_vs_catalogue.h"
#include "vu/nvme_vs_operation.h"

namespace {

constexpr uint8_t kPellwickVersionOpcode = 0xD2;
constexpr uint32_t kPellwickVersionCdw10 = 0x100;
constexpr uint32_t kPellwickVersionCdw12 = 0x7C;
constexpr int kPellwickVersionLength = 1024;
constexpr int kPellwickRevisionLength = 8;
constexpr int kPellwickTimeoutS = 10;

// The marker payload: the key (Tirnel group), the log page, the text flag,
// then the text with its terminating zero.
constexpr size_t kMarkerPayloadSize = 256;
// Covers the key, the page, the text flag and two bytes left zero, up to where the text would
// start.
constexpr size_t kMarkerKeyOnlySize = 8;
constexpr size_t kMarkerPageOffset = 4;
constexpr size_t kMarkerTextFlagOffset = 5;
constexpr size_t kMarkerTextOffset = 8;
// 256 bytes less the 8 before the text and 1 for its terminating zero leave 247.
constexpr size_t kMarkerTextMax = 247;
constexpr uint8_t kMarkerDataFormatTirnel = 2;
constexpr int kMarkerTriesTirnel = 2;
constexpr unsigned kMarkerRetryPauseMs = 1000;

constexpr size_t kClearPanicPayloadSize = 2;
constexpr size_t kCausePanicPayloadSize = 8;
constexpr uint8_t kCausePanicDataFormat = 1;

}  // namespace

int GetFirmwareVersionNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize) {
  // The null test comes first because IsNvmeModelIn reads the record; a null drive goes on to
  // RunVSOperation.
  if (pDrive && IsNvmeModelIn(pDrive, {Y3, R7})) return VUGetPellwickFirmwareVersion(pDrive, ppBuffer, pnBufferSize);
  return RunVSOperation(VS_OP_FIRMWARE_VERSION, pDrive, VSPayload(), ppBuffer, pnBufferSize);
}

// Sends a single admin command in place of the request and response exchange. The outputs are
// written only on success, and the caller releases the buffer with free.
int VUGetPellwickFirmwareVersion(PDRIVE_INFO pDrive, unsigned char** ppOutputBuffer, int* pnBufferSize) {
  if (!pDrive || !ppOutputBuffer || !pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char data[kPellwickVersionLength] = {};
  NVME_ADMIN_COMMAND cmd;
  memset(&cmd, 0, sizeof cmd);
  cmd.ucOpcode = kPellwickVersionOpcode;
  cmd.uiCDW10 = kPellwickVersionCdw10;
  cmd.uiCDW12 = kPellwickVersionCdw12;
  int nStatus = SendNVMEAdminCommand(pDrive, &cmd, data, sizeof data, kPellwickTimeoutS);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to read the firmware version of drive %s, status %d\n",
               pDrive->strDriveId, nStatus);
    return nStatus;
  }
  // Success so far means the command was carried out by the transport; the completion tells
  // whether the drive accepted it.
  nStatus = CheckNVMECompletion(__func__, pDrive, &cmd);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // One byte longer than the revision and zeroed, so the text reads as a C string while the
  // reported size stays 8.
  unsigned char* pRevision = static_cast<unsigned char*>(calloc(1, kPellwickRevisionLength + 1));
  if (!pRevision) return QPX_STATUS_MALLOC_FAILED;
  memcpy(pRevision, data, kPellwickRevisionLength);
  *ppOutputBuffer = pRevision;
  *pnBufferSize = kPellwickRevisionLength;
  return QPX_STATUS_SUCCESS;
}

int SetEventLogMarkerNVME(PDRIVE_INFO pDrive, QUVERA_NVME_VS_LOG eNVMEVendorLogPage, const char* strMessage) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const bool bTirnel = IsTirnelDrive(pDrive);
  // For this log the key and page go alone: the text flag stays 0 and strMessage is ignored.
  const bool bKeyOnly = bTirnel && eNVMEVendorLogPage == NVME_VS_TIRNEL_CRITICAL_LOG;
  VSPayload payload;
  payload.Zeros(kMarkerPayloadSize);
  if (bTirnel) {
    const uint32_t uiKey = qpxconfig::kNvmeVsMarkerKey;
    // Lowest byte first whatever the host's byte order: a key of 0x11223344 would be stored as 44
    // 33 22 11.
    for (int i = 0; i < 4; ++i) *payload.At(i) = static_cast<uint8_t>(uiKey >> (8 * i));
  }
  *payload.At(kMarkerPageOffset) = eNVMEVendorLogPage;
  if (!bKeyOnly) {
    *payload.At(kMarkerTextFlagOffset) = 1;
    // strnlen stops at 247, so a 300-character message is cut and fills bytes 8 to 254, leaving
    // byte 255 zero. A null message sends the flag with an empty text.
    const size_t nLength = strMessage ? strnlen(strMessage, kMarkerTextMax) : 0;
    if (nLength) memcpy(payload.At(kMarkerTextOffset), strMessage, nLength);
  }
  VSPayload sent;
  // The payload is built at full size, then copied at the length to be sent, 8 or 256 bytes.
  sent.Bytes(payload.Data().data(), bKeyOnly ? kMarkerKeyOnlySize : kMarkerPayloadSize);
  VS_REQUEST_FORM form;
  if (bTirnel) form.ucDataFormat = kMarkerDataFormatTirnel;
  const int nTries = bTirnel ? kMarkerTriesTirnel : 1;
  int nStatus = QPX_STATUS_SUCCESS;
  for (int nTry = 1; nTry <= nTries; ++nTry) {
    nStatus = RunVSOperation(VS_OP_EVENT_LOG_MARKER, pDrive, sent, nullptr, nullptr, form);
    // Only Tirnel drives get a second try; when both fail, the status of the last one is returned.
    if (nStatus == QPX_STATUS_SUCCESS || !bTirnel) break;
    LogMessage(__func__, LOGLEVEL_ERROR,
               "SetEventLogMarker for LogPage 0x%02X failed with Status 0x%X, Current RetryCount : %d\n",
               eNVMEVendorLogPage, nStatus, nTry);
    PlatformSleepMs(kMarkerRetryPauseMs);
  }
  return nStatus;
}

int ClearPanicDumpNVME(PDRIVE_INFO pDrive) {
  return RunVSOperation(VS_OP_CLEAR_PANIC_DUMP, pDrive, VSPayload().Zeros(kClearPanicPayloadSize), nullptr,
                        nullptr);
}

// The request carries eight zero bytes and its own data format; with null outputs the caller
// learns only the status.
int VUCausePanicDump(PDRIVE_INFO pDrive) {
  VS_REQUEST_FORM form;
  form.ucDataFormat = kCausePanicDataFormat;
  return RunVSOperation(VS_OP_CAUSE_PANIC_DUMP, pDrive, VSPayload().Zeros(kCausePanicPayloadSize), nullptr,
                        nullptr, form);
}

int VUSaveDumpFA(PDRIVE_INFO pDrive) {
  return RunVSOperation(VS_OP_SAVE_DUMP_FA, pDrive, VSPayload(), nullptr, nullptr);
}
