// The TCG TPer of a simulated self-encrypting drive (TCG Core, Opal 2,
// Enterprise and Pyrite SSCs), security protocol 01h, from the drive's "tcg"
// member (sim/README.md):
// - IF-RECV on ComID 0001h: Level 0 Discovery (header, TPer, Locking and SSC
//   descriptors) in the length asked for.
// - IF-SEND on the base ComID: one method call (or an end of session); its
//   answer waits for the next IF-RECV on the base ComID, after
//   tcg.pending_polls answers that report outstanding data (-1: never).
// - Session Manager: StartSession on the Admin SP (or the Locking SP once
//   activated), with a HostChallenge checked against the PSID or the MSID.
// - In a session: Revert on the Admin SP (Opal, Pyrite), Authenticate and
//   RevertSP on ThisSP (Enterprise; Opal Authenticate as SID), Get of
//   C_PIN_MSID, Activate of the Locking SP.
// A wrong PSID answers NOT_AUTHORIZED and costs one of tcg.psid_tries; the
// try that uses up the last one, and every try after it, answers
// AUTHORITY_LOCKED_OUT. A revert clears locking and, with media encryption
// (Opal, Enterprise), sets the drive's "media" to "erased". The session,
// the waiting answer and the poll count are kept under "tcg" in the state.
#include <string>
#include <vector>

#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/security_protocol.h"
#include "sim/tcg_stream.h"
#include "sim/tcg_tper.h"

namespace sim {

namespace {

std::string Uid(uint64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(v >> (56 - 8 * i));
  return s;
}

const std::string kSmUid = Uid(0x00000000000000FFULL);
const std::string kThisSp = Uid(0x0000000000000001ULL);
const std::string kAdminSp = Uid(0x0000020500000001ULL);
const std::string kLockingSp = Uid(0x0000020500000002ULL);
const std::string kPsidAuthority = Uid(0x000000090001FF01ULL);
const std::string kSidAuthority = Uid(0x0000000900000006ULL);
const std::string kCPinMsid = Uid(0x0000000B00008402ULL);
const std::string kStartSession = Uid(0x000000000000FF02ULL);
const std::string kSyncSession = Uid(0x000000000000FF03ULL);
const std::string kRevert = Uid(0x0000000600000202ULL);
const std::string kRevertSp = Uid(0x0000000600000011ULL);
const std::string kAuthenticateOpal = Uid(0x000000060000001CULL);
const std::string kAuthenticateEnterprise = Uid(0x000000060000000CULL);
const std::string kGet = Uid(0x0000000600000016ULL);
const std::string kActivate = Uid(0x0000000600000203ULL);

// Method status codes (TCG Core).
const uint8_t kSuccess = 0x00, kNotAuthorized = 0x01, kInvalidParameter = 0x0C, kLockedOut = 0x12;

const uint16_t kDiscoveryComId = 0x0001;
const uint8_t kStartList = 0xF0, kEndList = 0xF1, kStartName = 0xF2, kEndName = 0xF3, kCall = 0xF8,
              kEndOfData = 0xF9, kEndOfSession = 0xFA;

struct SSC_ROW {
  const char* pName;
  uint16_t usFeature;
  bool bEncrypts;  // media encryption: a revert erases the media
  bool bEnterprise;
};
const SSC_ROW kSscRows[] = {
    {"opal2", 0x0203, true, false},
    {"enterprise", 0x0100, true, true},
    {"pyrite2", 0x0303, false, false},
    {"pyrite1", 0x0302, false, false},
};

const SSC_ROW* Ssc(const cJSON* pTcg) {
  const std::string name = JsonText(pTcg, "ssc", "opal2");
  for (const SSC_ROW& row : kSscRows)
    if (name == row.pName) return &row;
  return &kSscRows[0];
}

uint16_t BaseComId(const cJSON* pTcg) { return static_cast<uint16_t>(JsonU64(pTcg, "base_comid", 0x07FE)); }

void SetNumber(cJSON* pObject, const char* pKey, double v) { JsonSet(pObject, pKey, cJSON_CreateNumber(v)); }
void SetBool(cJSON* pObject, const char* pKey, bool v) { JsonSet(pObject, pKey, cJSON_CreateBool(v)); }

// ---- Level 0 Discovery -------------------------------------------------------

void PutFeature(std::vector<uint8_t>* pOut, uint16_t usCode, uint8_t ucVersion, std::vector<uint8_t> body) {
  const size_t at = pOut->size();
  pOut->resize(at + 4);
  PutBe16(&(*pOut)[at], usCode);
  (*pOut)[at + 2] = static_cast<uint8_t>(ucVersion << 4);
  (*pOut)[at + 3] = static_cast<uint8_t>(body.size());
  pOut->insert(pOut->end(), body.begin(), body.end());
}

std::vector<uint8_t> Discovery(const cJSON* pTcg, uint32_t uiLength) {
  std::vector<uint8_t> d(48, 0);
  PutBe32(&d[4], 1);  // data structure revision
  std::vector<uint8_t> tper(12, 0);
  tper[0] = 0x01;  // sync supported
  PutFeature(&d, 0x0001, 1, tper);
  std::vector<uint8_t> locking(12, 0);
  const SSC_ROW* ssc = Ssc(pTcg);
  locking[0] = 0x01;                                             // locking supported
  if (JsonFlag(pTcg, "locking_enabled")) locking[0] |= 0x02;     // locking enabled
  if (JsonFlag(pTcg, "locked")) locking[0] |= 0x04;              // locked
  if (ssc->bEncrypts) locking[0] |= 0x08;                        // media encryption
  PutFeature(&d, 0x0002, 1, locking);
  std::vector<uint8_t> body(16, 0);
  PutBe16(&body[0], BaseComId(pTcg));  // base ComID
  PutBe16(&body[2], 1);                // number of ComIDs
  PutFeature(&d, ssc->usFeature, 1, body);
  const size_t answer = uiLength < 512 ? 512 : uiLength;
  if (JsonFlag(pTcg, "discovery_overrun")) {
    // A vendor descriptor whose length runs 40 bytes past the answer.
    d.resize(answer - 8, 0);
    PutFeature(&d, 0xC000, 1, std::vector<uint8_t>(4, 0));
    d[d.size() - 5] = 44;
  }
  PutBe32(&d[0], static_cast<uint32_t>(d.size() - 4));  // parameter data length
  d.resize(answer, 0);
  return d;
}

// ---- Methods -------------------------------------------------------------------

struct CALL {
  std::string invoking, method;
  std::vector<TCG_TOKEN> args;  // between the F0h and F1h of the parameters
};

// F8h, two UIDs, the parameter list, F9h and the status list.
bool ParseCall(const std::vector<TCG_TOKEN>& t, CALL* pCall) {
  if (t.size() < 5 || !t[0].IsControl(kCall) || t[1].eKind != TCG_TOKEN::BYTES || t[1].bytes.size() != 8 ||
      t[2].eKind != TCG_TOKEN::BYTES || t[2].bytes.size() != 8 || !t[3].IsControl(kStartList))
    return false;
  size_t depth = 1, i = 4;
  for (; i < t.size(); ++i) {
    if (t[i].IsControl(kStartList)) ++depth;
    if (t[i].IsControl(kEndList) && --depth == 0) break;
  }
  if (i >= t.size() || i + 1 >= t.size() || !t[i + 1].IsControl(kEndOfData)) return false;
  pCall->invoking = t[1].bytes;
  pCall->method = t[2].bytes;
  pCall->args.assign(t.begin() + 4, t.begin() + i);
  return true;
}

// The value of the named parameter nName (a number, or a byte string such as
// "Challenge"), or null.
const TCG_TOKEN* Named(const std::vector<TCG_TOKEN>& a, const TCG_TOKEN& name) {
  for (size_t i = 0; i + 2 < a.size(); ++i) {
    if (!a[i].IsControl(kStartName) || a[i + 1].eKind != name.eKind) continue;
    if (name.eKind == TCG_TOKEN::UINT ? a[i + 1].ullValue == name.ullValue : a[i + 1].bytes == name.bytes)
      return &a[i + 2];
  }
  return nullptr;
}

const TCG_TOKEN* NamedNumber(const std::vector<TCG_TOKEN>& a, uint64_t n) {
  TCG_TOKEN name;
  name.eKind = TCG_TOKEN::UINT;
  name.ullValue = n;
  return Named(a, name);
}

// The answer of a method: its results, end of data and the status list.
std::vector<uint8_t> MethodAnswer(uint8_t ucStatus, const std::vector<uint8_t>& results = {}) {
  std::vector<uint8_t> out;
  out.reserve(results.size() + 8);
  out.push_back(kStartList);
  for (uint8_t b : results) out.push_back(b);
  for (uint8_t b : {kEndList, kEndOfData, kStartList, ucStatus, uint8_t{0}, uint8_t{0}, kEndList}) out.push_back(b);
  return out;
}

// A proof for the PSID or SID authority; tries are counted for the PSID.
uint8_t Prove(cJSON* pTcg, const std::string& authority, const std::string& proof) {
  if (authority == kSidAuthority) return proof == JsonText(pTcg, "msid", "MSIDMSIDMSIDMSID") ? kSuccess : kNotAuthorized;
  if (authority != kPsidAuthority) return kNotAuthorized;
  const uint64_t tries = JsonU64(pTcg, "psid_tries", 5);
  if (tries == 0) return kLockedOut;
  if (proof == JsonText(pTcg, "psid")) return kSuccess;
  SetNumber(pTcg, "psid_tries", static_cast<double>(tries - 1));
  return tries == 1 ? kLockedOut : kNotAuthorized;
}

void Revert(cJSON* pDrive, cJSON* pTcg) {
  SetBool(pTcg, "locking_enabled", false);
  SetBool(pTcg, "locked", false);
  if (Ssc(pTcg)->bEncrypts) JsonSet(pDrive, "media", cJSON_CreateString("erased"));
}

bool HasAuthority(const cJSON* pSession, const std::string& authority) {
  return JsonText(pSession, "authority") == HexText(reinterpret_cast<const uint8_t*>(authority.data()), 8);
}

void SetAuthority(cJSON* pSession, const std::string& authority) {
  JsonSet(pSession, "authority",
          cJSON_CreateString(HexText(reinterpret_cast<const uint8_t*>(authority.data()), 8).c_str()));
}

// StartSession: the answer is a SyncSession call from the Session Manager.
std::vector<uint8_t> StartSession(cJSON* pTcg, const CALL& call) {
  const std::vector<TCG_TOKEN>& a = call.args;
  uint8_t status = kSuccess;
  std::string authority;
  if (a.size() < 3 || a[0].eKind != TCG_TOKEN::UINT || a[1].eKind != TCG_TOKEN::BYTES) {
    status = kInvalidParameter;
  } else if (a[1].bytes != kAdminSp && !(a[1].bytes == kLockingSp && JsonFlag(pTcg, "locking_enabled"))) {
    status = kInvalidParameter;
  } else if (const TCG_TOKEN* challenge = NamedNumber(a, 0)) {
    const TCG_TOKEN* signer = NamedNumber(a, 3);
    authority = signer ? signer->bytes : "";
    status = Prove(pTcg, authority, challenge->bytes);
  }
  std::vector<uint8_t> out(1, kCall);
  PutTcgUid(&out, kSmUid);
  PutTcgUid(&out, kSyncSession);
  out.push_back(kStartList);
  if (status == kSuccess) {
    const uint64_t tsn = JsonU64(pTcg, "next_tsn", 0x1001);
    SetNumber(pTcg, "next_tsn", static_cast<double>(tsn + 1));
    cJSON* session = cJSON_CreateObject();
    SetNumber(session, "hsn", static_cast<double>(a[0].ullValue));
    SetNumber(session, "tsn", static_cast<double>(tsn));
    JsonSet(session, "sp", cJSON_CreateString(a[1].bytes == kAdminSp ? "admin" : "locking"));
    if (!authority.empty()) SetAuthority(session, authority);
    JsonSet(pTcg, "session", session);
    PutTcgUint(&out, a[0].ullValue);
    PutTcgUint(&out, tsn);
  }
  const uint8_t tail[] = {kEndList, kEndOfData, kStartList, status, 0x00, 0x00, kEndList};
  out.insert(out.end(), tail, tail + sizeof tail);
  return out;
}

// One method in the open session.
std::vector<uint8_t> SessionMethod(cJSON* pDrive, cJSON* pTcg, cJSON* pSession, const CALL& call) {
  const SSC_ROW* ssc = Ssc(pTcg);
  const bool admin = JsonText(pSession, "sp") == "admin";
  if (call.method == kRevert && call.invoking == kAdminSp && !ssc->bEnterprise) {
    if (!HasAuthority(pSession, kPsidAuthority) && !HasAuthority(pSession, kSidAuthority))
      return MethodAnswer(kNotAuthorized);
    if (const cJSON* refused = JsonItem(pTcg, "revert_status")) return MethodAnswer(static_cast<uint8_t>(JsonItemU64(refused)));
    Revert(pDrive, pTcg);
    JsonSet(pTcg, "session", cJSON_CreateNull());  // the revert ends the session
    return MethodAnswer(kSuccess);
  }
  if ((call.method == kAuthenticateEnterprise || call.method == kAuthenticateOpal) && call.invoking == kThisSp &&
      !call.args.empty() && call.args[0].eKind == TCG_TOKEN::BYTES) {
    TCG_TOKEN challengeName;
    challengeName.eKind = TCG_TOKEN::BYTES;
    challengeName.bytes = "Challenge";
    const TCG_TOKEN* proof =
        call.method == kAuthenticateEnterprise ? Named(call.args, challengeName) : NamedNumber(call.args, 0);
    const uint8_t status = Prove(pTcg, call.args[0].bytes, proof ? proof->bytes : "");
    if (status != kSuccess) return MethodAnswer(status);
    SetAuthority(pSession, call.args[0].bytes);
    return MethodAnswer(kSuccess, {0x01});  // result: true
  }
  if (call.method == kRevertSp && call.invoking == kThisSp && admin) {
    if (!HasAuthority(pSession, kPsidAuthority)) return MethodAnswer(kNotAuthorized);
    if (const cJSON* refused = JsonItem(pTcg, "revert_status")) return MethodAnswer(static_cast<uint8_t>(JsonItemU64(refused)));
    Revert(pDrive, pTcg);
    JsonSet(pTcg, "session", cJSON_CreateNull());
    return MethodAnswer(kSuccess);
  }
  if (call.method == kGet && call.invoking == kCPinMsid) {
    std::vector<uint8_t> results{kStartList, kStartName, 0x03};
    const std::string msid = JsonText(pTcg, "msid", "MSIDMSIDMSIDMSID");
    if (JsonFlag(pTcg, "oversized_msid")) {
      results.insert(results.end(), {0xD7, 0xFF});  // a medium atom of 2,047 bytes that the answer cannot hold
      results.insert(results.end(), msid.begin(), msid.end());
    } else {
      PutTcgBytes(&results, msid);
    }
    results.insert(results.end(), {kEndName, kEndList});
    return MethodAnswer(kSuccess, results);
  }
  if (call.method == kActivate && call.invoking == kLockingSp && admin) {
    if (!HasAuthority(pSession, kSidAuthority)) return MethodAnswer(kNotAuthorized);
    SetBool(pTcg, "locking_enabled", true);
    return MethodAnswer(kSuccess);
  }
  return MethodAnswer(kInvalidParameter);
}

// The answer to one ComPacket: (TSN, HSN) of the answer packet and its
// tokens; false when the TPer drops the packet.
bool Answer(cJSON* pDrive, cJSON* pTcg, const TCG_COMPACKET& packet, uint32_t* pTSN, uint32_t* pHSN,
            std::vector<uint8_t>* pOut) {
  std::vector<TCG_TOKEN> tokens;
  if (!ParseTcgTokens(packet.payload.data(), packet.payload.size(), &tokens) || tokens.empty()) return false;
  cJSON* session = cJSON_GetObjectItemCaseSensitive(pTcg, "session");
  const bool inSession = cJSON_IsObject(session) && JsonU64(session, "tsn") == packet.uiTSN &&
                         JsonU64(session, "hsn") == packet.uiHSN && packet.uiTSN != 0;
  *pTSN = packet.uiTSN;
  *pHSN = packet.uiHSN;
  if (tokens[0].IsControl(kEndOfSession)) {
    if (!inSession) return false;
    JsonSet(pTcg, "session", cJSON_CreateNull());
    pOut->assign(1, kEndOfSession);
    return true;
  }
  CALL call;
  if (!ParseCall(tokens, &call)) return false;
  if (packet.uiTSN == 0 && call.invoking == kSmUid && call.method == kStartSession) {
    *pOut = StartSession(pTcg, call);
    return true;
  }
  if (!inSession) return false;
  *pOut = SessionMethod(pDrive, pTcg, session, call);
  return true;
}

// ---- IF-SEND / IF-RECV ---------------------------------------------------------

bool TperIn(const DRIVE_REF& drive, uint16_t usSpecific, uint32_t uiLength, std::vector<uint8_t>* pData) {
  const cJSON* tcg = JsonItem(drive.pEntry, "tcg");
  if (!cJSON_IsObject(tcg)) return false;
  if (usSpecific == kDiscoveryComId) {
    *pData = Discovery(tcg, uiLength);
    return true;
  }
  if (usSpecific != BaseComId(tcg)) return false;
  const int64_t pending = static_cast<int64_t>(JsonNumber(tcg, "pending_polls", 0));
  const uint64_t polls = JsonU64(tcg, "polls", 0);
  if (pending < 0 || polls < static_cast<uint64_t>(pending)) {
    UpdateDrive(drive.strId, [&](cJSON* d) {
      SetNumber(cJSON_GetObjectItemCaseSensitive(d, "tcg"), "polls", static_cast<double>(polls + 1));
    });
    *pData = PendingComPacket(usSpecific);
    pData->resize(uiLength, 0);
    return true;
  }
  std::string reply;
  if (!ParseHexText(JsonText(tcg, "reply"), &reply) || reply.empty()) {
    // Nothing waiting: an empty ComPacket.
    pData->assign(uiLength, 0);
    if (uiLength >= 6) PutBe16(&(*pData)[4], usSpecific);
    return true;
  }
  pData->assign(reply.begin(), reply.end());
  pData->resize(uiLength < pData->size() ? pData->size() : uiLength, 0);
  UpdateDrive(drive.strId, [](cJSON* d) { JsonSet(cJSON_GetObjectItemCaseSensitive(d, "tcg"), "reply", cJSON_CreateString("")); });
  return true;
}

bool TperOut(const DRIVE_REF& drive, uint16_t usSpecific, const uint8_t* pData, uint32_t uiLength) {
  const cJSON* tcg = JsonItem(drive.pEntry, "tcg");
  if (!cJSON_IsObject(tcg) || usSpecific != BaseComId(tcg)) return false;
  TCG_COMPACKET packet;
  if (!ParseComPacket(pData, uiLength, &packet) || packet.usComId != usSpecific) return false;
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* t = cJSON_GetObjectItemCaseSensitive(d, "tcg");
    uint32_t tsn = 0, hsn = 0;
    std::vector<uint8_t> tokens;
    std::string reply;
    if (Answer(d, t, packet, &tsn, &hsn, &tokens)) {
      const std::vector<uint8_t> c = BuildComPacket(usSpecific, tsn, hsn, tokens);
      reply = HexText(c.data(), c.size());
    }
    JsonSet(t, "reply", cJSON_CreateString(reply.c_str()));
    SetNumber(t, "polls", 0);
  });
  return true;
}

const SECURITY_PROTOCOL gaTcgProtocol[] = {
    {0x01, TperIn, TperOut},
};

}  // namespace

extern const SECURITY_PROTOCOL_SET gTcgSecurityProtocol = {gaTcgProtocol, 1};

bool TperLockingEnabled(const cJSON* pDrive) { return JsonFlag(JsonItem(pDrive, "tcg"), "locking_enabled"); }

}  // namespace sim
