#include "sim/sata_drive.h"

#include "sim/drive_faults.h"
#include "sim/handler_tables.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sas_drive.h"

namespace sim {

namespace {

const uint8_t kAtaPassThrough16 = 0x85;

// SAT protocol field values (byte 1, bits 1-4).
const uint8_t kProtocolNonData = 3;
const uint8_t kProtocolPioIn = 4;
const uint8_t kProtocolPioOut = 5;
const uint8_t kProtocolDma = 6;
const uint8_t kProtocolFpdma = 12;

const ATA_HANDLER* FindAtaHandler(uint8_t ucCommand) {
  for (size_t s = 0; s < gnAtaHandlerSets; ++s)
    for (size_t i = 0; i < gapAtaHandlerSets[s]->nCount; ++i)
      if (gapAtaHandlerSets[s]->pHandlers[i].ucCommand == ucCommand) return &gapAtaHandlerSets[s]->pHandlers[i];
  return nullptr;
}

// ATA PASS-THROUGH(16): byte 1 Extend (bit 0) and Protocol (bits 1-4);
// byte 2 T_Length (bits 0-1), Byt_Blok (2), T_Dir (3, 1 = from device),
// Ck_Cond (5); then the registers, 15:8 before 7:0: features 3-4, count
// 5-6, LBA low 7-8, mid 9-10, high 11-12, device 13, command 14.
bool DecodePassThrough(const SCSI_REQUEST& req, ATA_REQUEST* pAta, bool* pCkCond) {
  const uint8_t* c = req.pCdb;
  *pAta = ATA_REQUEST();
  pAta->bExtend = c[1] & 0x01;
  pAta->ucProtocol = (c[1] >> 1) & 0x0F;
  *pCkCond = (c[2] & 0x20) != 0;
  bool fromDevice = (c[2] & 0x08) != 0;
  bool transfers = (c[2] & 0x03) != 0;
  pAta->ucFeaturesExt = c[3];
  pAta->ucFeatures = c[4];
  pAta->ucCountExt = c[5];
  pAta->ucCount = c[6];
  pAta->ucLbaLowExt = c[7];
  pAta->ucLbaLow = c[8];
  pAta->ucLbaMidExt = c[9];
  pAta->ucLbaMid = c[10];
  pAta->ucLbaHighExt = c[11];
  pAta->ucLbaHigh = c[12];
  pAta->ucDevice = c[13];
  pAta->ucCommand = c[14];
  switch (pAta->ucProtocol) {
    case kProtocolNonData: pAta->nDirection = SIM_DATA_NONE; break;
    case kProtocolPioIn: pAta->nDirection = SIM_DATA_IN; break;
    case kProtocolPioOut: pAta->nDirection = SIM_DATA_OUT; break;
    case kProtocolDma:
    case kProtocolFpdma: pAta->nDirection = transfers ? (fromDevice ? SIM_DATA_IN : SIM_DATA_OUT) : SIM_DATA_NONE; break;
    default: return false;
  }
  // The CDB's transfer bits must agree with the protocol, and the host's
  // SG_IO direction with both.
  if (pAta->nDirection != SIM_DATA_NONE && (!transfers || fromDevice != (pAta->nDirection == SIM_DATA_IN))) return false;
  if (pAta->nDirection != req.nDirection) return false;
  pAta->pDataOut = req.pDataOut;
  pAta->nDataLength = req.nDataLength;
  return true;
}

void AnswerFromFault(const cJSON* pRow, ATA_REPLY* pReply) {
  pReply->ucError = static_cast<uint8_t>(JsonU64(pRow, "error", kAtaErrorAbort));
  pReply->ucStatus = static_cast<uint8_t>(JsonU64(pRow, "status", 0x51));
}

// A fail row may also spoil the header of the sense data it answers with:
// additional length (byte 7), descriptor code (8), descriptor length (9).
void SpoilSenseFromFault(const cJSON* pRow, SCSI_REPLY* pReply) {
  static const struct {
    const char* pKey;
    size_t nOffset;
  } kSenseFields[] = {{"sense_additional_length", 7}, {"sense_descriptor_code", 8}, {"sense_descriptor_length", 9}};
  std::vector<uint8_t>& s = pReply->sense;
  for (const auto& f : kSenseFields)
    if (JsonItem(pRow, f.pKey) && f.nOffset < s.size()) s[f.nOffset] = static_cast<uint8_t>(JsonU64(pRow, f.pKey));
}

// The host's answer: descriptor sense with the ATA Status Return descriptor
// (09h, 0Ch bytes), SCSI status CHECK CONDITION, and no check-condition bit in
// the info word. With host.json "sat_sense" "ck_cond" the host follows SAT
// strictly instead: no sense for a command without Ck_Cond that ended well.
void BuildAtaSense(const ATA_REQUEST& ata, bool bCkCond, const ATA_REPLY& ans, SCSI_REPLY* pReply) {
  bool failed = (ans.ucStatus & kAtaStatusErr) != 0 || ans.ucError != 0;
  pReply->bCheckCondition = false;
  if (!failed && !bCkCond && JsonText(State(), "sat_sense", "always") == "ck_cond") {
    pReply->ucStatus = kScsiGood;
    return;
  }
  std::vector<uint8_t>& s = pReply->sense;
  s.assign(22, 0);
  s[0] = 0x72;
  s[1] = failed ? kSenseAbortedCommand : 0x01;  // RECOVERED ERROR: ATA PASS-THROUGH INFORMATION AVAILABLE
  s[2] = 0x00;
  s[3] = failed ? 0x00 : 0x1D;
  s[7] = 0x0E;
  s[8] = 0x09;
  s[9] = 0x0C;
  s[10] = ata.bExtend ? 0x01 : 0x00;
  s[11] = ans.ucError;
  s[12] = ans.ucCountExt;
  s[13] = ans.ucCount;
  s[14] = ans.ucLbaLowExt;
  s[15] = ans.ucLbaLow;
  s[16] = ans.ucLbaMidExt;
  s[17] = ans.ucLbaMid;
  s[18] = ans.ucLbaHighExt;
  s[19] = ans.ucLbaHigh;
  s[20] = ans.ucDevice;
  s[21] = ans.ucStatus;
  pReply->ucStatus = kScsiCheckCondition;
}

void TraceTaskFile(const ATA_REQUEST& a, cJSON* pTrace) {
  const uint8_t regs[7] = {a.ucFeatures, a.ucCount, a.ucLbaLow, a.ucLbaMid, a.ucLbaHigh, a.ucDevice, a.ucCommand};
  cJSON_AddStringToObject(pTrace, "taskfile", HexText(regs, sizeof regs).c_str());
  if (a.bExtend) {
    const uint8_t ext[5] = {a.ucFeaturesExt, a.ucCountExt, a.ucLbaLowExt, a.ucLbaMidExt, a.ucLbaHighExt};
    cJSON_AddStringToObject(pTrace, "taskfile_ext", HexText(ext, sizeof ext).c_str());
  }
  JsonSet(pTrace, "op", cJSON_CreateNumber(a.ucCommand));
}

// IDENTIFY DEVICE (ECh): PIO data-in of one 512-byte block.
void AtaIdentifyDevice(const DRIVE_REF& drive, const ATA_REQUEST&, ATA_REPLY* pReply) {
  pReply->data = AtaIdentifyData(drive.pEntry);
}

const ATA_HANDLER gaAtaCore[] = {
    {0xEC, SIM_DATA_IN, AtaIdentifyDevice},
};

}  // namespace

extern const ATA_HANDLER_SET gAtaCoreHandlers = {gaAtaCore, sizeof gaAtaCore / sizeof gaAtaCore[0]};

// A fault row with "pass": n lets the next n matching commands through,
// counting down in the state (written by the drive).
bool PassesFault(const DRIVE_REF& drive, const cJSON* pFault) {
  const uint64_t ullPass = JsonU64(pFault, "pass", 0);
  if (ullPass == 0) return false;
  int nIndex = 0;
  for (const cJSON* r = JsonItem(JsonItem(drive.pEntry, "faults"), "fail")->child; r && r != pFault; r = r->next) ++nIndex;
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* row = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(d, "faults"), "fail"), nIndex);
    if (row) JsonSet(row, "pass", cJSON_CreateNumber(static_cast<double>(ullPass - 1)));
  });
  return true;
}

const cJSON* AtaAnswer(const DRIVE_REF& drive, const ATA_REQUEST& request, ATA_REPLY* pReply) {
  DRIVE_REF current = drive;
  if (ForgetErasePrepare(drive, request.ucCommand) && !FindDriveById(drive.strId, &current)) current = drive;
  const cJSON* fault = CommandFault(current.pEntry, "ata_opcode", request.ucCommand, request.ucFeatures);
  if (fault && PassesFault(current, fault)) {
    fault = nullptr;
    FindDriveById(drive.strId, &current);  // the state was written again
  }
  const ATA_HANDLER* handler = FindAtaHandler(request.ucCommand);
  if (fault)
    AnswerFromFault(fault, pReply);
  else if (!handler || (handler->nDirection != SIM_DATA_ANY && handler->nDirection != request.nDirection))
    AtaAbort(pReply);
  else
    handler->pfnHandler(current, request, pReply);
  return fault;
}

void AtaAbort(ATA_REPLY* pReply) {
  pReply->ucError = kAtaErrorAbort;
  pReply->ucStatus = 0x51;
  pReply->data.clear();
}

void SataAnswer(const DRIVE_REF& drive, const SCSI_REQUEST& request, SCSI_REPLY* pReply, cJSON* pTrace) {
  if (request.nCdbLength == 0 || request.pCdb[0] != kAtaPassThrough16) {
    ScsiAnswer(drive, request, pReply);
    return;
  }
  ATA_REQUEST ata;
  bool ckCond = false;
  if (request.nCdbLength != 16 || !DecodePassThrough(request, &ata, &ckCond)) {
    SetCheckCondition(pReply, true, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    if (request.nCdbLength == 16) TraceTaskFile(ata, pTrace);
    return;
  }
  TraceTaskFile(ata, pTrace);
  ATA_REPLY ans;
  const cJSON* fault = AtaAnswer(drive, ata, &ans);
  BuildAtaSense(ata, ckCond, ans, pReply);
  if (fault) SpoilSenseFromFault(fault, pReply);
  if (ata.nDirection == SIM_DATA_IN && (ans.ucStatus & kAtaStatusErr) == 0) pReply->data.swap(ans.data);
}

}  // namespace sim
