/*
 * Encodes tokens into a command buffer, decodes them from a response buffer and holds the UIDs
 * that the calls are built from. The adding functions end in AppendBytes, which checks the room
 * and moves nCurrCmdPos; the reading functions take bytes at nCurrRespPos and move it past them.
 * Both positions live in the TCGCOMMAND, so the order of calls is the order of tokens on the wire.
 * Reading is bounded by ResponseTokenEnd, which caps the length stated by the drive at the buffer
 * size.
 */
#include "cmdset/tcg_tokens.h"

#include <cstring>

#include "base/log.h"

// The UIDs are stored in the byte order they have on the wire, so AddTokenUID and CompareUID use
// them without conversion.
const UID kTcgSmUid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
// Stands for whichever SP the session is open on; Authenticate and RevertSP are invoked on it.
const UID kTcgThisSpUid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
const UID kTcgAdminSpUid = {0x00, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00, 0x01};
const UID kTcgLockingSpUid = {0x00, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00, 0x02};
const UID kTcgLockingTableUid = {0x00, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00};
const UID kTcgPsidAuthorityUid = {0x00, 0x00, 0x00, 0x09, 0x00, 0x01, 0xFF, 0x01};
const UID kTcgSidAuthorityUid = {0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x06};
const UID kTcgCPinMsidUid = {0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x84, 0x02};
const UID kTcgStartSessionUid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x02};
const UID kTcgSyncSessionUid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x03};
// Revert is invoked on the UID of an SP, here the Admin SP, while RevertSP is invoked on
// kTcgThisSpUid; the two cannot be swapped.
const UID kTcgRevertUid = {0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x02, 0x02};
const UID kTcgRevertSpUid = {0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x11};
// Authenticate has one UID for Opal and another for Enterprise: ActivateTCGOPAL uses this one and
// PSIDRevertTCGE the next.
const UID kTcgAuthenticateUid = {0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x1C};
const UID kTcgEAuthenticateUid = {0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x0C};
const UID kTcgGetUid = {0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x16};
const UID kTcgActivateUid = {0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x02, 0x03};

namespace {

// The length field has 11 bits, three in the first header byte and eight in the second, which
// gives 7FFh at most.
constexpr size_t kMaxByteString = 2047;  // medium atom

// 0 when nLength more bytes fit in the command buffer.
QPX_STATUS CheckRoom(const TCGCOMMAND* pCommand, size_t nLength) {
  if (pCommand == nullptr || pCommand->pCmdBuf == nullptr) return QPX_STATUS_MALLOC_FAILED;
  // The subtraction relies on nCurrCmdPos being no larger than TCG_BUFFER_SIZE. AppendBytes keeps
  // it so by advancing only after this check has passed.
  if (pCommand->nCurrCmdPos < 0 || nLength > static_cast<size_t>(TCG_BUFFER_SIZE - pCommand->nCurrCmdPos)) {
    LogMessage("TCG", LOGLEVEL_ERROR, "TCG command does not fit in %d bytes!", TCG_BUFFER_SIZE);
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

// When the bytes do not fit, neither the buffer nor the position changes, so the tokens written
// before stay intact.
QPX_STATUS AppendBytes(PTCGCOMMAND pCommand, const unsigned char* pBytes, size_t nLength) {
  const QPX_STATUS eStatus = CheckRoom(pCommand, nLength);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  memcpy(pCommand->pCmdBuf + pCommand->nCurrCmdPos, pBytes, nLength);
  pCommand->nCurrCmdPos += static_cast<int>(nLength);
  return QPX_STATUS_SUCCESS;
}

// Bytes of the response still to be read from nCurrRespPos.
int BytesLeft(const TCGCOMMAND* pCommand) {
  // A missing buffer or a position outside the tokens counts as nothing left, so the readers fail
  // on their usual length test without touching memory.
  if (pCommand->pRespBuf == nullptr || pCommand->nCurrRespPos < 0) return 0;
  const int nLeft = ResponseTokenEnd(pCommand) - pCommand->nCurrRespPos;
  return nLeft > 0 ? nLeft : 0;
}

QPX_STATUS TokenPastEnd(int nNeeded, int nLeft) {
  LogMessage("TCG", LOGLEVEL_ERROR, "Token of %d bytes runs past the %d bytes left in the response!", nNeeded,
             nLeft);
  return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
}

}  // namespace

// The byte goes out unchanged, which also makes this a way to write the numbers 0 to 63, whose
// tiny atom is the value itself.
QPX_STATUS AddBasicToken(PTCGCOMMAND pCommand, unsigned char ucToken) { return AppendBytes(pCommand, &ucToken, 1); }

// Below 64 the number is a tiny atom, otherwise a short atom of 1, 2, 4 or 8 bytes. 200 becomes 81
// C8 and 1234h becomes 82 12 34; a value that needs three bytes is padded to four.
QPX_STATUS AddTokenNumber(PTCGCOMMAND pCommand, unsigned long long ullValue) {
  if (ullValue < 64) return AddBasicToken(pCommand, static_cast<unsigned char>(ullValue));
  size_t nBytes = 8;
  if (ullValue < 0x100ULL) {
    nBytes = 1;
  } else if (ullValue < 0x10000ULL) {
    nBytes = 2;
  } else if (ullValue < 0x100000000ULL) {
    nBytes = 4;
  }
  unsigned char aucToken[9];
  aucToken[0] = static_cast<unsigned char>(0x80 | nBytes);
  // The most significant byte goes first: for a two-byte number the shifts are 8 and then 0.
  for (size_t i = 0; i < nBytes; ++i) aucToken[1 + i] = static_cast<unsigned char>(ullValue >> (8 * (nBytes - 1 - i)));
  return AppendBytes(pCommand, aucToken, 1 + nBytes);
}

QPX_STATUS AddTokenUID(PTCGCOMMAND pCommand, const UID sUID) {
  // The size is taken from the type because sUID, an array parameter, is only a pointer here.
  unsigned char aucToken[1 + sizeof(UID)];
  aucToken[0] = TCG_ATOM_UID;
  memcpy(aucToken + 1, sUID, sizeof(UID));
  return AppendBytes(pCommand, aucToken, sizeof aucToken);
}

// Up to 15 bytes the length fits in the four low bits of a one-byte header; from 16 to 2047 the
// header has two bytes. For 300 bytes (012Ch) the first carries 1 in its low bits and the second
// is 2Ch. An empty string is allowed, even with a null pointer, and gives a header alone.
QPX_STATUS AddTokeByteString(PTCGCOMMAND pCommand, const unsigned char* pBytes, size_t nLength) {
  if (pBytes == nullptr && nLength != 0) return QPX_STATUS_INVALID_PARAMETER;
  if (nLength > kMaxByteString) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aucHeader[2];
  size_t nHeader = 1;
  if (nLength < 16) {
    aucHeader[0] = static_cast<unsigned char>(TCG_ATOM_SHORT_BYTES | nLength);
  } else {
    aucHeader[0] = static_cast<unsigned char>(TCG_ATOM_MEDIUM_BYTES | (nLength >> 8));
    aucHeader[1] = static_cast<unsigned char>(nLength & 0xFF);
    nHeader = 2;
  }
  // Header and bytes go in together or not at all.
  QPX_STATUS eStatus = CheckRoom(pCommand, nHeader + nLength);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AppendBytes(pCommand, aucHeader, nHeader);
  if (eStatus == QPX_STATUS_SUCCESS && nLength) eStatus = AppendBytes(pCommand, pBytes, nLength);
  return eStatus;
}

// The terminating zero is not sent. Data that may contain zero bytes, such as the MSID, has to use
// the overload with a length.
QPX_STATUS AddTokeByteString(PTCGCOMMAND pCommand, const char* strByteString) {
  if (strByteString == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  return AddTokeByteString(pCommand, reinterpret_cast<const unsigned char*>(strByteString), strlen(strByteString));
}

// Gives the position just past the last token. The subpacket length is big-endian, so 00 00 00 28
// gives 56 + 40 = 96. The sum is kept in 64 bits so that a length near FFFFFFFFh cannot wrap to a
// small value.
int ResponseTokenEnd(const TCGCOMMAND* pCommand) {
  if (pCommand == nullptr || pCommand->pRespBuf == nullptr) return 0;
  const unsigned char* p = pCommand->pRespBuf + offsetof(OPALCOMPACKET, sSubPacket.aucLength);
  const unsigned long long ullLength = (static_cast<unsigned long long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  const unsigned long long ullEnd = TCG_TOKENS_OFFSET + ullLength;
  return ullEnd < TCG_BUFFER_SIZE ? static_cast<int>(ullEnd) : TCG_BUFFER_SIZE;
}

QPX_STATUS GetTokenByte(PTCGCOMMAND pCommand, unsigned char* pucToken) {
  if (pCommand == nullptr || pucToken == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (BytesLeft(pCommand) < 1) return TokenPastEnd(1, 0);
  *pucToken = pCommand->pRespBuf[pCommand->nCurrRespPos++];
  return QPX_STATUS_SUCCESS;
}

// The position moves only on success, so after a failure the offending token is still next. The
// first byte is checked before the full length, so a different token is reported as such and not
// as a UID cut short.
QPX_STATUS GetTokenUID(PTCGCOMMAND pCommand, UID pUid) {
  if (pCommand == nullptr || pUid == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nLeft = BytesLeft(pCommand);
  if (nLeft < 1) return TokenPastEnd(1, nLeft);
  const unsigned char ucToken = pCommand->pRespBuf[pCommand->nCurrRespPos];
  if (ucToken != TCG_ATOM_UID) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unpexted token %02X when trying to read UID!", ucToken);
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  if (nLeft < 1 + static_cast<int>(sizeof(UID))) return TokenPastEnd(1 + sizeof(UID), nLeft);
  memcpy(pUid, pCommand->pRespBuf + pCommand->nCurrRespPos + 1, sizeof(UID));
  pCommand->nCurrRespPos += 1 + sizeof(UID);
  return QPX_STATUS_SUCCESS;
}

// Takes an unsigned number in either atom form: 05 gives 5, and 82 10 01 gives 1001h and moves the
// position by three. A failure changes neither *pValue nor the position.
QPX_STATUS GetTokenUint32(PTCGCOMMAND pCommand, uint32_t* pValue) {
  if (pCommand == nullptr || pValue == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nLeft = BytesLeft(pCommand);
  if (nLeft < 1) return TokenPastEnd(1, nLeft);
  const unsigned char ucToken = pCommand->pRespBuf[pCommand->nCurrRespPos];
  if ((ucToken & 0x80) == 0) {  // tiny atom: bit 6 sign, bits 5-0 value
    if (ucToken & 0x40) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Found signed token when expecting unsigned token!");
      return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
    }
    *pValue = ucToken & 0x3F;
    pCommand->nCurrRespPos += 1;
    return QPX_STATUS_SUCCESS;
  }
  // Short atoms begin with the bits 10. The bits 11 mark medium and long atoms and the control
  // tokens, which are refused here.
  if ((ucToken & 0xC0) != 0x80) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Token Size too large, uint32 must be either Tiny or Short Atom!");
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  // Short atom: bit 5 byte string, bit 4 sign, bits 3-0 length.
  if (ucToken & 0x10) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Found signed token when expecting unsigned token!");
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  const int nBytes = ucToken & 0x0F;
  // The stated length decides, not the value, so a five-byte number with leading zeros is refused
  // too. A length of 0 passes and gives the value 0.
  if (nBytes > 4) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Token Size too large (%d bytes), uint32 must be 4 bytes or less", nBytes);
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  if (nLeft < 1 + nBytes) return TokenPastEnd(1 + nBytes, nLeft);
  uint32_t uiValue = 0;
  for (int i = 0; i < nBytes; ++i) uiValue = (uiValue << 8) | pCommand->pRespBuf[pCommand->nCurrRespPos + 1 + i];
  *pValue = uiValue;
  pCommand->nCurrRespPos += 1 + nBytes;
  return QPX_STATUS_SUCCESS;
}

// Hands out a pointer into the response buffer and not a copy, so the bytes last only as long as
// that response does. Outputs and position are set once the whole string is known to lie within
// the response.
QPX_STATUS GetTokenByteString(PTCGCOMMAND pCommand, const unsigned char** ppBytes, size_t* pnLength) {
  if (pCommand == nullptr || ppBytes == nullptr || pnLength == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nLeft = BytesLeft(pCommand);
  if (nLeft < 1) return TokenPastEnd(1, nLeft);
  const unsigned char* p = pCommand->pRespBuf + pCommand->nCurrRespPos;
  int nHeader = 0;
  int nLength = 0;
  // The masks keep the type and sign bits and drop the length bits, four in a short atom and three
  // in a medium one, so an atom with the sign bit set matches neither form.
  if ((p[0] & 0xF0) == TCG_ATOM_SHORT_BYTES) {  // short byte atom (unsigned)
    nHeader = 1;
    nLength = p[0] & 0x0F;
  } else if ((p[0] & 0xF8) == TCG_ATOM_MEDIUM_BYTES) {  // medium byte atom (unsigned)
    // The second header byte holds the low part of the length and must be known to exist before it
    // is read.
    if (nLeft < 2) return TokenPastEnd(2, nLeft);
    nHeader = 2;
    nLength = ((p[0] & 0x07) << 8) | p[1];
  } else {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unexpected token %02X where a byte string should be!", p[0]);
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  if (nLeft < nHeader + nLength) return TokenPastEnd(nHeader + nLength, nLeft);
  *ppBytes = p + nHeader;
  *pnLength = static_cast<size_t>(nLength);
  pCommand->nCurrRespPos += nHeader + nLength;
  return QPX_STATUS_SUCCESS;
}

// Any difference gives 1, so the result tells equal from unequal but gives no order to sort by.
int CompareUID(const UID sActual, const UID sExpected) { return memcmp(sActual, sExpected, sizeof(UID)) == 0 ? 0 : 1; }
