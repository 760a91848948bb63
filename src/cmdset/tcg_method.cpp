/*
 * Builds TCG method calls token by token, sends them inside a session and judges the answers, to
 * revert a drive by its PSID or to activate its Locking SP. CallMethod is the common path: a small
 * builder function adds the parameters, and the caller then reads the status from the same
 * command's response. PSIDRevertOPAL proves the PSID while opening the session, PSIDRevertTCGE
 * opens the session first and authenticates inside it. ActivateTCGOPAL reads the MSID,
 * authenticates as SID with it and then activates, so each of its calls depends on the one before.
 */
#include "cmdset/tcg_method.h"

#include <cstdlib>
#include <cstring>

#include "base/buffer_utils.h"
#include "base/log.h"
#include "cmdset/tcg_command.h"
#include "cmdset/tcg_discovery.h"
#include "cmdset/tcg_session.h"
#include "cmdset/tcg_tokens.h"

namespace {

// The column numbers are below 64, so each is its own complete tiny-atom token and can be written
// with AddBasicToken.
constexpr unsigned char kPinColumn = 0x03;          // C_PIN column 3: PIN
constexpr unsigned char kCellStartColumn = 0x03;    // CellBlock startColumn
constexpr unsigned char kCellEndColumn = 0x04;      // CellBlock endColumn
constexpr unsigned char kAuthenticateProof = 0x00;  // Authenticate optional parameter 0: Proof
// Too large for a tiny atom, so it has to go through AddTokenNumber, which sends it as 84 00 06 00
// 00.
constexpr unsigned long long kSingleUserModeSelectionList = 0x060000;
constexpr char kEnterpriseChallenge[] = "Challenge";

// A method call built by pfnBuild, sent in the session, its answer's status
// judged; strFailure (one %s, the drive) logged when sending fails.
typedef QPX_STATUS (*BUILD_FN)(PTCGCOMMAND pCommand, const void* pContext);

// Success means that the call was built and the exchange went through, not that the TPer carried
// the method out: the caller has to read the status from pCommand's response next, with
// CheckMethodStatus or ProcessGetMSIDResponse. A failure while building returns before anything is
// sent and is not logged here. One initialized command can serve several calls in turn.
QPX_STATUS CallMethod(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, PTCGCOMMAND pCommand, const TCGSESSION* pSession,
                      const UID sInvoking, const UID sMethod, BUILD_FN pfnParameters, const void* pContext,
                      const char* strFailure) {
  QPX_STATUS eStatus = SetupCommand(pCommand, sInvoking, sMethod);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_START_LIST);
  // The builder writes only what belongs between the two list tokens. A null builder leaves an
  // empty list, which is how Revert and RevertSP are sent.
  if (eStatus == QPX_STATUS_SUCCESS && pfnParameters) eStatus = pfnParameters(pCommand, pContext);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_END_LIST);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = CompleteCommand(pCommand, pSession, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = SendCommand(pDrive, pDriveHandle, pCommand, TCG_SECURITY_PROTOCOL, pCommand->usBaseComId);
  if (eStatus != QPX_STATUS_SUCCESS) LogMessage("TCG", LOGLEVEL_ERROR, strFailure, pDrive->strDriveId);
  return eStatus;
}

// Enterprise Authenticate: the PSID authority, "Challenge" = the PSID.
QPX_STATUS PsidChallenge(PTCGCOMMAND pCommand, const void* pContext) {
  // pContext is the PSID as a zero-terminated string. The parameter is named by text here, while
  // SidProof names its parameter by number, because the Enterprise and Opal forms of Authenticate
  // differ in this.
  QPX_STATUS eStatus = AddTokenUID(pCommand, kTcgPsidAuthorityUid);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_START_NAME);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokeByteString(pCommand, kEnterpriseChallenge);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokeByteString(pCommand, static_cast<const char*>(pContext));
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_END_NAME);
  return eStatus;
}

// Get of the PIN column: a CellBlock of startColumn 3 and endColumn 3.
QPX_STATUS PinCellBlock(PTCGCOMMAND pCommand, const void*) {
  // Start and end name the same column, so the answer holds one name-value pair, the exact shape
  // ProcessGetMSIDResponse expects; a wider range would need a matching change in that parser. The
  // list tokens here enclose the CellBlock, and CallMethod adds the outer pair around the
  // parameters.
  const unsigned char aucTokens[] = {TCG_TOKEN_START_LIST, TCG_TOKEN_START_NAME, kCellStartColumn, kPinColumn,
                                     TCG_TOKEN_END_NAME,   TCG_TOKEN_START_NAME, kCellEndColumn,   kPinColumn,
                                     TCG_TOKEN_END_NAME,   TCG_TOKEN_END_LIST};
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  for (unsigned char ucToken : aucTokens) {
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, ucToken);
  }
  return eStatus;
}

// Carries a length through CallMethod's single context pointer, since the MSID is a counted run of
// bytes and not a zero-terminated string. It only borrows the bytes, so their owner must outlive
// the call.
struct BYTES {
  const unsigned char* pBytes;
  size_t nLength;
};

// Opal Authenticate: the SID authority with the MSID as proof.
QPX_STATUS SidProof(PTCGCOMMAND pCommand, const void* pContext) {
  // CallMethod passes the context on untyped, so this builder must be paired with a BYTES and
  // PsidChallenge with a string.
  const BYTES* pProof = static_cast<const BYTES*>(pContext);
  QPX_STATUS eStatus = AddTokenUID(pCommand, kTcgSidAuthorityUid);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_START_NAME);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, kAuthenticateProof);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokeByteString(pCommand, pProof->pBytes, pProof->nLength);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_END_NAME);
  return eStatus;
}

// Activate in single-user mode over the whole Locking table.
QPX_STATUS SingleUserLockingTable(PTCGCOMMAND pCommand, const void*) {
  QPX_STATUS eStatus = AddBasicToken(pCommand, TCG_TOKEN_START_NAME);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokenNumber(pCommand, kSingleUserModeSelectionList);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddTokenUID(pCommand, kTcgLockingTableUid);
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = AddBasicToken(pCommand, TCG_TOKEN_END_NAME);
  return eStatus;
}

// The MSID buffer, cleared before it is freed.
struct MSID_SCOPE {
  // Stays null, with length 0, until ProcessGetMSIDResponse succeeds, because that function sets
  // its outputs only then.
  unsigned char* pMSID = nullptr;
  int nLength = 0;
  ~MSID_SCOPE() {
    ClearSecret(pMSID, static_cast<size_t>(nLength));
    free(pMSID);
  }
};

// Reads nCount tokens of one byte each and stops at the first that differs, with the read position
// already behind it. It suits control tokens and tiny atoms, not atoms that have a header. A
// mismatch and a response that ends early both give 38.
QPX_STATUS ExpectTokens(PTCGCOMMAND pCommand, const unsigned char* pucTokens, size_t nCount) {
  for (size_t i = 0; i < nCount; ++i) {
    unsigned char ucToken = 0;
    const QPX_STATUS eStatus = GetTokenByte(pCommand, &ucToken);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
    if (ucToken != pucTokens[i]) {
      LogMessage("TCG", LOGLEVEL_ERROR, "Unexpected token %02X where %02X should be!", ucToken, pucTokens[i]);
      return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
    }
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS PSIDRevertOPAL(PDRIVE_INFO pDrive, const char* strPSID) {
  if (pDrive == nullptr || strPSID == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  TCG_COMMAND_SCOPE scope;
  PTCGCOMMAND pCommand = &scope.sCommand;
  QPX_STATUS eStatus = InitializeCommand(pDrive, nullptr, pCommand);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  TCGSESSION sSession = {0, 0};
  // The PSID travels as HostChallenge with the PSID authority as signer, so a wrong PSID already
  // shows up here as 39 and the Revert is not sent.
  eStatus = StartSession(pDrive, nullptr, kTcgAdminSpUid, strPSID, kTcgPsidAuthorityUid, &sSession);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to start session on %s\n", pDrive->strDriveId);
    return eStatus;
  }
  // The revert ends the session: no close follows.
  eStatus = CallMethod(pDrive, nullptr, pCommand, &sSession, kTcgAdminSpUid, kTcgRevertUid, nullptr, nullptr,
                       "Failed to issue RevertSP method call on %s!");
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = CheckMethodStatus(pCommand);
  if (eStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Revert method failed!");
  return eStatus;
}

QPX_STATUS PSIDRevertTCGE(PDRIVE_INFO pDrive, const char* strPSID) {
  if (pDrive == nullptr || strPSID == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  PDRIVEHANDLE pHandle = nullptr;
  // This one handle is passed to every step below, CloseSession included, while PSIDRevertOPAL and
  // ActivateTCGOPAL pass null instead.
  QPX_STATUS eStatus = static_cast<QPX_STATUS>(OpenDrive(pDrive, &pHandle, true));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to open handle to %s\n", pDrive->strDriveId);
    return eStatus;
  }
  // Declared before the command scope and therefore destroyed after it, so the handle stays open
  // until the last command is done with.
  struct HANDLE_SCOPE {
    PDRIVEHANDLE p;
    ~HANDLE_SCOPE() { CloseDrive(p); }
  } handle{pHandle};
  TCG_COMMAND_SCOPE scope;
  PTCGCOMMAND pCommand = &scope.sCommand;
  if ((eStatus = InitializeCommand(pDrive, pHandle, pCommand)) != QPX_STATUS_SUCCESS) return eStatus;
  TCGSESSION sSession = {0, 0};
  // Without a password StartSession adds neither challenge nor authority, so no authority is
  // proven until the Authenticate call below.
  eStatus = StartSession(pDrive, pHandle, kTcgAdminSpUid, nullptr, nullptr, &sSession);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to start session on %s\n", pDrive->strDriveId);
    return eStatus;
  }
  eStatus = CallMethod(pDrive, pHandle, pCommand, &sSession, kTcgThisSpUid, kTcgEAuthenticateUid, PsidChallenge,
                       strPSID, "Failed to issue authenticate method call on %s!");
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // A refused Authenticate leaves the session open, so it is closed before returning, and RevertSP
  // is not sent. The status of CloseSession is dropped so that the reason for the refusal, such as
  // 39, reaches the caller.
  if ((eStatus = CheckMethodStatus(pCommand)) != QPX_STATUS_SUCCESS) {
    CloseSession(pDrive, pHandle, &sSession);
    LogMessage(__func__, LOGLEVEL_ERROR, "Authenticate method failed!");
    return eStatus;
  }
  eStatus = CallMethod(pDrive, pHandle, pCommand, &sSession, kTcgThisSpUid, kTcgRevertSpUid, nullptr, nullptr,
                       "Failed to issue RevertSP method call on %s!");
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // A successful RevertSP ends the session by itself, so the close belongs to the refusal alone.
  if ((eStatus = CheckMethodStatus(pCommand)) != QPX_STATUS_SUCCESS) {
    CloseSession(pDrive, pHandle, &sSession);
    LogMessage(__func__, LOGLEVEL_ERROR, "Revert SP method failed!");
  }
  return eStatus;
}

// Accepts one fixed layout: two list starts, a name start, column 3, the PIN, a name end, two list
// ends, end of data, the start of the status list and the status. With a 32-byte PIN and its
// two-byte header the tokens begin at byte 56, the PIN lies at 62 to 93 and the status at 99. The
// outputs are written last, so a failure leaves them untouched.
QPX_STATUS ProcessGetMSIDResponse(PTCGCOMMAND pCommand, const TCGSESSION* pSession, unsigned char** ppMSID,
                                  int* pnMSIDLen) {
  if (pCommand == nullptr || pCommand->pRespBuf == nullptr || pSession == nullptr || ppMSID == nullptr ||
      pnMSIDLen == nullptr) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  pCommand->nCurrRespPos = TCG_TOKENS_OFFSET;
  const unsigned char aucOpen[] = {TCG_TOKEN_START_LIST, TCG_TOKEN_START_LIST, TCG_TOKEN_START_NAME, kPinColumn};
  QPX_STATUS eStatus = ExpectTokens(pCommand, aucOpen, sizeof aucOpen);
  const unsigned char* pBytes = nullptr;
  size_t nLength = 0;
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = GetTokenByteString(pCommand, &pBytes, &nLength);
  const unsigned char aucClose[] = {TCG_TOKEN_END_NAME, TCG_TOKEN_END_LIST, TCG_TOKEN_END_LIST,
                                    TCG_TOKEN_END_OF_DATA, TCG_TOKEN_START_LIST};
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = ExpectTokens(pCommand, aucClose, sizeof aucClose);
  if (eStatus == QPX_STATUS_SUCCESS) {
    eStatus = ReadMethodStatus(pCommand, "TCG Status NOT_AUTHORIZED. Incorrect Password or PSID used.",
                               "Method failed and returned TCG status of 0x%02X");
  }
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // malloc(0) may return null, which the next check would take for a lack of memory; an empty PIN
  // therefore gets a one-byte buffer and length 0.
  unsigned char* pMSID = static_cast<unsigned char*>(malloc(nLength ? nLength : 1));
  if (pMSID == nullptr) return QPX_STATUS_MALLOC_FAILED;
  // The copy is needed because pBytes points into pRespBuf, and ActivateTCGOPAL uses the same
  // command for Authenticate while it still needs the PIN.
  memcpy(pMSID, pBytes, nLength);
  *ppMSID = pMSID;
  *pnMSIDLen = static_cast<int>(nLength);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS ActivateTCGOPAL(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  int nSupport = 0;
  QPX_STATUS eStatus = CheckTCGSupport(pDrive, &nSupport);
  // A check that fails and a drive that reports no support end alike, in 18, before any session is
  // opened.
  if (eStatus != QPX_STATUS_SUCCESS || nSupport == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "TCG is not supported on the current drive!\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  TCG_COMMAND_SCOPE scope;
  PTCGCOMMAND pCommand = &scope.sCommand;
  if ((eStatus = InitializeCommand(pDrive, nullptr, pCommand)) != QPX_STATUS_SUCCESS) return eStatus;
  TCGSESSION sSession = {0, 0};
  // The MSID can be read without proving an authority, so the session starts without one and the
  // SID is proven later in the same session.
  eStatus = StartSession(pDrive, nullptr, kTcgAdminSpUid, nullptr, nullptr, &sSession);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to start session on %s\n", pDrive->strDriveId);
    return eStatus;
  }
  // Every failure after the session opened closes it.
  struct SESSION_SCOPE {
    PDRIVE_INFO pDrive;
    const TCGSESSION* pSession;
    // True while the destructor still has to close the session. pSession points at sSession, which
    // is declared earlier and so still exists when the destructor runs.
    bool bOpen;
    ~SESSION_SCOPE() {
      if (bOpen) CloseSession(pDrive, nullptr, pSession);
    }
  } session{pDrive, &sSession, true};
  eStatus = CallMethod(pDrive, nullptr, pCommand, &sSession, kTcgCPinMsidUid, kTcgGetUid, PinCellBlock, nullptr,
                       "Failed to issue get MSID method call on %s!");
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // Declared after the session scope, so on an early return the MSID is wiped before the session
  // is closed.
  MSID_SCOPE msid;
  if ((eStatus = ProcessGetMSIDResponse(pCommand, &sSession, &msid.pMSID, &msid.nLength)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get MSID!");
    return eStatus;
  }
  const BYTES proof = {msid.pMSID, static_cast<size_t>(msid.nLength)};
  eStatus = CallMethod(pDrive, nullptr, pCommand, &sSession, kTcgThisSpUid, kTcgAuthenticateUid, SidProof, &proof,
                       "Failed to authenticate on %s!");
  // Activate needs the SID authority, so both the exchange and the TPer's own status must succeed
  // before going on.
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = CheckMethodStatus(pCommand);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to authenticate on %s!", pDrive->strDriveId);
    return eStatus;
  }
  // An Opal drive gets the selection list as its parameter. For the Pyrite classes that
  // ActivateTCG lets through the builder is null, and Activate goes out with an empty parameter
  // list.
  const bool bSingleUser = pDrive->eTCGSSC == TCG_SSC_OPAL || pDrive->eTCGSSC == TCG_SSC_ENTERPRISE;
  eStatus = CallMethod(pDrive, nullptr, pCommand, &sSession, kTcgLockingSpUid, kTcgActivateUid,
                       bSingleUser ? SingleUserLockingTable : nullptr, nullptr,
                       "Failed to activate locking table on %s!");
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = CheckMethodStatus(pCommand);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to activate locking table on %s!", pDrive->strDriveId);
    return eStatus;
  }
  // Cleared before the explicit close so that the destructor does not send a second end of
  // session. Closing here lets the status be returned: a failed close is reported even though the
  // activation itself went through.
  session.bOpen = false;
  eStatus = CloseSession(pDrive, nullptr, &sSession);
  if (eStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to close session on %s!", pDrive->strDriveId);
  return eStatus;
}

QPX_STATUS ActivateTCG(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // eTCGSSC is taken as it stands and no discovery is run here, so GetTCGDetails must have filled
  // it beforehand. Enterprise drives and drives without TCG support fall to the default.
  switch (pDrive->eTCGSSC) {
    case TCG_SSC_OPAL:
    case TCG_SSC_PYRITE:
    case TCG_SSC_PYRITE_1_0:
      return ActivateTCGOPAL(pDrive);
    default:
      return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
}
