// The maker's vendor-unique taskfile commands on a simulated SATA drive: the
// unlock (F7h/03h), unlock-all (55h) and lock (AAh) of the vendor-unique
// command set on FDh (FAh for the families that take them there), reads on
// FAh, writes on FBh and actions on FCh, each selected by the features
// register. Sub-commands that mean different things to different firmware
// families are told apart by the family (vu_drive_models.h).
//
// The lock commands are taken only with their signature (qpxconfig) in
// count, LBA 7:0, 15:8, 23:16 and, unless the family goes without it, the
// guard pair in LBA 39:32 and 47:40; a mismatch is aborted. The drive keeps
// "vu"."unlocked"; a read of a locked drive is aborted, except on the
// families that take no lock and the enterprise SCT firmware's version read. State in the entry's "vu" (sim/README.md):
// "write_protected", "parameters" (id -> value), "build_id", "revision",
// "vault_status".
#include <cstdio>
#include <string>

#include "config/qpx_config.h"
#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/sata_drive.h"
#include "sim/vu_drive_models.h"

namespace sim {

namespace {

const uint8_t kSubUnlock = 0x03;
const uint8_t kSubUnlockAll = 0x55;
const uint8_t kSubLock = 0xAA;

const cJSON* Vu(const DRIVE_REF& drive) { return JsonItem(drive.pEntry, "vu"); }

void SetVuMember(const DRIVE_REF& drive, const char* pKey, cJSON* pValue) {
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* vu = cJSON_GetObjectItemCaseSensitive(d, "vu");
    if (!cJSON_IsObject(vu)) {
      vu = cJSON_CreateObject();
      JsonSet(d, "vu", vu);
    }
    JsonSet(vu, pKey, pValue);
  });
}

bool SignatureMatches(const ATA_REQUEST& req, const char (&sig)[4]) {
  return req.ucCount == static_cast<uint8_t>(sig[0]) && req.ucLbaLow == static_cast<uint8_t>(sig[1]) &&
         req.ucLbaMid == static_cast<uint8_t>(sig[2]) && req.ucLbaHigh == static_cast<uint8_t>(sig[3]);
}

bool GuardMatches(const ATA_REQUEST& req) {
  return req.bExtend && req.ucLbaMidExt == qpxconfig::kSataVuGuardPair[0] &&
         req.ucLbaHighExt == qpxconfig::kSataVuGuardPair[1];
}

// Unlock, unlock-all or lock; false when the drive refuses it.
bool LockControl(const DRIVE_REF& drive, const ATA_REQUEST& req, bool bCheckGuard) {
  const char(*pSig)[4] = req.ucFeatures == kSubUnlock      ? &qpxconfig::kSataVuUnlockSignature
                         : req.ucFeatures == kSubUnlockAll ? &qpxconfig::kSataVuUnlockAllSignature
                                                           : &qpxconfig::kSataVuLockSignature;
  if (req.nDirection != SIM_DATA_NONE || !SignatureMatches(req, *pSig)) return false;
  if (bCheckGuard && !GuardMatches(req)) return false;
  SetVuMember(drive, "unlocked", cJSON_CreateBool(req.ucFeatures != kSubLock));
  return true;
}

void AtaVuUnlock(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  if (req.ucFeatures != kSubUnlock || !LockControl(drive, req, true)) AtaAbort(pReply);
}

bool IsLockControlSub(uint8_t ucSub) { return ucSub == kSubUnlockAll || ucSub == kSubLock; }

void AtaVuLockControl(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const SIM_VU_MODEL& model = VuModel(drive.pEntry);
  if (!IsLockControlSub(req.ucFeatures) || model.bNoLock || model.bLockOnReadCode ||
      !LockControl(drive, req, !model.bNoGuard))
    AtaAbort(pReply);
}

// ---- Answers of the vendor reads -------------------------------------------

void SetWriteProtect(const DRIVE_REF& drive, bool bProtect) {
  SetVuMember(drive, "write_protected", cJSON_CreateBool(bProtect));
}

// Byte 0: 1 when the drive is write-protected.
void ProtectedStatus(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  pReply->data.assign(req.nDataLength, 0);
  if (!pReply->data.empty()) pReply->data[0] = JsonFlag(Vu(drive), "write_protected", false) ? 1 : 0;
}

// The firmware version block: the enterprise firmware puts its build
// identifier (16 characters) at byte 48, the RK59x firmware its 8 characters
// first, the others a "$Rev: <hex> $" text.
void FirmwareVersion(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const SIM_VU_MODEL& model = VuModel(drive.pEntry);
  std::vector<uint8_t>& block = pReply->data;
  block.assign(req.nDataLength, 0);
  std::string text;
  size_t offset = 0;
  if (model.eGroup == SIM_VU_GROUP_E) {
    text = JsonText(Vu(drive), "build_id", "6f1d2c3b4a596877");
    offset = 48;
  } else if (model.eGroup == SIM_VU_GROUP_B && model.pName[0] == 'R') {
    text = JsonText(Vu(drive), "build_id", "8a7b6c5d");
  } else {
    char rev[32];
    std::snprintf(rev, sizeof rev, "$Rev: %x $", static_cast<unsigned>(JsonU64(Vu(drive), "revision", 0x4d2)));
    text = rev;
  }
  for (size_t i = 0; i < text.size() && offset + i < block.size(); ++i) block[offset + i] = text[i];
}

// A parameter (count 1, id in LBA 7:0), big-endian in bytes 0-3.
uint32_t Parameter(const DRIVE_REF& drive, uint8_t ucId) {
  return static_cast<uint32_t>(JsonU64(JsonItem(Vu(drive), "parameters"), std::to_string(ucId).c_str(), 0));
}

// The vault status sector: "vu"."vault_status" (default 0, FFh when the
// vault mode is on) little-endian in bytes 0-3.
void VaultStatus(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  pReply->data.assign(req.nDataLength, 0);
  if (pReply->data.size() >= 4)
    PutLe32(pReply->data.data(), static_cast<uint32_t>(JsonU64(Vu(drive), "vault_status", 0)));
}

// Data the drive does not model further: byte i is (sub-command + i) mod
// 256, over the host's transfer length.
void PatternData(const ATA_REQUEST& req, ATA_REPLY* pReply) {
  pReply->data.resize(req.nDataLength);
  for (size_t i = 0; i < pReply->data.size(); ++i) pReply->data[i] = static_cast<uint8_t>(req.ucFeatures + i);
}

// The sub-commands of FAh. Data-in unless noted; the consumer firmware
// (groups A, B, JV620) reads its protected status on 20h and its firmware
// version on 21h, and sets and clears write protection on 60h and 61h
// without data; the others read their fuse id on 20h, OTP bad blocks on
// 21h, SMART counters on 60h, and protected status on E2h.
void AtaVuRead(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const SIM_VU_MODEL& model = VuModel(drive.pEntry);
  if (model.bLockOnReadCode && IsLockControlSub(req.ucFeatures)) {
    if (!LockControl(drive, req, true)) AtaAbort(pReply);
    return;
  }
  // The enterprise SCT firmware gives its firmware version (12h) while locked.
  const bool bOpenRead = model.eGroup == SIM_VU_GROUP_E && req.ucFeatures == 0x12;
  if (!model.bNoLock && !bOpenRead && !JsonFlag(Vu(drive), "unlocked", false)) return AtaAbort(pReply);
  const bool bConsumer = IsVuConsumer(model);
  const bool bNoData = req.nDirection == SIM_DATA_NONE;
  switch (req.ucFeatures) {
    case 0x20:
      if (bNoData) return AtaAbort(pReply);
      return bConsumer ? ProtectedStatus(drive, req, pReply) : PatternData(req, pReply);
    case 0xE2:
      if (bNoData || bConsumer) return AtaAbort(pReply);
      return ProtectedStatus(drive, req, pReply);
    case 0x21:
      if (bNoData) return AtaAbort(pReply);
      return bConsumer ? FirmwareVersion(drive, req, pReply) : PatternData(req, pReply);
    case 0x12:
      if (bNoData || bConsumer) return AtaAbort(pReply);
      return FirmwareVersion(drive, req, pReply);
    case 0x60:
    case 0x61:
      if (bNoData && bConsumer) return SetWriteProtect(drive, req.ucFeatures == 0x60);
      if (bNoData || req.ucFeatures == 0x61) return AtaAbort(pReply);
      return PatternData(req, pReply);
    case 0xA0:
      if (bNoData) return AtaAbort(pReply);
      return VaultStatus(drive, req, pReply);
    case 0x94:
      if (bNoData) return AtaAbort(pReply);
      if (req.ucCount == 1) {
        pReply->data.assign(req.nDataLength, 0);
        if (pReply->data.size() >= 4) PutBe32(pReply->data.data(), Parameter(drive, req.ucLbaLow));
        return;
      }
      return PatternData(req, pReply);
    case 0x32:
    case 0x63:
    case 0x65:
    case 0x68:
      // Reads, or on some firmware actions without data (clear SMART logs,
      // low-level format, clear event logs, image-type check).
      if (bNoData) return;
      return PatternData(req, pReply);
    default:
      // The other reads answer without modelled effect.
      if (bNoData) return AtaAbort(pReply);
      return PatternData(req, pReply);
  }
}

// FBh: the single-parameter write (94h, id in LBA 7:0, value little-endian
// in bytes 0-3) is kept; other writes are taken without effect.
void AtaVuWrite(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const SIM_VU_MODEL& model = VuModel(drive.pEntry);
  if (!model.bNoLock && !JsonFlag(Vu(drive), "unlocked", false)) return AtaAbort(pReply);
  if (req.ucFeatures != 0x94) return;
  if (req.nDataLength < 4 || !req.pDataOut) return AtaAbort(pReply);
  const std::string id = std::to_string(req.ucLbaLow);
  const double value = GetLe32(req.pDataOut);
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* vu = cJSON_GetObjectItemCaseSensitive(d, "vu");
    if (!cJSON_IsObject(vu)) JsonSet(d, "vu", vu = cJSON_CreateObject());
    cJSON* params = cJSON_GetObjectItemCaseSensitive(vu, "parameters");
    if (!cJSON_IsObject(params)) JsonSet(vu, "parameters", params = cJSON_CreateObject());
    JsonSet(params, id.c_str(), cJSON_CreateNumber(value));
  });
}

// FCh: write protection on 01h (set) and 02h (clear) for the firmware that
// is neither consumer nor enterprise-SCT; the other actions (ship
// preparation 29h, resets, erases, formats) are taken without modelled
// effect.
void AtaVuAction(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const SIM_VU_MODEL& model = VuModel(drive.pEntry);
  const bool bWriteProtectSub = req.ucFeatures == 0x01 || req.ucFeatures == 0x02;
  if (bWriteProtectSub && (IsVuConsumer(model) || model.eGroup == SIM_VU_GROUP_E)) return AtaAbort(pReply);
  if (bWriteProtectSub) SetWriteProtect(drive, req.ucFeatures == 0x01);
}

const ATA_HANDLER gaAtaVendorUnique[] = {
    {0xF7, SIM_DATA_NONE, AtaVuUnlock},
    {0xFD, SIM_DATA_NONE, AtaVuLockControl},
    {0xFA, SIM_DATA_ANY, AtaVuRead},
    {0xFB, SIM_DATA_OUT, AtaVuWrite},
    {0xFC, SIM_DATA_NONE, AtaVuAction},
};

}  // namespace

extern const ATA_HANDLER_SET gAtaVendorUniqueHandlers = {gaAtaVendorUnique,
                                                         sizeof gaAtaVendorUnique / sizeof gaAtaVendorUnique[0]};

}  // namespace sim
