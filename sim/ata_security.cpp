// The security feature set of a simulated SATA drive (ACS): SECURITY SET
// PASSWORD (F1h), UNLOCK (F2h), ERASE PREPARE (F3h), ERASE UNIT (F4h), FREEZE
// LOCK (F5h) and DISABLE PASSWORD (F6h) as the standard's state machine.
// The state lives in features.security_enabled / security_locked /
// security_frozen (so in identify word 128) and in "security": {user_password,
// master_password (the 32-byte password fields, hex; none by default),
// master_identifier (FFFEh), master_capability ("high" or "maximum"),
// attempts (5 left), prepared, refuse_master_password (false: some drives
// abort SET PASSWORD of the master password)}. Data sectors: word 0 bit 0 the password
// identifier (1 master), bit 8 (SET PASSWORD) the master password capability;
// the password in bytes 2-33; word 17 (SET PASSWORD) the master password
// identifier. A frozen drive aborts all but FREEZE LOCK; a wrong password
// costs an attempt, and with none left UNLOCK and ERASE UNIT abort. ERASE
// UNIT must follow ERASE PREPARE directly; it erases the media ("media":
// "erased") and disables security.
#include <string>

#include "sim/json_util.h"
#include "sim/sata_drive.h"

namespace sim {

namespace {

const uint8_t kSetPassword = 0xF1, kUnlock = 0xF2, kErasePrepare = 0xF3, kEraseUnit = 0xF4, kFreezeLock = 0xF5,
              kDisablePassword = 0xF6;
const int kAttempts = 5;
const size_t kPasswordBytes = 32;

struct SECURITY {
  bool bEnabled, bLocked, bFrozen, bPrepared, bMaximum;
  int nAttempts;
  std::string strUser, strMaster;  // hex of the password fields, empty when none
};

SECURITY ReadSecurity(const cJSON* d) {
  const cJSON* s = JsonItem(d, "security");
  SECURITY sec;
  sec.bEnabled = DriveFeature(d, "security_enabled", false);
  sec.bLocked = DriveFeature(d, "security_locked", false);
  sec.bFrozen = DriveFeature(d, "security_frozen", true);
  sec.bPrepared = JsonFlag(s, "prepared", false);
  sec.bMaximum = JsonText(s, "master_capability", "high") == "maximum";
  sec.nAttempts = static_cast<int>(JsonU64(s, "attempts", kAttempts));
  sec.strUser = JsonText(s, "user_password");
  sec.strMaster = JsonText(s, "master_password");
  return sec;
}

// Applies a change of the security state and, when asked, erases the media.
void Store(const DRIVE_REF& drive, const SECURITY& sec, const std::string& strMasterId = "", bool bErase = false) {
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* f = JsonChildObject(d, "features");
    JsonSet(f, "security_enabled", cJSON_CreateBool(sec.bEnabled));
    JsonSet(f, "security_locked", cJSON_CreateBool(sec.bLocked));
    JsonSet(f, "security_frozen", cJSON_CreateBool(sec.bFrozen));
    cJSON* s = JsonChildObject(d, "security");
    JsonSet(s, "prepared", cJSON_CreateBool(sec.bPrepared));
    JsonSet(s, "master_capability", cJSON_CreateString(sec.bMaximum ? "maximum" : "high"));
    JsonSet(s, "attempts", cJSON_CreateNumber(sec.nAttempts));
    JsonSet(s, "user_password", cJSON_CreateString(sec.strUser.c_str()));
    JsonSet(s, "master_password", cJSON_CreateString(sec.strMaster.c_str()));
    if (!strMasterId.empty()) JsonSet(s, "master_identifier", cJSON_CreateString(strMasterId.c_str()));
    if (bErase) JsonSet(d, "media", cJSON_CreateString("erased"));
  });
}

bool SectorOk(const ATA_REQUEST& req) { return req.nDirection == SIM_DATA_OUT && req.nDataLength >= 512 && req.pDataOut; }
bool IsMaster(const ATA_REQUEST& req) { return (req.pDataOut[0] & 0x01) != 0; }
std::string PasswordField(const ATA_REQUEST& req) { return HexText(req.pDataOut + 2, kPasswordBytes); }

// Compares the sector's password with the one its identifier names; a
// mismatch costs an attempt. The master password does not unlock a drive
// whose capability is maximum (bForUnlock).
bool PasswordMatches(const ATA_REQUEST& req, SECURITY* pSec, bool bForUnlock) {
  const bool master = IsMaster(req);
  const std::string& stored = master ? pSec->strMaster : pSec->strUser;
  const bool ok = !stored.empty() && stored == PasswordField(req) && !(master && bForUnlock && pSec->bMaximum);
  if (!ok && pSec->nAttempts > 0) --pSec->nAttempts;
  if (ok) pSec->nAttempts = kAttempts;
  return ok;
}

void AtaSecurity(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  if (!DriveFeature(drive.pEntry, "security", true)) return AtaAbort(pReply);
  SECURITY sec = ReadSecurity(drive.pEntry);
  const bool prepared = sec.bPrepared;
  sec.bPrepared = false;
  const uint8_t cmd = req.ucCommand;
  const bool data = cmd == kSetPassword || cmd == kUnlock || cmd == kEraseUnit || cmd == kDisablePassword;
  if ((data && !SectorOk(req)) || (!data && req.nDirection != SIM_DATA_NONE)) return AtaAbort(pReply);
  if (sec.bFrozen && cmd != kFreezeLock) return AtaAbort(pReply);
  bool ok = true;
  bool erase = false;
  std::string masterId;
  switch (cmd) {
    case kSetPassword:
      if (sec.bLocked) return AtaAbort(pReply);
      if (IsMaster(req)) {
        if (JsonFlag(JsonItem(drive.pEntry, "security"), "refuse_master_password", false)) return AtaAbort(pReply);
        sec.strMaster = PasswordField(req);
        const uint16_t id = static_cast<uint16_t>(req.pDataOut[34] | req.pDataOut[35] << 8);
        if (id != 0 && id != 0xFFFF) masterId = std::to_string(id);
      } else {
        sec.strUser = PasswordField(req);
        sec.bMaximum = (req.pDataOut[1] & 0x01) != 0;
        sec.bEnabled = true;
      }
      break;
    case kUnlock:
      if (!sec.bEnabled || sec.nAttempts == 0) return AtaAbort(pReply);
      ok = PasswordMatches(req, &sec, true);
      if (ok) sec.bLocked = false;
      break;
    case kErasePrepare:
      sec.bPrepared = true;
      break;
    case kEraseUnit:
      if (!prepared || sec.nAttempts == 0) return AtaAbort(pReply);
      ok = PasswordMatches(req, &sec, false);
      if (ok) {
        sec.bEnabled = sec.bLocked = false;
        sec.strUser.clear();
        erase = true;
      }
      break;
    case kFreezeLock:
      sec.bFrozen = true;
      break;
    case kDisablePassword:
      if (sec.bLocked || !sec.bEnabled) return AtaAbort(pReply);
      ok = PasswordMatches(req, &sec, true);
      if (ok) {
        sec.bEnabled = false;
        sec.strUser.clear();
      }
      break;
  }
  Store(drive, sec, masterId, erase);
  if (!ok) AtaAbort(pReply);
}

const ATA_HANDLER gaAtaSecurity[] = {
    {kSetPassword, SIM_DATA_ANY, AtaSecurity}, {kUnlock, SIM_DATA_ANY, AtaSecurity},
    {kErasePrepare, SIM_DATA_ANY, AtaSecurity}, {kEraseUnit, SIM_DATA_ANY, AtaSecurity},
    {kFreezeLock, SIM_DATA_ANY, AtaSecurity},   {kDisablePassword, SIM_DATA_ANY, AtaSecurity},
};

}  // namespace

extern const ATA_HANDLER_SET gAtaSecurityHandlers = {gaAtaSecurity, sizeof gaAtaSecurity / sizeof gaAtaSecurity[0]};

uint16_t SecurityMasterIdentifier(const cJSON* pDrive) {
  return static_cast<uint16_t>(JsonU64(JsonItem(pDrive, "security"), "master_identifier", 0xFFFE));
}

uint16_t SecurityStateBits(const cJSON* pDrive) {
  const SECURITY sec = ReadSecurity(pDrive);
  return static_cast<uint16_t>((sec.nAttempts == 0 ? 0x0010 : 0) | (sec.bMaximum ? 0x0100 : 0));
}

bool ForgetErasePrepare(const DRIVE_REF& drive, uint8_t ucCommand) {
  if (ucCommand == kErasePrepare || ucCommand == kEraseUnit ||
      !JsonFlag(JsonItem(drive.pEntry, "security"), "prepared", false))
    return false;
  return UpdateDrive(drive.strId,
                     [](cJSON* d) { JsonSet(JsonChildObject(d, "security"), "prepared", cJSON_CreateBool(false)); });
}

}  // namespace sim
