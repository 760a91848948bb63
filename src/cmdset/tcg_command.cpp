/*
 * Carries one TCG method call from an empty buffer to a received answer. InitializeCommand finds
 * the base ComID through Level 0 Discovery and allocates the buffers; SetupCommand starts the
 * token stream, the caller adds its arguments, CompleteCommand closes it and fills in the headers,
 * and SendCommand sends it and polls for the reply. The write position in the command record links
 * these steps, so they must run in that order. Both directions go through TcgSecuritySend and
 * TcgSecurityReceive, which choose the security command by drive type.
 */
#include "cmdset/tcg_command.h"

#include <cstdlib>
#include <cstring>

#include "base/buffer_utils.h"
#include "base/byte_fields.h"
#include "base/log.h"
#include "cmdset/ata_trusted.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/scsi_commands.h"
#include "cmdset/tcg_tokens.h"
#include "platform/platform.h"

namespace {

// TRUSTED SEND / RECEIVE carry a 16-bit byte count here (255 blocks in the
// count register).
constexpr uint32_t kMaxAtaTransfer = 255 * 512;

// Command dword 10 of NVMe Security Send / Receive.
uint32_t NvmeSecurityDword(unsigned char ucProtocol, uint16_t usComId) {
  // Packs the protocol into the top byte and the ComID into the middle two; the low byte (NSSF)
  // stays 0. Protocol 0x01 with ComID 0x07FE gives 0x0107FE00.
  NVME_SECURITY_SEND_RECEIVE sDword = {};
  sDword.ucSECP = ucProtocol;
  sDword.aucSPSP[0] = static_cast<uint8_t>(usComId & 0xFF);  // SPSP0: bits 15:8
  sDword.aucSPSP[1] = static_cast<uint8_t>(usComId >> 8);    // SPSP1: bits 23:16
  return static_cast<uint32_t>(sDword.ucNSSF) | (static_cast<uint32_t>(sDword.aucSPSP[0]) << 8) |
         (static_cast<uint32_t>(sDword.aucSPSP[1]) << 16) | (static_cast<uint32_t>(sDword.ucSECP) << 24);
}

// Result slot that GetBaseCOMID hands to NoteBaseComId through the walk's untyped context pointer.
struct BASE_COMID_WALK {
  uint16_t usBaseComId;
};

// Visitor for WalkDiscovery0Features. Each matching descriptor overwrites the result, so the last
// one wins; other feature codes leave it alone.
void NoteBaseComId(uint16_t usCode, const unsigned char* pFeature, int nFeatureLength, void* pContext) {
  if (usCode != TCG_FEATURE_OPAL_V2 && usCode != TCG_FEATURE_ENTERPRISE && usCode != TCG_FEATURE_PYRITE_V2) return;
  static_assert(offsetof(OPALSSCFEATURE, aucBaseComId) == offsetof(TCGESSCFEATURE, aucBaseComId),
                "one offset for both SSC descriptors");
  // The length includes the descriptor's own header, as the offset does. A descriptor too short to
  // hold both ComID bytes is skipped rather than read past its end.
  if (nFeatureLength < static_cast<int>(offsetof(OPALSSCFEATURE, aucBaseComId) + 2)) return;
  const unsigned char* p = pFeature + offsetof(OPALSSCFEATURE, aucBaseComId);
  static_cast<BASE_COMID_WALK*>(pContext)->usBaseComId = static_cast<uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

QPX_STATUS TcgSecurityReceive(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, unsigned char ucProtocol,
                              uint16_t usComId, unsigned char* pBuffer, uint32_t uiLength) {
  if (pDrive == nullptr || pBuffer == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  switch (pDrive->eDriveType) {
    case SATA:
      if (uiLength > kMaxAtaTransfer) return QPX_STATUS_INVALID_PARAMETER;
      return static_cast<QPX_STATUS>(AtaTrustedRecieve(pDrive, pDriveHandle, ucProtocol, usComId, pBuffer,
                                                       static_cast<unsigned short>(uiLength)));
    // SAS and NVMe take the full 32-bit length; just the ATA branch narrows it.
    case SAS:
      return static_cast<QPX_STATUS>(SecurityProtocolIn(pDrive, pDriveHandle, ucProtocol, usComId, pBuffer, uiLength));
    // The handle is not passed on for NVMe, so a caller's open handle has no effect here.
    case NVME:
      return static_cast<QPX_STATUS>(NVMESecurityReceive(pDrive, NvmeSecurityDword(ucProtocol, usComId), pBuffer,
                                                         uiLength));
    default:
      return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
}

// Mirrors TcgSecurityReceive for the outgoing direction, with the same argument checks and choice
// by drive type.
QPX_STATUS TcgSecuritySend(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, unsigned char ucProtocol, uint16_t usComId,
                           unsigned char* pBuffer, uint32_t uiLength) {
  if (pDrive == nullptr || pBuffer == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  switch (pDrive->eDriveType) {
    case SATA:
      if (uiLength > kMaxAtaTransfer) return QPX_STATUS_INVALID_PARAMETER;
      return static_cast<QPX_STATUS>(AtaTrustedSend(pDrive, pDriveHandle, ucProtocol, usComId, pBuffer,
                                                    static_cast<unsigned short>(uiLength)));
    case SAS:
      return static_cast<QPX_STATUS>(SecurityProtocolOut(pDrive, pDriveHandle, ucProtocol, usComId, pBuffer, uiLength));
    case NVME:
      return static_cast<QPX_STATUS>(NVMESecuritySend(pDrive, NvmeSecurityDword(ucProtocol, usComId), pBuffer,
                                                      uiLength));
    default:
      return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
}

// Visits descriptors in the order the drive lists them. The visitor has no return value and can't
// stop the walk, and whatever it stored before a malformed descriptor was met remains stored.
QPX_STATUS WalkDiscovery0Features(const unsigned char* pData, int nLength, TCG_FEATURE_VISIT pfnVisit,
                                  void* pContext) {
  if (pData == nullptr || pfnVisit == nullptr || nLength < static_cast<int>(sizeof(DISCOVERY0HEADER))) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The parameter data length counts the bytes after the length field.
  const unsigned long long ullDataEnd = 4ULL + BigEndianField(pData, 4);
  // The sum is 64-bit so that a length field of 0xFFFFFFFF can't wrap; it is then cut to nLength.
  // A length field of 108 in a 512-byte answer ends the walk at byte 112.
  const int nEnd = ullDataEnd < static_cast<unsigned long long>(nLength) ? static_cast<int>(ullDataEnd) : nLength;
  int nOffset = sizeof(DISCOVERY0HEADER);
  // Fewer bytes than a descriptor header at the end are ignored. If the data ends within the
  // discovery header, the loop doesn't run and the result is success with no visits.
  while (nOffset + static_cast<int>(sizeof(DISCOVERY0FEATURE)) <= nEnd) {
    const unsigned char* pFeature = pData + nOffset;
    // Byte 3 counts what follows the 4-byte descriptor header, so a value of 16 means 20 bytes.
    // The total is at least 4, which guarantees that the walk advances.
    const int nFeatureLength = static_cast<int>(sizeof(DISCOVERY0FEATURE)) + pFeature[3];
    // The whole descriptor is checked before the visit, so a visitor may read all nFeatureLength
    // bytes. With the end at 112, a 20-byte descriptor at offset 100 is refused.
    if (nOffset + nFeatureLength > nEnd) {
      LogMessage(__func__, LOGLEVEL_ERROR,
                 "Discovery0 feature %04X at byte %d runs past the %d bytes of the answer!",
                 (pFeature[0] << 8) | pFeature[1], nOffset, nEnd);
      return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
    }
    pfnVisit(static_cast<uint16_t>((pFeature[0] << 8) | pFeature[1]), pFeature, nFeatureLength, pContext);
    nOffset += nFeatureLength;
  }
  return QPX_STATUS_SUCCESS;
}

// The output is written only on success. Success with 0 means that no descriptor supplied a ComID,
// so a caller that needs one must test for it.
QPX_STATUS GetBaseCOMID(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, uint16_t* pusBaseCOMID) {
  if (pDrive == nullptr || pusBaseCOMID == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aucData[TCG_BUFFER_SIZE] = {};
  const QPX_STATUS eStatus = TcgSecurityReceive(pDrive, pDriveHandle, TCG_SECURITY_PROTOCOL, TCG_DISCOVERY0_COMID,
                                                aucData, sizeof aucData);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Discovery0 data from %s\n", pDrive->strDriveId);
    return eStatus;
  }
  BASE_COMID_WALK walk = {0};
  // The full buffer size is passed; the walk shortens it by the length field in the answer.
  const QPX_STATUS eWalk = WalkDiscovery0Features(aucData, sizeof aucData, NoteBaseComId, &walk);
  if (eWalk != QPX_STATUS_SUCCESS) return eWalk;
  *pusBaseCOMID = walk.usBaseComId;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS InitializeCommand(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, PTCGCOMMAND pCommand) {
  // Existing buffers are refused because overwriting their pointers would leak them. The record
  // must therefore start zeroed, as in TCG_COMMAND_SCOPE, or have been through FreeCommandBuffers.
  if (pCommand == nullptr || pCommand->pCmdBuf != nullptr || pCommand->pRespBuf != nullptr) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Discovery uses its own stack buffer and comes before the allocations, so a failure here leaves
  // nothing to free.
  QPX_STATUS eStatus = GetBaseCOMID(pDrive, pDriveHandle, &pCommand->usBaseComId);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  pCommand->pCmdBuf = static_cast<unsigned char*>(calloc(1, TCG_BUFFER_SIZE));
  if (pCommand->pCmdBuf == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory for command buffer.");
    return QPX_STATUS_MALLOC_FAILED;
  }
  pCommand->pRespBuf = static_cast<unsigned char*>(calloc(1, TCG_BUFFER_SIZE));
  if (pCommand->pRespBuf == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory for response buffer.");
    // Releases the command buffer allocated just before, so the record owns nothing after a
    // failure and can be initialized again.
    FreeCommandBuffers(pCommand);
    return QPX_STATUS_MALLOC_FAILED;
  }
  // Tokens start behind the space for the three headers, which CompleteCommand fills in once the
  // lengths are known.
  pCommand->nCurrCmdPos = TCG_TOKENS_OFFSET;
  pCommand->nCurrRespPos = 0;
  return QPX_STATUS_SUCCESS;
}

// The pointers are reset after the free, so a second call does nothing, for example when the scope
// destructor runs after an explicit call.
void FreeCommandBuffers(PTCGCOMMAND pCommand) {
  if (pCommand == nullptr) return;
  // Either buffer may have held a PSID or a PIN.
  for (unsigned char** ppBuffer : {&pCommand->pCmdBuf, &pCommand->pRespBuf}) {
    if (*ppBuffer == nullptr) continue;
    ClearSecret(*ppBuffer, TCG_BUFFER_SIZE);
    free(*ppBuffer);
    *ppBuffer = nullptr;
  }
}

// Prepares the record for another call without a new allocation or discovery: the buffers and the
// base ComID are kept.
void ResetCommand(PTCGCOMMAND pCommand) {
  if (pCommand == nullptr) return;
  if (pCommand->pCmdBuf) memset(pCommand->pCmdBuf, 0, TCG_BUFFER_SIZE);
  if (pCommand->pRespBuf) memset(pCommand->pRespBuf, 0, TCG_BUFFER_SIZE);
  pCommand->nCurrRespPos = 0;
  pCommand->nCurrCmdPos = TCG_TOKENS_OFFSET;
}

// Discards the previous answer along with the previous command, so results must be read out before
// the next call is set up. The first token that fails stops the rest.
QPX_STATUS SetupCommand(PTCGCOMMAND pCommand, const UID sInvokingUID, const UID sMethodUID) {
  ResetCommand(pCommand);
  QPX_STATUS eStatus = AddBasicToken(pCommand, TCG_TOKEN_CALL);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokenUID(pCommand, sInvokingUID);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokenUID(pCommand, sMethodUID);
  return eStatus;
}

// Call this once per SetupCommand: it moves the write position past the tail and padding, so a
// second call would count those bytes as tokens.
QPX_STATUS CompleteCommand(PTCGCOMMAND pCommand, const TCGSESSION* pSession, bool bIsEOD) {
  if (pCommand == nullptr || pSession == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (bIsEOD) {
    // The three zeros are the status list's entries, each a one-byte token for the integer 0.
    const unsigned char aucEnd[] = {TCG_TOKEN_END_OF_DATA, TCG_TOKEN_START_LIST, 0x00, 0x00, 0x00,
                                    TCG_TOKEN_END_LIST};
    for (unsigned char ucToken : aucEnd) {
      if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, ucToken);
    }
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  unsigned char* pBuf = pCommand->pCmdBuf;
  // Without the end of data no token was added above, so this is the first look at the buffer
  // pointer.
  if (pBuf == nullptr) return QPX_STATUS_MALLOC_FAILED;
  // The subpacket length is taken before padding because it counts token bytes alone. With the
  // write position at 95 it is 95 - 56 = 39, and the padding then moves the position to 96.
  PutBigEndianField(pBuf + offsetof(OPALCOMPACKET, sSubPacket.aucLength), 4,
                    static_cast<uint32_t>(pCommand->nCurrCmdPos - TCG_TOKENS_OFFSET));
  // The buffer is TCG_BUFFER_SIZE (a multiple of 4) long, so the pad fits.
  while (pCommand->nCurrCmdPos % 4 != 0) pBuf[pCommand->nCurrCmdPos++] = 0;
  // The two outer lengths are computed after the padding and so include it. Each counts what
  // follows its own header, including the headers nested inside.
  PutBigEndianField(pBuf + offsetof(OPALCOMPACKET, sPacket.aucLength), 4,
                    static_cast<uint32_t>(pCommand->nCurrCmdPos - TCG_SUBPACKET_OFFSET));
  PutBigEndianField(pBuf + offsetof(OPALCOMPACKET, sComPacket.aucLength), 4,
                    static_cast<uint32_t>(pCommand->nCurrCmdPos - TCG_PACKET_OFFSET));
  // The session numbers tie the packet to the session that the caller opened.
  PutBigEndianField(pBuf + offsetof(OPALCOMPACKET, sPacket.aucTSN), 4, pSession->uiTSN);
  PutBigEndianField(pBuf + offsetof(OPALCOMPACKET, sPacket.aucHSN), 4, pSession->uiHSN);
  // The ComID goes in high byte first: 0x07FE is stored as 07 FE.
  pBuf[offsetof(OPALCOMPACKET, sComPacket.aucExtendedComId)] = static_cast<unsigned char>(pCommand->usBaseComId >> 8);
  pBuf[offsetof(OPALCOMPACKET, sComPacket.aucExtendedComId) + 1] =
      static_cast<unsigned char>(pCommand->usBaseComId & 0xFF);
  return QPX_STATUS_SUCCESS;
}

// Success means that an answer was delivered, not that the method succeeded; the caller still has
// to read the method status from the response buffer.
QPX_STATUS SendCommand(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, PTCGCOMMAND pCommand, unsigned char ucProtocol,
                       uint16_t usComId) {
  if (pDrive == nullptr || pCommand == nullptr || pCommand->pCmdBuf == nullptr || pCommand->pRespBuf == nullptr) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  QPX_STATUS eStatus =
      TcgSecuritySend(pDrive, pDriveHandle, ucProtocol, usComId, pCommand->pCmdBuf, TCG_BUFFER_SIZE);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to issue TCG command to %s, return status of %d\n",
               pDrive->strDriveId, eStatus);
    return eStatus;
  }
  const unsigned char* pHeader = pCommand->pRespBuf;
  for (int nPoll = 0; nPoll < TCG_MAX_RESPONSE_POLLS; ++nPoll) {
    // The wait also comes before the first receive, so each exchange takes at least one second and
    // giving up takes at least 30.
    PlatformSleepMs(TCG_POLL_INTERVAL_MS);
    // Clears the previous poll's answer so that old header fields can't be mistaken for new ones
    // after a short transfer.
    memset(pCommand->pRespBuf, 0, TCG_BUFFER_SIZE);
    eStatus = TcgSecurityReceive(pDrive, pDriveHandle, ucProtocol, usComId, pCommand->pRespBuf, TCG_BUFFER_SIZE);
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to recieve TCG command response from %s, Status = %d",
                 pDrive->strDriveId, eStatus);
      // A failed receive ends the exchange at once; only a pending answer is polled again.
      return eStatus;
    }
    // Outstanding data 1 with minimum transfer 0 means the answer is still being prepared. Both at
    // 0, or a nonzero minimum, end the polling.
    const bool bPending = BigEndianField(pHeader + offsetof(OPALCOMPACKET, sComPacket.aucOutstandingData), 4) != 0 &&
                          BigEndianField(pHeader + offsetof(OPALCOMPACKET, sComPacket.aucMinTransfer), 4) == 0;
    if (!bPending) return QPX_STATUS_SUCCESS;
  }
  LogMessage(__func__, LOGLEVEL_ERROR, "TCG command response from %s not delivered after %d polls", pDrive->strDriveId,
             TCG_MAX_RESPONSE_POLLS);
  return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
}
