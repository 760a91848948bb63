/*
 * Opens and closes TCG sessions and reads the status list that ends an answer. StartSession builds
 * its call, sends it and has ProcessSyncSession take the session numbers from the answer; the
 * caller keeps them in its TCGSESSION and passes them to later method calls and to CloseSession.
 * StartSession and CloseSession set up a command of their own, separate from the one the caller
 * uses for its method calls. ReadMethodStatus turns the TCG status byte into 0, 39, 58 or 38, for
 * session and method answers alike.
 */
#include "cmdset/tcg_session.h"

#include "base/log.h"
#include "cmdset/tcg_command.h"
#include "cmdset/tcg_tokens.h"
#include "config/qpx_config.h"

namespace {

// Both parameter numbers fit in a tiny atom, so AddBasicToken can write them as they are.
constexpr unsigned char kHostChallenge = 0x00;         // StartSession optional parameter 0
constexpr unsigned char kHostSigningAuthority = 0x03;  // StartSession optional parameter 3

// The next token must be ucExpected; strFormat (one %02X) is logged otherwise.
QPX_STATUS ExpectToken(PTCGCOMMAND pCommand, unsigned char ucExpected, const char* strFormat) {
  unsigned char ucToken = 0;
  // The read position moves past the byte even when it is not the expected one, so a mismatch
  // cannot be tried again with another expectation.
  const QPX_STATUS eStatus = GetTokenByte(pCommand, &ucToken);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (ucToken != ucExpected) {
    LogMessage("TCG", LOGLEVEL_ERROR, strFormat, ucToken);
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS ExpectUID(PTCGCOMMAND pCommand, const UID sExpected, const char* strMismatch) {
  UID sUid;
  if (GetTokenUID(pCommand, sUid) != QPX_STATUS_SUCCESS) {
    LogMessage("TCG", LOGLEVEL_ERROR, "Failed to read UID!");
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  // CompareUID gives 0 for equal UIDs, as memcmp does, so nonzero is the mismatch.
  if (CompareUID(sUid, sExpected) != 0) {
    LogMessage("TCG", LOGLEVEL_ERROR, "%s", strMismatch);
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckSubpacketLength(const TCGCOMMAND* pCommand) {
  // ResponseTokenEnd is 56 plus the subpacket length, so an end of 56 means an answer without
  // tokens. Testing this first gives a clear message instead of a token error further on.
  if (ResponseTokenEnd(pCommand) <= TCG_TOKENS_OFFSET) {
    LogMessage("TCG", LOGLEVEL_ERROR, "Sync session subpacket length is 0!");
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

// StartSession method call: SP, write, and the optional password and authority.
QPX_STATUS BuildStartSession(PTCGCOMMAND pCommand, const UID sSPUID, const char* strPassword,
                             const UID sSignAuthority) {
  // Each step runs only while eStatus is still success, so the first failure stops the rest and is
  // the status returned.
  QPX_STATUS eStatus = SetupCommand(pCommand, kTcgSmUid, kTcgStartSessionUid);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_START_LIST);
  // The host chooses this number; the TPer repeats it in SyncSession as the first of the two
  // session numbers, ahead of its own.
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokenNumber(pCommand, qpxconfig::kTcgHostSessionNumber);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokenUID(pCommand, sSPUID);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, 1);  // Write
  // Challenge and authority go in as a pair or not at all. The authority is used only with a
  // password, which is why StartSession refuses a password that comes without one.
  if (strPassword != nullptr) {
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_START_NAME);
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, kHostChallenge);
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokeByteString(pCommand, strPassword);
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_END_NAME);
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_START_NAME);
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, kHostSigningAuthority);
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokenUID(pCommand, sSignAuthority);
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_END_NAME);
  }
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_END_LIST);
  // No session exists yet when this call is sent, so both session numbers are given as zero.
  const TCGSESSION sNoSession = {0, 0};
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = CompleteCommand(pCommand, &sNoSession, true);
  return eStatus;
}

}  // namespace

// Expects the read position just behind the START_LIST of the status list and consumes the status
// byte alone, leaving the rest of the list unread. A locked-out authority is kept apart from a
// wrong PSID because another try cannot succeed while the lock-out lasts.
QPX_STATUS ReadMethodStatus(PTCGCOMMAND pCommand, const char* strNotAuthorized, const char* strOtherFormat) {
  unsigned char ucStatus = 0;
  const QPX_STATUS eStatus = GetTokenByte(pCommand, &ucStatus);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  switch (ucStatus) {
    case TCG_METHOD_SUCCESS:
      return QPX_STATUS_SUCCESS;
    case TCG_METHOD_NOT_AUTHORIZED:
      LogMessage("TCG", LOGLEVEL_ERROR, "%s", strNotAuthorized);
      return QPX_STATUS_PSID_REVERT_FAIL_WRONG_PSID;
    case TCG_METHOD_AUTHORITY_LOCKED_OUT:
      LogMessage("TCG", LOGLEVEL_ERROR, "PSID Failed due to multiple attempts.");
      return QPX_STATUS_PSID_REVERT_AUTHORITY_LOCKED_OUT;
    default:
      LogMessage("TCG", LOGLEVEL_ERROR, strOtherFormat, ucStatus);
      return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
}

// The answer is itself a method call, SyncSession invoked on the Session Manager, and is checked
// in that shape. CALL is at byte 56, the two nine-byte UID atoms are at 57 and 66, START_LIST is
// at 75 and the session numbers begin at 76. A token out of place ends in 38; 39 and 58 can come
// only from the status at the end.
QPX_STATUS ProcessSyncSession(PTCGCOMMAND pCommand, PTCGSESSION pSession) {
  if (pCommand == nullptr || pCommand->pRespBuf == nullptr || pSession == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = CheckSubpacketLength(pCommand);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  pCommand->nCurrRespPos = TCG_TOKENS_OFFSET;
  if ((eStatus = ExpectToken(pCommand, TCG_TOKEN_CALL, "Unexpected token %02X where call token should be!")) !=
          QPX_STATUS_SUCCESS ||
      (eStatus = ExpectUID(pCommand, kTcgSmUid, "Unexpected UID where SM UID was expected")) != QPX_STATUS_SUCCESS ||
      (eStatus = ExpectUID(pCommand, kTcgSyncSessionUid, "Unexpected UID where SyncSession Method UID was expected")) !=
          QPX_STATUS_SUCCESS ||
      (eStatus = ExpectToken(pCommand, TCG_TOKEN_START_LIST, "Unexpected token %02X where call token should be!")) !=
          QPX_STATUS_SUCCESS) {
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  // A list that closes at once holds no session numbers. It is let through so that the status list
  // can tell why the TPer refused, and *pSession keeps its old value. The bounds test must stay
  // first, because the second test reads the response directly.
  if (pCommand->nCurrRespPos < ResponseTokenEnd(pCommand) &&
      pCommand->pRespBuf[pCommand->nCurrRespPos] != TCG_TOKEN_END_LIST) {
    // Both numbers are read into a local first, so *pSession does not receive one without the
    // other.
    TCGSESSION sSession = {0, 0};
    if (GetTokenUint32(pCommand, &sSession.uiHSN) != QPX_STATUS_SUCCESS ||
        GetTokenUint32(pCommand, &sSession.uiTSN) != QPX_STATUS_SUCCESS) {
      return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
    }
    *pSession = sSession;
  }
  if (ExpectToken(pCommand, TCG_TOKEN_END_LIST, "Unexpected token %02X where end list token should be!") !=
          QPX_STATUS_SUCCESS ||
      ExpectToken(pCommand, TCG_TOKEN_END_OF_DATA, "Unexpected token %02X where end of data token should be!") !=
          QPX_STATUS_SUCCESS ||
      ExpectToken(pCommand, TCG_TOKEN_START_LIST, "Unexpected token %02X where status start list token should be!") !=
          QPX_STATUS_SUCCESS) {
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  // *pSession may already hold new numbers when this status turns out to be a refusal, so a caller
  // may use them only if the return value is success.
  return ReadMethodStatus(pCommand, "Incorrect Password or PSID used when attempting to start session",
                          "Start Session failed and returned TCG status of 0x%02X");
}

QPX_STATUS StartSession(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, const UID sSPUID, const char* strPassword,
                        const UID sSignAuthority, PTCGSESSION pSession) {
  if (pDrive == nullptr || sSPUID == nullptr || pSession == nullptr ||
      (strPassword != nullptr && sSignAuthority == nullptr)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  TCG_COMMAND_SCOPE scope;
  PTCGCOMMAND pCommand = &scope.sCommand;
  QPX_STATUS eStatus = InitializeCommand(pDrive, pDriveHandle, pCommand);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to initialize TCG command!");
    return eStatus;
  }
  if ((eStatus = BuildStartSession(pCommand, sSPUID, strPassword, sSignAuthority)) != QPX_STATUS_SUCCESS) {
    return eStatus;
  }
  eStatus = SendCommand(pDrive, pDriveHandle, pCommand, TCG_SECURITY_PROTOCOL, pCommand->usBaseComId);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to issue start session command!");
    return eStatus;
  }
  // Sending without an error says nothing about the session itself; whether the TPer opened it
  // comes out only here.
  eStatus = ProcessSyncSession(pCommand, pSession);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failure during process of SyncSession response data");
  }
  return eStatus;
}

// The result covers building and sending the token; nothing in the response is examined here.
QPX_STATUS CloseSession(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, const TCGSESSION* pSession) {
  if (pDrive == nullptr || pSession == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  TCG_COMMAND_SCOPE scope;
  PTCGCOMMAND pCommand = &scope.sCommand;
  QPX_STATUS eStatus = InitializeCommand(pDrive, pDriveHandle, pCommand);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to initialize TCG command!");
    return eStatus;
  }
  // End of session is a lone token and not a method call. The command therefore starts from
  // ResetCommand, in place of SetupCommand with its two UIDs, and CompleteCommand is given false
  // where the method calls give true.
  ResetCommand(pCommand);
  if ((eStatus = AddBasicToken(pCommand, TCG_TOKEN_END_OF_SESSION)) != QPX_STATUS_SUCCESS ||
      (eStatus = CompleteCommand(pCommand, pSession, false)) != QPX_STATUS_SUCCESS) {
    return eStatus;
  }
  eStatus = SendCommand(pDrive, pDriveHandle, pCommand, TCG_SECURITY_PROTOCOL, pCommand->usBaseComId);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to issue close session command on %s!", pDrive->strDriveId);
  }
  return eStatus;
}

// Serves methods whose results the caller does not need: what stands before END_OF_DATA is
// skipped, and the status list behind it decides. If the tokens are list start, list end, end of
// data, list start and 0, the search goes from byte 56 to 58, steps to 59 for the list start and
// reads the status at 60.
QPX_STATUS CheckMethodStatus(PTCGCOMMAND pCommand) {
  if (pCommand == nullptr || pCommand->pRespBuf == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = CheckSubpacketLength(pCommand);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // A position already among the tokens is kept and reading goes on from there; one before them
  // would send the search through the packet headers.
  if (pCommand->nCurrRespPos < TCG_TOKENS_OFFSET) pCommand->nCurrRespPos = TCG_TOKENS_OFFSET;
  const int nEnd = ResponseTokenEnd(pCommand);
  while (pCommand->nCurrRespPos < nEnd && pCommand->pRespBuf[pCommand->nCurrRespPos] != TCG_TOKEN_END_OF_DATA) {
    ++pCommand->nCurrRespPos;
  }
  // The search stops at nEnd at the latest. Without this test a missing END_OF_DATA would be
  // stepped over as if it had been found.
  if (pCommand->nCurrRespPos >= nEnd) {
    LogMessage(__func__, LOGLEVEL_ERROR, "No end of data token in the method's answer!");
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  ++pCommand->nCurrRespPos;
  if (ExpectToken(pCommand, TCG_TOKEN_START_LIST, "Unexpected token %02X where status start list token should be!") !=
      QPX_STATUS_SUCCESS) {
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  return ReadMethodStatus(pCommand, "TCG Status NOT_AUTHORIZED. Incorrect Password or PSID used.",
                          "Method failed and returned TCG status of 0x%02X");
}
