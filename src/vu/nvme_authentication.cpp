#include "vu/nvme_authentication.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_model_sets.h"
#include "transport/nvme_admin.h"
#include "vu/nvme_vendor_model_sets.h"
#include "vu/nvme_vendor_opcode.h"
#include "vu/nvme_vs_exchange.h"

namespace {

const uint16_t kCodeHello = 0x01;
const uint16_t kCodeChallenge = 0x02;
const uint16_t kCodeGoodbye = 0x03;
const uint16_t kCodeWazsup = 0x19;
const uint16_t kCodeSupAuth = 0x1A;
const uint16_t kCodeAuthenticateV2 = 0x21;
const int kPartnerTimeoutS = 10;
const int kSmiTimeoutS = 5;
const int kHelloMinBytes = 324;
const int kHelloSabvMinBytes = 304;
const int kSmiHelloBytes = 512;
const size_t kMaxKeyBytes = 4096;

bool IsSmiModel(DRIVE_MODEL eModel) { return eModel == Y3 || eModel == R7; }

// Where a model's hello answer keeps its fields; a key size field of -1:
// 256 key bytes.
struct HELLO_LAYOUT {
  int nNonce, nKey, nMID, nMIDBytes, nKeySize;
  bool bSetKeySize;
};

HELLO_LAYOUT HelloLayout(DRIVE_MODEL eModel) {
  if (eModel == Y3W2 || eModel == P1X90 || eModel == P1W50 || eModel == P1W50BGA) return {0, 32, 288, 16, -1, false};
  if (eModel == P2Q60 || eModel == Y9) return {24, 92, 56, 32, 90, false};
  if (IsNVMETirnelGroupModel(eModel)) return {4, 72, 36, 32, 70, true};
  return {20, 52, 308, 16, -1, false};
}

// One class-1 exchange with nPayload bytes of pPayload (header + payload in
// one new buffer); the answer, when asked for, in *ppAnswer / *pnAnswer.
int Exchange(const char* strFunction, PDRIVE_INFO pDrive, uint16_t usCode, const unsigned char* pPayload,
             int nPayload, unsigned char** ppAnswer, int* pnAnswer) {
  const int nBytes = nPayload + static_cast<int>(sizeof(NVME_VS_CMD_REQ));
  unsigned char* pRequest = static_cast<unsigned char*>(calloc(static_cast<size_t>(nBytes), 1));
  if (pRequest == nullptr) {
    LogMessage(strFunction, LOGLEVEL_ERROR, "Failed to allocated %d bytes for VS command.", nBytes);
    return QPX_STATUS_MALLOC_FAILED;
  }
  NVME_VS_CMD_REQ header;
  memset(&header, 0, sizeof header);
  header.usCmdClass = SECURITY_VS;
  header.usCmdCode = usCode;
  header.uiPayloadSize = static_cast<uint32_t>(nPayload);
  memcpy(pRequest, &header, sizeof header);
  if (nPayload > 0) memcpy(pRequest + sizeof header, pPayload, static_cast<size_t>(nPayload));
  const int nStatus =
      ProcessVSCommandNVME(pDrive, reinterpret_cast<const NVME_VS_CMD_REQ*>(pRequest), ppAnswer, pnAnswer, nullptr);
  free(pRequest);
  return nStatus;
}

// A partner-set or SMI admin command. bJudged: a rejected completion is
// logged with strRejected and gives 24.
int AdminCommand(const char* strModule, PDRIVE_INFO pDrive, uint8_t ucOpcode, uint32_t uiCDW10, uint32_t uiCDW12,
                 unsigned char* pBuffer, int nBytes, bool bPartner, const char* strFailure, const char* strRejected) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(ucOpcode, uiCDW10);
  cmd.uiCDW12 = uiCDW12;
  if (bPartner)
    return SendNVMEVendorCommand(strModule, pDrive, &cmd, pBuffer, nBytes, kPartnerTimeoutS, strFailure, strRejected);
  const int nStatus = SendNVMEAdminCommand(pDrive, &cmd, pBuffer, nBytes, kSmiTimeoutS);
  if (nStatus != 0) LogMessage(strModule, LOGLEVEL_ERROR, strFailure);
  return nStatus;
}

void CopyHello(DRIVE_MODEL eModel, const unsigned char* pAnswer, int nAnswer, PHELLO_DATA pHello) {
  const HELLO_LAYOUT l = HelloLayout(eModel);
  memcpy(pHello->ucNonce, pAnswer + l.nNonce, sizeof pHello->ucNonce);
  memcpy(pHello->ucMID, pAnswer + l.nMID, static_cast<size_t>(l.nMIDBytes));
  pHello->bIsMIDSize32 = l.nMIDBytes == 32;
  size_t nKey = 256;
  if (l.nKeySize >= 0) {
    nKey = static_cast<size_t>(pAnswer[l.nKeySize] | pAnswer[l.nKeySize + 1] << 8);
    if (nKey > kMaxKeyBytes) nKey = kMaxKeyBytes;
    if (nKey > static_cast<size_t>(nAnswer - l.nKey)) nKey = static_cast<size_t>(nAnswer - l.nKey);
  }
  memcpy(pHello->ucPublicKey, pAnswer + l.nKey, nKey);
  if (l.bSetKeySize) pHello->uiKeySize = static_cast<uint32_t>(nKey);
}

}  // namespace

int VUHelloNVME(PDRIVE_INFO pDrive, PHELLO_DATA pHello) {
  if (pDrive == nullptr || pHello == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (IsSmiModel(pDrive->eModel)) {
    memset(pHello, 0, sizeof *pHello);
    return AdminCommand("VUHelloNVMESMI", pDrive, 0xD2, 0x80, 0xB1, reinterpret_cast<unsigned char*>(pHello),
                        kSmiHelloBytes, false, "SMI Hello NVME VU Command failed!\n", nullptr);
  }
  unsigned char* pAnswer = nullptr;
  int nAnswer = 0;
  const int nStatus = Exchange(__func__, pDrive, kCodeHello, nullptr, 0, &pAnswer, &nAnswer);
  if (nStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Hello VS Command Failed!\n");
    return nStatus;
  }
  const int nMin = pDrive->eModel == P1W50 || pDrive->eModel == P1W50BGA ? kHelloSabvMinBytes : kHelloMinBytes;
  if (pAnswer == nullptr || nAnswer < nMin) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Hello VS command returned less than expected amount of data!\n");
    free(pAnswer);
    return QPX_STATUS_IO_ERROR;
  }
  CopyHello(pDrive->eModel, pAnswer, nAnswer, pHello);
  free(pAnswer);
  return 0;
}

int VUChallengeNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  if (pDrive == nullptr || pBuffer == nullptr || nBufferSize <= 0) return QPX_STATUS_INVALID_PARAMETER;
  if (IsSmiModel(pDrive->eModel))
    return AdminCommand("VUChallengeNVMESMI", pDrive, 0xD1, static_cast<uint32_t>(nBufferSize / 4), 0xB2, pBuffer,
                        nBufferSize, false, "SMI Challenge NVME VU Command failed!\n", nullptr);
  if (IsNVMEPartnerSetModel(pDrive->eModel))
    return AdminCommand("VUChallengeNVMESolvarin", pDrive, 0xFD, 0x12, static_cast<uint32_t>(nBufferSize), pBuffer,
                        nBufferSize, true, "Challenge Unlock VU Command failed on drive %s\n",
                        "Challenge Unlock VU command failed with status code %X\n");
  const int nStatus = Exchange(__func__, pDrive, kCodeChallenge, pBuffer, nBufferSize, nullptr, nullptr);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Challenge command failed with qpx status %d\n", nStatus);
  return nStatus;
}

int VUAuthenticateV2NVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  if (pDrive == nullptr || pBuffer == nullptr || nBufferSize <= 0) return QPX_STATUS_INVALID_PARAMETER;
  if (IsSmiModel(pDrive->eModel) || IsNVMEPartnerSetModel(pDrive->eModel)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const int nStatus = Exchange(__func__, pDrive, kCodeAuthenticateV2, pBuffer, nBufferSize, nullptr, nullptr);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Authenticate command failed with qpx status %d\n", nStatus);
  return nStatus;
}

int VUGoodbyeNVME(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (IsSmiModel(pDrive->eModel))
    return AdminCommand("VUGoodbyeNVMESMI", pDrive, 0xD0, 0, 0xB3, nullptr, 0, false,
                        "SMI Goodbye NVME VU Command failed!\n", nullptr);
  if (IsNVMEPartnerSetModel(pDrive->eModel))
    return AdminCommand("VUGoodbyeNVMESolvarin", pDrive, 0xFC, 0x13, 0, nullptr, 0, true,
                        "Goodbye VU Command failed on drive %s\n", "Goodbye VU command failed with status code %X\n");
  const int nStatus = Exchange(__func__, pDrive, kCodeGoodbye, nullptr, 0, nullptr, nullptr);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Goodbye command failed with qpx status %d\n", nStatus);
  return nStatus;
}

int VUSupAuthNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  if (pDrive == nullptr || pBuffer == nullptr || nBufferSize <= 0) return QPX_STATUS_INVALID_PARAMETER;
  if (IsSmiModel(pDrive->eModel) || IsNVMEPartnerSetModel(pDrive->eModel)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const int nPayload = nBufferSize + (IsNVMETirnelGroupModel(pDrive->eModel) ? 1 : 0);
  if (nPayload > VU_SUPAUTH_MAX_PAYLOAD) return QPX_STATUS_INVALID_PARAMETER;
  // The Tirnel group takes the caller's text with its terminating zero.
  unsigned char aPayload[VU_SUPAUTH_MAX_PAYLOAD] = {0};
  memcpy(aPayload, pBuffer, static_cast<size_t>(nBufferSize));
  const int nStatus = Exchange(__func__, pDrive, kCodeSupAuth, aPayload, nPayload, nullptr, nullptr);
  memset(aPayload, 0, sizeof aPayload);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "SupAuth VS Command Failed!\n");
  return nStatus;
}

int VUWazsupNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char** pOutBuffer,
                 int* pnOutBufferSize) {
  if (pDrive == nullptr || pOutBuffer == nullptr || pnOutBufferSize == nullptr || nBufferSize < 0 ||
      (nBufferSize > 0 && pBuffer == nullptr)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Wazsup VS Command Failed!\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (nBufferSize > VU_WAZSUP_MAX_PAYLOAD) return QPX_STATUS_INVALID_PARAMETER;
  if (IsSmiModel(pDrive->eModel) || IsNVMEPartnerSetModel(pDrive->eModel)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const int nStatus = Exchange(__func__, pDrive, kCodeWazsup, pBuffer, nBufferSize, pOutBuffer, pnOutBufferSize);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Wazsup VS Command Failed!\n");
  return nStatus;
}
