/*
 * Reads NVMe log pages into a caller's buffer, cutting long reads into commands the drive can
 * take. NVMEGetLogPage maps the log id to the one the drive uses, picks a piece size and loops
 * over the range; log C7h on P1U70IT leaves that path for a vendor read command. The other two
 * readers send one command each, with the log id exactly as given and no splitting. All of them
 * send through SendAndJudge, so the first failure ends a read with its status.
 */
#include "cmdset/nvme_log_page.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_model_sets.h"
#include "cmdset/nvme_status.h"
#include "transport/nvme_admin.h"

namespace {

constexpr uint32_t kAllNamespaces = 0xFFFFFFFFu;
// Largest piece of a log read: 64 KiB.
constexpr uint32_t kMaxChunkDwords = 16384;
// Drives outside the wide length set take only a 12-bit dword count
// (CDW10 bits 27:16), so their pieces are at most 4096 dwords: a longer
// piece would be cut by the drive while the read moved on past it.
constexpr uint32_t kNarrowLengthMaxDwords = 4096;
// Largest dword count of one command: NUMDL alone (16 bits).
constexpr uint32_t kNumdlMaxDwords = 65536;

// The log-specific field starts at bit 8 of CDW10, where the telemetry create bit also lies. The
// two never meet, because each is set for a different log id.
constexpr uint32_t kLspShift = 8;
constexpr uint32_t kTelemetryCreateBit = 1u << 8;   // create host-initiated data
constexpr uint32_t kRetainAsyncEventBit = 1u << 15;

// Vendor read of log C7h on P1U70IT: opcode D2h, 5,120 dwords per command.
constexpr uint8_t kVendorLogC7 = 0xC7;
constexpr uint8_t kVendorReadOpcode = 0xD2;
// The upper half, 13FFh = 5,119, is the dword count less one. 5,120 dwords are the 20,480 bytes of
// kVendorReadBytes, so the two constants have to change together.
constexpr uint32_t kVendorReadCDW10 = 0x13FF0000u;
constexpr int kVendorReadBytes = 20480;
constexpr uint32_t kVendorReadOffsetStep = 4096;

// Logs E6h and E7h of the client set and the Tirnel group are streamed by
// the drive: they carry no offset.
bool IsStreamedVendorLog(DRIVE_MODEL eModel, uint8_t ucLogID) {
  return (ucLogID == 0xE6 || ucLogID == 0xE7) &&
         (IsNVMEClientSetModel(eModel) || IsNVMETirnelGroupModel(eModel));
}

bool IsTelemetryLog(uint8_t ucLogID) {
  return ucLogID == NVME_LOG_TELEMETRY_HOST || ucLogID == NVME_LOG_TELEMETRY_CONTROLLER;
}

// Dwords per command for this drive and log.
uint32_t ChunkDwords(const DRIVE_INFO* pDrive, uint8_t ucLogID, uint32_t uiTotalDwords) {
  // The order of the rules below matters: MDTS gives a first value, the model, log and UART rules
  // replace it, and the last two limits can only lower the result.
  const DRIVE_MODEL eModel = pDrive->eModel;
  const uint8_t ucMDTS = pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS;
  // MDTS is a power of two of 4 KiB pages; anything from 2^4 pages up is
  // beyond the 64 KiB cap anyway.
  uint32_t uiChunk = ucMDTS == 0 ? uiTotalDwords : ucMDTS >= 4 ? kMaxChunkDwords : 1024u << ucMDTS;
  // An MDTS of 0 states no limit, so the whole request stands as one piece until this cap. An MDTS
  // of 2 gives 1,024 << 2 = 4,096 dwords, or 16 KiB, which the cap leaves alone.
  uiChunk = std::min(uiChunk, kMaxChunkDwords);

  if (IsNVMEClientSetModel(eModel) &&
      (IsTelemetryLog(ucLogID) || ucLogID == 0xE6 || ucLogID == 0xE7)) {
    uiChunk = 4096;
  }
  // Has to follow the client set rule: these three models belong to that set, so a host telemetry
  // read gets 4,096 there and is raised to 16,384 here.
  if (eModel == P1Z40 || eModel == P1Z60 || eModel == Y2S) {
    if (ucLogID == NVME_LOG_TELEMETRY_HOST) uiChunk = 16384;
    if (ucLogID == NVME_LOG_TELEMETRY_CONTROLLER) uiChunk = 4096;
  }
  if (IsNVMETirnelGroupModel(eModel) && ucLogID == 0xE9) uiChunk = 8160;
  if (pDrive->bSendOverUART) uiChunk = 1024;

  // The client set and the Tirnel group are part of the wide length set, so the 16,384 and 8,160
  // chosen above survive this limit.
  if (!IsNVMEWideLengthSetModel(eModel)) uiChunk = std::min(uiChunk, kNarrowLengthMaxDwords);
  // Y3W2 and P1X90 read log FFh in pieces of 4 KiB (CDW10 03FF00FFh).
  if ((eModel == Y3W2 || eModel == P1X90) && ucLogID == 0xFF) uiChunk = std::min(uiChunk, 1024u);
  return uiChunk;
}

void FailedRead(const char* func, const DRIVE_INFO* pDrive, uint8_t ucLogID) {
  LogMessage(func, LOGLEVEL_ERROR, "Failed to get Log page data for LogID : 0x%02X from %s",
             ucLogID, pDrive->strDriveId);
}

int SendAndJudge(const char* func, PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND& cmd,
                 unsigned char* pBuffer, int nLength) {
  int nStatus = SendNVMEAdminCommand(pDrive, &cmd, pBuffer, nLength, NVME_ADMIN_TIMEOUT_S);
  // The completion is judged only when the transport reports success; otherwise the transport's
  // own status is the answer.
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  return CheckNVMECompletion(func, pDrive, &cmd);
}

NVME_ADMIN_COMMAND MakeCommand(uint8_t ucOpcode, uint32_t uiNamespaceId) {
  NVME_ADMIN_COMMAND cmd;
  // Clearing the whole structure lets callers set just the dwords they need, with the others going
  // out as 0.
  memset(&cmd, 0, sizeof(cmd));
  cmd.ucOpcode = ucOpcode;
  cmd.uiNamespaceId = uiNamespaceId;
  return cmd;
}

int ReadVendorLogC7(const char* func, PDRIVE_INFO pDrive, unsigned char* pBuffer,
                    int nBufferSize) {
  // The loop sends whole pieces only, so a remainder would be left unread. 40,960 bytes make two
  // commands; 30,000 bytes are refused before anything is sent.
  if (nBufferSize % kVendorReadBytes != 0) {
    LogMessage(func, LOGLEVEL_ERROR,
               "Log 0x%02X of %s is read in pieces of %d bytes; %d bytes asked for", kVendorLogC7,
               pDrive->strDriveId, kVendorReadBytes, nBufferSize);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const int nCommands = nBufferSize / kVendorReadBytes;
  for (int i = 0; i < nCommands; ++i) {
    NVME_ADMIN_COMMAND cmd = MakeCommand(kVendorReadOpcode, kAllNamespaces);
    cmd.uiCDW10 = kVendorReadCDW10;
    cmd.uiCDW12 = static_cast<uint32_t>(i) * kVendorReadOffsetStep;
    int nStatus = SendAndJudge(func, pDrive, cmd, pBuffer + static_cast<size_t>(i) * kVendorReadBytes,
                               kVendorReadBytes);
    if (nStatus != QPX_STATUS_SUCCESS) {
      FailedRead(func, pDrive, kVendorLogC7);
      return nStatus;
    }
  }
  return QPX_STATUS_SUCCESS;
}

bool IsValidLength(const char* func, int nBufferSize, uint32_t uiMaxDwords) {
  // The sign is tested first, so the cast to unsigned never sees a negative size. Passing
  // UINT32_MAX as the limit leaves just the sign and multiple-of-4 checks.
  if (nBufferSize > 0 && nBufferSize % 4 == 0 &&
      static_cast<uint32_t>(nBufferSize) / 4 <= uiMaxDwords) {
    return true;
  }
  LogMessage(func, LOGLEVEL_ERROR, "Invalid log page length %d (a multiple of 4 is needed)",
             nBufferSize);
  return false;
}

}  // namespace

int NVMEGetLogPage(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char* pBuffer,
                   int nBufferSize, unsigned int uiLogOffset, unsigned int uiLsp) {
  if (!pDrive || nBufferSize < 0 || (nBufferSize > 0 && !pBuffer)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (nBufferSize == 0) return QPX_STATUS_SUCCESS;
  if (nBufferSize % 4 != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Invalid length %d for LogID : 0x%02X (a multiple of 4 is needed)", nBufferSize,
               ucLogID);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const DRIVE_MODEL eModel = pDrive->eModel;
  // Translated before any rule looks at the id, so the piece size, the offset rules and the
  // failure message all work with the drive's own id.
  ucLogID = NvmeWireLogId(eModel, ucLogID);
  if (eModel == P1U70IT && ucLogID == kVendorLogC7) {
    return ReadVendorLogC7(__func__, pDrive, pBuffer, nBufferSize);
  }

  const uint32_t uiTotalDwords = static_cast<uint32_t>(nBufferSize) / 4;
  const uint32_t uiChunk = ChunkDwords(pDrive, ucLogID, uiTotalDwords);
  const bool bStreamed = IsStreamedVendorLog(eModel, ucLogID);
  const bool bUsesOffset =
      IsTelemetryLog(ucLogID) || (IsNVMETirnelGroupModel(eModel) && ucLogID == 0xE9);
  // Kept in 64 bits so that a start near 4 GiB plus the bytes read does not wrap. For logs that
  // take no starting offset the caller's value is ignored, yet the offset still advances from 0
  // between pieces.
  uint64_t ullOffset = bUsesOffset ? uiLogOffset : 0;

  // uiDone counts dwords while ullOffset counts bytes. A read of 160,000 bytes is 40,000 dwords;
  // with pieces of 16,384 it takes commands of 16,384, 16,384 and 7,232 dwords.
  for (uint32_t uiDone = 0; uiDone < uiTotalDwords;) {
    const uint32_t uiDwords = std::min(uiChunk, uiTotalDwords - uiDone);
    NVME_ADMIN_COMMAND cmd = MakeCommand(NVME_ADMIN_GET_LOG_PAGE, kAllNamespaces);
    // The count field is zero-based: 4,096 dwords are sent as 0FFFh, the largest value that fits
    // the 12 bits of a narrow drive.
    cmd.uiCDW10 = ((uiDwords - 1) << 16) | ucLogID;
    // One telemetry log is one snapshot: only its first piece asks the drive
    // to capture new host-initiated data.
    if (ucLogID == NVME_LOG_TELEMETRY_HOST && ullOffset == 0) cmd.uiCDW10 |= kTelemetryCreateBit;
    // Only the establish and release values reach the drive. Any other uiLsp leaves the field 0,
    // and for other logs uiLsp has no effect.
    if (ucLogID == NVME_LOG_PERSISTENT_EVENT &&
        (uiLsp == NVME_PEL_ESTABLISH_CONTEXT || uiLsp == NVME_PEL_RELEASE_CONTEXT)) {
      cmd.uiCDW10 |= uiLsp << kLspShift;
    }
    // With no offset in the command, the order of the commands alone decides which part of the log
    // arrives. On the client set the first command carries CDW11 = 1 and later ones 0.
    if (bStreamed) {
      if (IsNVMEClientSetModel(eModel) && uiDone == 0) cmd.uiCDW11 = 1;
    } else if (ullOffset != 0) {
      cmd.uiCDW12 = static_cast<uint32_t>(ullOffset);
      cmd.uiCDW13 = static_cast<uint32_t>(ullOffset >> 32);
    }
    int nStatus = SendAndJudge(__func__, pDrive, cmd, pBuffer + static_cast<size_t>(uiDone) * 4,
                               static_cast<int>(uiDwords * 4));
    if (nStatus != QPX_STATUS_SUCCESS) {
      FailedRead(__func__, pDrive, ucLogID);
      return nStatus;
    }
    uiDone += uiDwords;
    ullOffset += static_cast<uint64_t>(uiDwords) * 4;
  }
  return QPX_STATUS_SUCCESS;
}

int BasicGetLogPageNVME(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char* pBuffer,
                        int nBufferSize, unsigned long long ullOffset) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // 65,536 dwords (262,144 bytes) become a count field of FFFFh; one dword more would not fit the
  // 16 bits, and this command leaves CDW11 at 0.
  if (!IsValidLength(__func__, nBufferSize, kNumdlMaxDwords)) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = MakeCommand(NVME_ADMIN_GET_LOG_PAGE, kAllNamespaces);
  cmd.uiCDW10 = ((static_cast<uint32_t>(nBufferSize) / 4 - 1) << 16) | ucLogID;
  cmd.uiCDW12 = static_cast<uint32_t>(ullOffset);
  cmd.uiCDW13 = static_cast<uint32_t>(ullOffset >> 32);
  int nStatus = SendAndJudge(__func__, pDrive, cmd, pBuffer, nBufferSize);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Log page data from %s", pDrive->strDriveId);
  }
  return nStatus;
}

int NVMEZnsChangedZoneListPage(PDRIVE_INFO pDrive, uint32_t nsID, unsigned char ucLogID,
                               unsigned char* pBuffer, int nBufferSize, bool brae) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  if (!IsValidLength(__func__, nBufferSize, UINT32_MAX)) return QPX_STATUS_INVALID_PARAMETER;
  const uint32_t uiNumd = static_cast<uint32_t>(nBufferSize) / 4 - 1;
  NVME_ADMIN_COMMAND cmd = MakeCommand(NVME_ADMIN_GET_LOG_PAGE, nsID);
  // The shift drops the upper half of the count, which CDW11 then carries. For 262,148 bytes
  // uiNumd is 10000h, giving 0 in the CDW10 field and 1 in CDW11.
  cmd.uiCDW10 = (uiNumd << 16) | ucLogID | (brae ? kRetainAsyncEventBit : 0u);
  cmd.uiCDW11 = uiNumd >> 16;
  int nStatus = SendAndJudge(__func__, pDrive, cmd, pBuffer, nBufferSize);
  if (nStatus != QPX_STATUS_SUCCESS) FailedRead(__func__, pDrive, ucLogID);
  return nStatus;
}

uint8_t NvmeWireLogId(DRIVE_MODEL eModel, uint8_t ucLogID) {
  if (eModel == PRYLE && ucLogID == 0xC1) return 0xD1;
  if (eModel == PRYLE && ucLogID == 0xC2) return 0xD2;
  return ucLogID;
}
