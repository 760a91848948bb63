/*
 * Runs a drive's vendor authentication and reads or changes its authorization, life cycle, debug
 * port and device lock states. Each public call checks its arguments, then picks a route by model:
 * a fixed admin opcode where the call has one for the SMI or partner-set models, else Exchange,
 * which wraps the payload in a class-1 request. Answers to Exchange are heap buffers that the
 * calling function parses and frees, except in VUWazsupNVME, which hands its answer on. Nothing is
 * kept between calls; codes, layouts and answer shapes hang on pDrive->eModel, so a new model has
 * to be placed in several separate model tests.
 */
#include "vu/nvme_authentication.h"

#include <cjson/cJSON.h>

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
// The default hello layout ends here: 16 MID bytes at offset 308 end at 324.
const int kHelloMinBytes = 324;
// The layout with the MID at 288 ends 20 bytes earlier: 288 + 16 = 304.
const int kHelloSabvMinBytes = 304;
// Equals 128 dwords, the 0x80 that VUHelloNVME passes in CDW10; the two have to change together.
const int kSmiHelloBytes = 512;
// Upper limit for a key length read from the drive, applied before the key is copied into
// HELLO_DATA.
const size_t kMaxKeyBytes = 4096;

// Hello, challenge and goodbye reach these models through admin opcodes D2h, D1h and D0h.
// VUAuthenticateV2NVME, VUSupAuthNVME and VUWazsupNVME have no such form and refuse them.
bool IsSmiModel(DRIVE_MODEL eModel) { return eModel == Y3 || eModel == R7; }

// Where a model's hello answer keeps its fields; a key size field of -1:
// 256 key bytes.
struct HELLO_LAYOUT {
  // These are byte offsets into the answer, except nMIDBytes, which is a length (16 or 32).
  // nKeySize is the offset of a two-byte length, low byte first, not the length itself.
  int nNonce, nKey, nMID, nMIDBytes, nKeySize;
  bool bSetKeySize;
};

// The first match wins, so P2Q60 and Y9 get their own row whatever the group test would say of
// them. A model that matches nothing is read with the offsets of the last row rather than refused.
HELLO_LAYOUT HelloLayout(DRIVE_MODEL eModel) {
  if (eModel == Y3W2 || eModel == P1X90 || eModel == P1W50 || eModel == P1W50BGA) return {0, 32, 288, 16, -1, false};
  if (eModel == P2Q60 || eModel == Y9) return {24, 92, 56, 32, 90, false};
  if (IsNVMETirnelGroupModel(eModel)) return {4, 72, 36, 32, 70, true};
  return {20, 52, 308, 16, -1, false};
}

// One class-1 exchange with nPayload bytes of pPayload (header + payload in
// one new buffer); the answer, when asked for, in *ppAnswer / *pnAnswer.
int Exchange(const char* strFunction, PDRIVE_INFO pDrive, uint16_t usCode, const unsigned char* pPayload,
             int nPayload, unsigned char** ppAnswer, int* pnAnswer, uint8_t* pucFormat = nullptr,
             uint8_t ucInputFormat = 0) {
  const int nBytes = nPayload + static_cast<int>(sizeof(NVME_VS_CMD_REQ));
  unsigned char* pRequest = static_cast<unsigned char*>(calloc(static_cast<size_t>(nBytes), 1));
  if (pRequest == nullptr) {
    LogMessage(strFunction, LOGLEVEL_ERROR, "Failed to allocated %d bytes for VS command.", nBytes);
    return QPX_STATUS_MALLOC_FAILED;
  }
  NVME_VS_CMD_REQ header;
  memset(&header, 0, sizeof header);
  // VUSetDeviceLockState passes 2 here with its 33-byte record; the other calls leave the default
  // 0.
  header.ucInputDataFormat = ucInputFormat;
  header.usCmdClass = SECURITY_VS;
  header.usCmdCode = usCode;
  header.uiPayloadSize = static_cast<uint32_t>(nPayload);
  memcpy(pRequest, &header, sizeof header);
  // Calls without a payload pass null for pPayload, so the copy has to be skipped for them.
  if (nPayload > 0) memcpy(pRequest + sizeof header, pPayload, static_cast<size_t>(nPayload));
  const int nStatus =
      ProcessVSCommandNVME(pDrive, reinterpret_cast<const NVME_VS_CMD_REQ*>(pRequest), ppAnswer, pnAnswer, pucFormat);
  // The request belongs to this function and is freed after success and failure alike. An answer,
  // when asked for, passes to the caller.
  free(pRequest);
  return nStatus;
}

// A partner-set or SMI admin command. bJudged: a rejected completion is
// logged with strRejected and gives 24.
int AdminCommand(const char* strModule, PDRIVE_INFO pDrive, uint8_t ucOpcode, uint32_t uiCDW10, uint32_t uiCDW12,
                 unsigned char* pBuffer, int nBytes, bool bPartner, const char* strFailure, const char* strRejected) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(ucOpcode, uiCDW10);
  // What CDW12 means depends on the caller: the partner challenge puts its buffer size there, the
  // SMI calls a code from B1h to B3h.
  cmd.uiCDW12 = uiCDW12;
  if (bPartner)
    return SendNVMEVendorCommand(strModule, pDrive, &cmd, pBuffer, nBytes, kPartnerTimeoutS, strFailure, strRejected);
  const int nStatus = SendNVMEAdminCommand(pDrive, &cmd, pBuffer, nBytes, kSmiTimeoutS);
  // The SMI text is itself the format string and gets no arguments, so it must hold no %
  // conversion. strRejected is not used on this path, and the SMI callers pass null for it.
  if (nStatus != 0) LogMessage(strModule, LOGLEVEL_ERROR, strFailure);
  return nStatus;
}

// Relies on the minimum length checked by VUHelloNVME: nonce and MID are copied without a further
// test. uiKeySize is written only for a layout with bSetKeySize; otherwise the caller's value
// stays as it was.
void CopyHello(DRIVE_MODEL eModel, const unsigned char* pAnswer, int nAnswer, PHELLO_DATA pHello) {
  const HELLO_LAYOUT l = HelloLayout(eModel);
  memcpy(pHello->ucNonce, pAnswer + l.nNonce, sizeof pHello->ucNonce);
  memcpy(pHello->ucMID, pAnswer + l.nMID, static_cast<size_t>(l.nMIDBytes));
  pHello->bIsMIDSize32 = l.nMIDBytes == 32;
  // The checked minimum covers a key of this fixed size: it ends at 52 + 256 = 308 in one layout
  // and at 32 + 256 = 288 in the other.
  size_t nKey = 256;
  if (l.nKeySize >= 0) {
    // The length comes from the drive and is therefore limited twice. The bytes 00 02 give 512,
    // but a 324-byte answer with the key at 72 holds only 324 - 72 = 252 more, so 252 bytes are
    // copied. The subtraction stays positive because the key offsets lie far below the minimum
    // answer length.
    nKey = static_cast<size_t>(pAnswer[l.nKeySize] | pAnswer[l.nKeySize + 1] << 8);
    if (nKey > kMaxKeyBytes) nKey = kMaxKeyBytes;
    if (nKey > static_cast<size_t>(nAnswer - l.nKey)) nKey = static_cast<size_t>(nAnswer - l.nKey);
  }
  memcpy(pHello->ucPublicKey, pAnswer + l.nKey, nKey);
  if (l.bSetKeySize) pHello->uiKeySize = static_cast<uint32_t>(nKey);
}

// These models take the state codes 0x11, 0x12 and 0x14 where others take 0x07, 0x06 and 0x05.
// VUSetAuthorizationStateNVME does not use this test but a shorter list of its own.
bool IsNewerStateModel(DRIVE_MODEL eModel) {
  return eModel == P1Z40 || eModel == P1Z60 || eModel == Y2S || eModel == P2Q60 || eModel == P1W50 || eModel == Y9 ||
         eModel == P1W50BGA;
}

// The number strMember of a JSON answer (not zero-terminated); 0 when the
// answer is not JSON or has no such number.
double JsonNumber(const unsigned char* pAnswer, int nAnswer, const char* strMember) {
  // A failed parse gives null, which the cJSON calls below accept: the lookup returns null, the
  // number test is false and the delete does nothing. The value is copied out before the tree that
  // holds it is deleted.
  cJSON* pRoot = cJSON_ParseWithLength(reinterpret_cast<const char*>(pAnswer), static_cast<size_t>(nAnswer));
  const cJSON* pItem = cJSON_GetObjectItemCaseSensitive(pRoot, strMember);
  const double dValue = cJSON_IsNumber(pItem) ? pItem->valuedouble : 0;
  cJSON_Delete(pRoot);
  return dValue;
}

// A class-1 exchange whose answer must not be empty: strFailed / strEmpty
// logged, the answer returned in *ppAnswer (freed by the caller).
int StateQuery(const char* strFunction, PDRIVE_INFO pDrive, uint16_t usCode, const char* strFailed,
               const char* strEmpty, unsigned char** ppAnswer, int* pnAnswer, uint8_t* pucFormat) {
  *ppAnswer = nullptr;
  *pnAnswer = 0;
  // State queries carry no payload; the command code alone says which state is wanted.
  const int nStatus = Exchange(strFunction, pDrive, usCode, nullptr, 0, ppAnswer, pnAnswer, pucFormat);
  if (nStatus != 0) {
    LogMessage(strFunction, LOGLEVEL_ERROR, strFailed);
    return nStatus;
  }
  // After this test a successful return means at least one byte, which lets
  // VUGetAuthorizationStateNVME read pAnswer[0] without a length check of its own. Freeing a null
  // answer does nothing.
  if (*ppAnswer == nullptr || *pnAnswer <= 0) {
    LogMessage(strFunction, LOGLEVEL_ERROR, strEmpty);
    free(*ppAnswer);
    *ppAnswer = nullptr;
    return QPX_STATUS_IO_ERROR;
  }
  return 0;
}

}  // namespace

// For SMI models the command uses *pHello itself as its data buffer, cleared first. For the others
// *pHello is written only once a long enough answer has arrived, so a failure leaves it unchanged.
int VUHelloNVME(PDRIVE_INFO pDrive, PHELLO_DATA pHello) {
  if (pDrive == nullptr || pHello == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (IsSmiModel(pDrive->eModel)) {
    memset(pHello, 0, sizeof *pHello);
    // CDW10 gives the transfer length in dwords: 0x80 is 128, and 128 * 4 = 512 bytes.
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
  // The two models with the lower limit use the layout that ends at 304. Y3W2 and P1X90 share that
  // layout but are still held to 324.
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

// Sends the caller's buffer as it is, with its size in the unit of each route. For 256 bytes that
// is 64 dwords in CDW10 for SMI models, 256 in CDW12 for the partner set, and 256 as payload size
// in the request header for the rest.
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

// Exists only as a class-1 exchange, so the models with admin opcodes of their own are turned away
// before anything is sent.
int VUAuthenticateV2NVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  if (pDrive == nullptr || pBuffer == nullptr || nBufferSize <= 0) return QPX_STATUS_INVALID_PARAMETER;
  if (IsSmiModel(pDrive->eModel) || IsNVMEPartnerSetModel(pDrive->eModel)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const int nStatus = Exchange(__func__, pDrive, kCodeAuthenticateV2, pBuffer, nBufferSize, nullptr, nullptr);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Authenticate command failed with qpx status %d\n", nStatus);
  return nStatus;
}

// Carries no data on any route, so the buffer is null and the size 0. The partner set tells it
// from other FCh commands by 13h in CDW10; 14h and 16h set states.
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
  // The added byte counts towards the limit: a text of exactly VU_SUPAUTH_MAX_PAYLOAD bytes is
  // accepted for other models but refused for the Tirnel group.
  const int nPayload = nBufferSize + (IsNVMETirnelGroupModel(pDrive->eModel) ? 1 : 0);
  if (nPayload > VU_SUPAUTH_MAX_PAYLOAD) return QPX_STATUS_INVALID_PARAMETER;
  // The Tirnel group takes the caller's text with its terminating zero.
  unsigned char aPayload[VU_SUPAUTH_MAX_PAYLOAD] = {0};
  // Copies only the caller's bytes; the extra byte sent for the Tirnel group is still zero from
  // the initialiser.
  memcpy(aPayload, pBuffer, static_cast<size_t>(nBufferSize));
  const int nStatus = Exchange(__func__, pDrive, kCodeSupAuth, aPayload, nPayload, nullptr, nullptr);
  memset(aPayload, 0, sizeof aPayload);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "SupAuth VS Command Failed!\n");
  return nStatus;
}

// The payload is optional: size 0 may come with a null pBuffer, while a positive size needs one.
// On success the answer buffer goes to the caller, who has to release it with free. Its length is
// not checked here, so the caller must test it before reading.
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

// Three forms exist: the partner set takes the state in CDW13 without data, the models listed
// below take four bytes with code 0x13, and the rest take one byte with code 0x04.
int VUSetAuthorizationStateNVME(PDRIVE_INFO pDrive, uint8_t bcAuthState) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (IsNVMEPartnerSetModel(pDrive->eModel)) {
    NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(0xFC, 0x14);
    cmd.uiCDW13 = bcAuthState;
    return SendNVMEVendorCommand("VUSetAuthStateNVMESolvarin", pDrive, &cmd, nullptr, 0, kPartnerTimeoutS,
                                 "Set Auth State VU Command failed on drive %s\n",
                                 "Set Auth State VU command failed with status code %X\n");
  }
  const DRIVE_MODEL m = pDrive->eModel;
  // Narrower than IsNewerStateModel: P1Z60 and Y2S are not in it, so they are set with the
  // one-byte form although their state is read with code 0x14.
  if (m == P1Z40 || m == P2Q60 || m == P1W50 || m == Y9 || m == P1W50BGA) {
    // Widened to send four bytes in host order: on a little-endian host state 1 goes out as 01 00
    // 00 00.
    const uint32_t uiState = bcAuthState;
    return Exchange(__func__, pDrive, 0x13, reinterpret_cast<const unsigned char*>(&uiState), 4, nullptr, nullptr);
  }
  // Only bit 0 is sent: 3 becomes 1 and 2 becomes 0.
  const unsigned char ucState = bcAuthState & 1;
  return Exchange(__func__, pDrive, 0x04, &ucState, 1, nullptr, nullptr);
}

// *bAuthState is written only when the result is 0, so a caller must check the status before using
// it. The answer may be JSON, a binary record or a plain byte; the format reported with it decides
// how it is read.
int VUGetAuthorizationStateNVME(PDRIVE_INFO pDrive, bool* bAuthState) {
  if (pDrive == nullptr || bAuthState == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const DRIVE_MODEL m = pDrive->eModel;
  if (IsNVMEPartnerSetModel(m)) {
    unsigned char aAnswer[2] = {0};
    NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(0xFA, 0x15);
    cmd.uiCDW12 = 2;
    const int nStatus = SendNVMEVendorCommand("VUGetAuthStateNVMESolvarin", pDrive, &cmd, aAnswer, 2, kPartnerTimeoutS,
                                              "Get Auth State VU Command failed on drive %s\n",
                                              "Get Auth State VU command failed with status code %X\n");
    // Only the value 1 reads as true here, as with the plain byte below, while the JSON and record
    // forms take any non-zero value.
    if (nStatus == 0) *bAuthState = aAnswer[0] == 1;
    return nStatus;
  }
  unsigned char* pAnswer = nullptr;
  int nAnswer = 0;
  uint8_t ucFormat = 0;
  // On failure StateQuery leaves nothing to parse, so the function can return at once.
  int nStatus = StateQuery(__func__, pDrive, IsNewerStateModel(m) ? 0x14 : 0x05,
                           "Get Authorization State VS command failed!\n",
                           "Get Authorization State VS command reports 0 size payload!\n", &pAnswer, &nAnswer, &ucFormat);
  if (nStatus != 0) return nStatus;
  // Format 1 is JSON. For Y3W2 and P1X90 it is not parsed: such an answer also fails the test for
  // format 2 and ends in the last branch, which looks at the first byte only. A JSON answer
  // without the wanted member reads as false and still returns 0.
  if (ucFormat == 1 && m != Y3W2 && m != P1X90) {
    const bool bLockName = m == P1Z40 || m == P1Z60 || m == Y2S || m == P2Q60 || m == Y9;
    *bAuthState = JsonNumber(pAnswer, nAnswer, bLockName ? "DeviceLockState" : "AuthState") != 0;
  } else if (ucFormat == 2) {
    // The flag sits at byte 32: a shorter answer is an I/O error, not a read past it.
    if (nAnswer > 32)
      *bAuthState = pAnswer[32] != 0;
    else
      nStatus = QPX_STATUS_IO_ERROR;
  } else {
    *bAuthState = pAnswer[0] == 1;
  }
  free(pAnswer);
  return nStatus;
}

// The partner set takes the state in CDW13, the newer models as four bytes with code 0x12, the
// rest as one byte with code 0x06.
int VUSetLifeCycleStateNVME(PDRIVE_INFO pDrive, uint8_t ucLCState) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const DRIVE_MODEL m = pDrive->eModel;
  // State 0 can be requested only for the newer models. The test stands before the routes, so it
  // also holds for a partner-set model outside that list.
  if (ucLCState == 0 && !IsNewerStateModel(m)) return QPX_STATUS_INVALID_PARAMETER;
  if (IsNVMEPartnerSetModel(m)) {
    NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(0xFC, 0x16);
    cmd.uiCDW13 = static_cast<uint32_t>(ucLCState * 2) & 0xF6;
    return SendNVMEVendorCommand("VUSetLifeCycleStateNVMESolvarin", pDrive, &cmd, nullptr, 0, kPartnerTimeoutS,
                                 "Set Lifecycle State VU Command failed on drive %s\n",
                                 "Set Lifecycle State VU command failed with status code %X\n");
  }
  if (IsNewerStateModel(m)) {
    const uint32_t uiState = ucLCState;
    return Exchange(__func__, pDrive, 0x12, reinterpret_cast<const unsigned char*>(&uiState), 4, nullptr, nullptr);
  }
  // The state sits one bit up in the byte sent: 3 goes out as 6. The mask keeps the low four bits,
  // so the largest value is 15 * 2 = 30.
  const unsigned char ucState = static_cast<unsigned char>((ucLCState & 0x0F) * 2);
  return Exchange(__func__, pDrive, 0x06, &ucState, 1, nullptr, nullptr);
}

// On success *puiLifeCycleState has been written; on failure it keeps the caller's value. A 0 can
// mean state 0, but also a model without this query or a JSON answer without the number.
int VUGetLifeCycleStateNVME(PDRIVE_INFO pDrive, uint32_t* puiLifeCycleState) {
  if (pDrive == nullptr || puiLifeCycleState == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const DRIVE_MODEL m = pDrive->eModel;
  if (IsNVMEPartnerSetModel(m)) {
    unsigned char aAnswer[3] = {0};
    NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(0xFA, 0x17);
    // CDW12 is the answer length in bytes and has to match the size of aAnswer; only the first
    // byte is used afterwards.
    cmd.uiCDW12 = 3;
    const int nStatus = SendNVMEVendorCommand("VUGetLifeCycleStateNVMESolvarin", pDrive, &cmd, aAnswer, 3,
                                              kPartnerTimeoutS, "Get Lifecycle State VU Command failed on drive %s\n",
                                              "Get Lifecycle State VU command failed with status code %X\n");
    if (nStatus == 0) *puiLifeCycleState = aAnswer[0];
    return nStatus;
  }
  // These models are not asked at all: they report state 0 with success and no command is sent.
  if (m == Y3 || m == Y3W2 || m == P1X90 || m == R7) {
    *puiLifeCycleState = 0;
    return 0;
  }
  unsigned char* pAnswer = nullptr;
  int nAnswer = 0;
  const int nStatus = StateQuery(__func__, pDrive, IsNewerStateModel(m) ? 0x11 : 0x07,
                                 "Get Life Cycle State VS command failed!\n",
                                 "Get Life Cycle State VS command reports 0 size payload!\n", &pAnswer, &nAnswer, nullptr);
  if (nStatus != 0) return nStatus;
  *puiLifeCycleState = 0;
  // The member name depends on the model. This first list is queried with code 0x07, the newer
  // models with 0x11. For a model in neither list the answer is dropped and the 0 set above
  // stands.
  if (m == P1X80 || m == Y8 || m == P1X80S || m == P1Z40V)
    *puiLifeCycleState = static_cast<uint32_t>(JsonNumber(pAnswer, nAnswer, "LifeCycleState"));
  else if (IsNewerStateModel(m))
    *puiLifeCycleState = static_cast<uint32_t>(JsonNumber(pAnswer, nAnswer, "DeviceState"));
  free(pAnswer);
  return 0;
}

namespace {

// Entries begin right behind the two-byte repeat count at 34 and 35.
const int kPortStateFirstEntry = 36;
const int kPortStateRepeatCount = 34;

// First entry of a JSON "DebugPort" array whose "PortId" is usPort.
void ParseJsonPorts(const unsigned char* pAnswer, int nAnswer, uint16_t usPort, uint8_t* pucState,
                    uint16_t* pusChangeNum) {
  // An answer that is not JSON gives null here; the lookups then find nothing, the loop does not
  // run and both outputs keep their values.
  cJSON* pRoot = cJSON_ParseWithLength(reinterpret_cast<const char*>(pAnswer), static_cast<size_t>(nAnswer));
  const cJSON* pVer = cJSON_GetObjectItemCaseSensitive(pRoot, "structVer");
  LogMessage("VUGetDebugPortStateNVME", LOGLEVEL_INFO, "Get Debug Port State VS command structVer: %d \n",
             cJSON_IsNumber(pVer) ? pVer->valueint : 0);
  const cJSON* pEntry = nullptr;
  cJSON_ArrayForEach(pEntry, cJSON_GetObjectItemCaseSensitive(pRoot, "DebugPort")) {
    // A missing or non-numeric member counts as 0, so an entry without a PortId is taken as port
    // 0.
    auto number = [&](const char* strName) {
      const cJSON* p = cJSON_GetObjectItemCaseSensitive(pEntry, strName);
      return cJSON_IsNumber(p) ? p->valueint : 0;
    };
    if (number("PortId") != usPort) continue;
    *pucState = static_cast<uint8_t>(number("State"));
    *pusChangeNum = static_cast<uint16_t>(number("ChangeNum"));
    break;
  }
  cJSON_Delete(pRoot);
}

// SABRUNEV_PORT_STATE entries, as many as the repeat count but never past
// the answer: 7 when the count names entries the answer does not hold.
int ParseSabrunevPorts(const unsigned char* pAnswer, int nAnswer, uint16_t usPort, uint8_t* pucState,
                       uint16_t* pusChangeNum) {
  // The count is read from bytes 34 and 35, so the answer must reach at least the first entry
  // offset.
  if (nAnswer < kPortStateFirstEntry) return QPX_STATUS_IO_ERROR;
  const int nCount = pAnswer[kPortStateRepeatCount] | pAnswer[kPortStateRepeatCount + 1] << 8;
  for (int i = 0; i < nCount; ++i) {
    // Each entry takes four bytes: port, state, change number and one that is not read. The second
    // entry starts at 36 + 4 = 40.
    const int nAt = kPortStateFirstEntry + 4 * i;
    // Tested per entry, so a port found earlier still succeeds in a short answer. With a count of
    // 2 and 40 bytes, the first entry can match; going on to the second needs 44 bytes and gives
    // an I/O error.
    if (nAt + 4 > nAnswer) return QPX_STATUS_IO_ERROR;
    // The entry holds one byte for the port, so a usPort above 255 matches nothing. Without a
    // match the result is 0 and the outputs stay unchanged.
    if (pAnswer[nAt] != usPort) continue;
    *pucState = pAnswer[nAt + 1];
    *pusChangeNum = pAnswer[nAt + 2];
    break;
  }
  return 0;
}

}  // namespace

// One command code, 0x09, is answered in three shapes by model: JSON, a counted table, or fixed
// positions. Success does not prove that the port was found, because the parsers leave the outputs
// alone when it is absent; callers should set them beforehand.
int VUGetDebugPortStateNVME(PDRIVE_INFO pDrive, uint16_t usPort, uint8_t* pucState, uint16_t* pusChangeNum) {
  if (pDrive == nullptr || pucState == nullptr || pusChangeNum == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const DRIVE_MODEL m = pDrive->eModel;
  const bool bJson = m == P1X80 || m == Y8 || m == P1X80S;
  const bool bSabrunev = m == P1U70IT || m == Y3W2 || m == P1X90 || m == P3H30;
  const bool bFixed = m == P1W50 || m == P1W50BGA;
  // Refused before the query, since the answer of another model could not be parsed.
  if (!bJson && !bSabrunev && !bFixed) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Support added only for Mirovelle model!\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  unsigned char* pAnswer = nullptr;
  int nAnswer = 0;
  int nStatus = StateQuery(__func__, pDrive, 0x09, "Get Debug Port State VS command failed!\n",
                           "Get Debug Port State VS command reports 0 size payload!\n", &pAnswer, &nAnswer, nullptr);
  if (nStatus != 0) return nStatus;
  if (bJson) {
    ParseJsonPorts(pAnswer, nAnswer, usPort, pucState, pusChangeNum);
  } else if (bSabrunev) {
    nStatus = ParseSabrunevPorts(pAnswer, nAnswer, usPort, pucState, pusChangeNum);
  } else if (usPort == 1 || usPort == 2) {
    // These are the state bytes of the first two table entries: 36 + 1 = 37 and 40 + 1 = 41. This
    // shape gives no change number, so *pusChangeNum is not written.
    const int nAt = usPort == 1 ? 37 : 41;
    if (nAt < nAnswer)
      *pucState = pAnswer[nAt];
    else
      nStatus = QPX_STATUS_IO_ERROR;
  }
  // Only a parsing failure can reach this message; a failed query has already returned above.
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Get Debug Port State VS command reports invalid payload size!\n");
  free(pAnswer);
  return nStatus;
}

// Reads the state first and sends the change only when it differs. A failed read therefore ends
// the call before anything is changed.
int VUSetDebugPortStateNVME(PDRIVE_INFO pDrive, uint16_t usPort, uint8_t ucStateVal) {
  if (pDrive == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid Input Parameter!\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const DRIVE_MODEL m = pDrive->eModel;
  if (!(m == P1X80 || m == P1U70IT || m == Y8 || m == P1X80S || m == Y3W2 || m == P1X90 || m == P1W50 ||
        m == P3H30 || m == P1W30 || m == P1W50BGA)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Command not supported for this model!\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // Given start values because the query can succeed without writing them.
  uint8_t ucState = 0;
  uint16_t usChangeNum = 0;
  int nStatus = VUGetDebugPortStateNVME(pDrive, usPort, &ucState, &usChangeNum);
  if (nStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Debug Port Information !\n");
    return nStatus;
  }
  if (ucState == ucStateVal) {
    LogMessage(__func__, LOGLEVEL_INFO, "Already device in the same state so return success!\n");
    return 0;
  }
  // The port goes out low byte first, then the state: port 0x0102 with state 1 is sent as 02 01
  // 01.
  const unsigned char aPayload[3] = {static_cast<unsigned char>(usPort & 0xFF), static_cast<unsigned char>(usPort >> 8),
                                     ucStateVal};
  nStatus = Exchange(__func__, pDrive, 0x08, aPayload, 3, nullptr, nullptr);
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Set Debug Port State VS command failed!\n");
  return nStatus;
}

namespace {

const int kLockRecordBytes = 33;  // the device-lock record; the state at byte 32

}  // namespace

// Uses Exchange rather than StateQuery, so it has to check for a missing answer itself.
// *ucDeviceLockState is written only when the answer has the size expected for the model.
int VUGetDeviceLockState(PDRIVE_INFO pDrive, uint8_t* ucDeviceLockState) {
  if (pDrive == nullptr || ucDeviceLockState == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const DRIVE_MODEL m = pDrive->eModel;
  const bool bFirstByte = m == Y3W2 || m == P1X90;
  const bool bTirnel = IsNVMETirnelGroupModel(m);
  // Code 0x14 serves the first-byte models and the Tirnel group; the models tested next use 0x10
  // instead.
  uint16_t usCode = 0x14;
  if (m == P1U70IT || m == P3H10 || m == P3H30 || m == P1W30)
    usCode = 0x10;
  else if (!bFirstByte && !bTirnel)
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  unsigned char* pAnswer = nullptr;
  int nAnswer = 0;
  int nStatus = Exchange(__func__, pDrive, usCode, nullptr, 0, &pAnswer, &nAnswer);
  if (nStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Get Device Lock State VS command failed!\n");
    return nStatus;
  }
  // Three length rules apply: at least one byte, at least 33, or exactly 33. A 40-byte answer is
  // accepted for the Tirnel group but refused for P3H30. The null test comes first because an
  // exchange can succeed without an answer.
  const bool bSized = pAnswer != nullptr && (bFirstByte ? nAnswer >= 1
                                             : bTirnel  ? nAnswer >= kLockRecordBytes
                                                        : nAnswer == kLockRecordBytes);
  if (bSized) {
    *ucDeviceLockState = bFirstByte ? pAnswer[0] : pAnswer[kLockRecordBytes - 1];
  } else {
    LogMessage(__func__, LOGLEVEL_ERROR, "Get Device Lock State VS command reports invalid payload size!\n");
    nStatus = QPX_STATUS_IO_ERROR;
  }
  // Reached with a good and a bad answer alike; free accepts null.
  free(pAnswer);
  return nStatus;
}

// The payload form depends on the model: one byte, a 33-byte record or four bytes. The first
// matching branch wins, so a model named in the first two does not reach the group test.
int VUSetDeviceLockState(PDRIVE_INFO pDrive, uint8_t ucDeviceLockState) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const DRIVE_MODEL m = pDrive->eModel;
  int nStatus = QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if (m == Y3W2 || m == P1X90) {
    nStatus = Exchange(__func__, pDrive, 0x13, &ucDeviceLockState, 1, nullptr, nullptr);
  } else if (m == P1U70IT || m == P3H30) {
    // The lock record: header version length 4, data length 1, the state.
    unsigned char aRecord[kLockRecordBytes] = {0};
    aRecord[4] = 4;
    aRecord[16] = 1;
    // The same offset from which VUGetDeviceLockState reads the state in a record of this size.
    aRecord[32] = ucDeviceLockState;
    // The final 2 is the input format, which tells the drive that the payload is a record; the
    // null before it means that no answer format is wanted.
    nStatus = Exchange(__func__, pDrive, 0x11, aRecord, kLockRecordBytes, nullptr, nullptr, nullptr, 2);
  } else if (m == P3H10 || m == P1W30 || IsNVMETirnelGroupModel(m)) {
    // P3H10 and P1W30 land here although their state is read as a 33-byte record with code 0x10:
    // setting and reading use different forms for them.
    const uint32_t uiState = ucDeviceLockState;
    nStatus = Exchange(__func__, pDrive, 0x13, reinterpret_cast<const unsigned char*>(&uiState), 4, nullptr, nullptr);
  } else {
    // Still the not-supported status set at the start; nothing was sent, so the failure message
    // below is skipped.
    return nStatus;
  }
  if (nStatus != 0) LogMessage(__func__, LOGLEVEL_ERROR, "Set Device Lock State VS command failed!\n");
  return nStatus;
}
