// The TCG token stream of a method call: the encoder that appends tokens to
// a command buffer and the decoder that reads them from a response, with the
// identifiers of the objects, methods and authorities used here.
//
// Writes never run past the command buffer; reads never run past the tokens
// the TPer sent (the response subpacket, within the buffer): a token that
// does not fit fails with 38 (QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"
#include "record/tcg_layouts.h"

// Control tokens.
#define TCG_TOKEN_START_LIST 0xF0
#define TCG_TOKEN_END_LIST 0xF1
#define TCG_TOKEN_START_NAME 0xF2
#define TCG_TOKEN_END_NAME 0xF3
#define TCG_TOKEN_CALL 0xF8
#define TCG_TOKEN_END_OF_DATA 0xF9
#define TCG_TOKEN_END_OF_SESSION 0xFA
#define TCG_TOKEN_EMPTY 0xFF
// Atom headers.
#define TCG_ATOM_UID 0xA8           // short byte atom of 8 bytes
#define TCG_ATOM_SHORT_BYTES 0xA0   // short byte atom, length in bits 3-0
#define TCG_ATOM_MEDIUM_BYTES 0xD0  // medium byte atom, length in bits 2-0 and the next byte

// Method status codes.
#define TCG_METHOD_SUCCESS 0x00
#define TCG_METHOD_NOT_AUTHORIZED 0x01
#define TCG_METHOD_AUTHORITY_LOCKED_OUT 0x12

// Identifiers (TCG Core, Opal and Enterprise SSCs).
extern const UID kTcgSmUid;                 // Session Manager
extern const UID kTcgThisSpUid;             // ThisSP
extern const UID kTcgAdminSpUid;            // Admin SP
extern const UID kTcgLockingSpUid;          // Locking SP
extern const UID kTcgLockingTableUid;       // Locking table
extern const UID kTcgPsidAuthorityUid;      // PSID authority
extern const UID kTcgSidAuthorityUid;       // SID authority
extern const UID kTcgCPinMsidUid;           // C_PIN_MSID
extern const UID kTcgStartSessionUid;       // method StartSession
extern const UID kTcgSyncSessionUid;        // method SyncSession
extern const UID kTcgRevertUid;             // method Revert (Opal)
extern const UID kTcgRevertSpUid;           // method RevertSP
extern const UID kTcgAuthenticateUid;       // method Authenticate (Opal)
extern const UID kTcgEAuthenticateUid;      // method Authenticate (Enterprise)
extern const UID kTcgGetUid;                // method Get (Opal)
extern const UID kTcgActivateUid;           // method Activate

// Encoder: each appends at nCurrCmdPos; 16 when the command has no buffer,
// 38 when the token does not fit.
QPX_STATUS AddBasicToken(PTCGCOMMAND pCommand, unsigned char ucToken);
QPX_STATUS AddTokenNumber(PTCGCOMMAND pCommand, unsigned long long ullValue);
QPX_STATUS AddTokenUID(PTCGCOMMAND pCommand, const UID sUID);
// A byte string of up to 2,047 bytes (6 for a longer one).
QPX_STATUS AddTokeByteString(PTCGCOMMAND pCommand, const unsigned char* pBytes, size_t nLength);
QPX_STATUS AddTokeByteString(PTCGCOMMAND pCommand, const char* strByteString);

// End of the tokens the TPer sent: byte 56 plus the response subpacket
// length, never beyond the buffer.
int ResponseTokenEnd(const TCGCOMMAND* pCommand);
// The response byte at nCurrRespPos, advancing past it; 38 at the end.
QPX_STATUS GetTokenByte(PTCGCOMMAND pCommand, unsigned char* pucToken);
// An A8h token and its 8 bytes.
QPX_STATUS GetTokenUID(PTCGCOMMAND pCommand, UID pUid);
// An unsigned tiny or short atom of at most 4 bytes.
QPX_STATUS GetTokenUint32(PTCGCOMMAND pCommand, uint32_t* pValue);
// A short or medium byte atom: *ppBytes points into the response and
// *pnLength gives its length.
QPX_STATUS GetTokenByteString(PTCGCOMMAND pCommand, const unsigned char** ppBytes, size_t* pnLength);

// 0 when equal, 1 otherwise.
int CompareUID(const UID sActual, const UID sExpected);
