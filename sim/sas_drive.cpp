#include "sim/sas_drive.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "sim/byte_util.h"
#include "sim/drive_faults.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const SCSI_HANDLER* FindScsiHandler(uint8_t ucOpcode) {
  for (size_t s = 0; s < gnScsiHandlerSets; ++s)
    for (size_t i = 0; i < gapScsiHandlerSets[s]->nCount; ++i)
      if (gapScsiHandlerSets[s]->pHandlers[i].ucOpcode == ucOpcode) return &gapScsiHandlerSets[s]->pHandlers[i];
  return nullptr;
}

const SCSI_VPD_PAGE* FindVpdPage(uint8_t ucPage) {
  for (size_t s = 0; s < gnScsiVpdSets; ++s)
    for (size_t i = 0; i < gapScsiVpdSets[s]->nCount; ++i)
      if (gapScsiVpdSets[s]->pPages[i].ucPage == ucPage) return &gapScsiVpdSets[s]->pPages[i];
  return nullptr;
}

void Reply(const SCSI_REQUEST& req, SCSI_REPLY* pReply, std::vector<uint8_t> data) {
  uint32_t alloc = ScsiAllocationLength(req);
  if (data.size() > alloc) data.resize(alloc);
  pReply->data.swap(data);
}

bool IsSata(const DRIVE_REF& d) { return d.eType == SIM_DRIVE_SATA; }

// Product revision: SAS the first 4 characters of the firmware; SATA as the
// SCSI/ATA translation gives it, the last 4 of the 8 unless those are blank.
std::string ProductRevision(const DRIVE_REF& d) {
  std::string fw = DriveFirmware(d.pEntry);
  if (IsSata(d) && fw.size() > 4 && fw.find_first_not_of(' ', 4) != std::string::npos) return fw.substr(4, 4);
  return fw.substr(0, 4);
}

// Standard INQUIRY data (SPC): SAS 136 bytes with the serial number in the
// vendor-specific bytes 36-59 and "inquiry_text" overrides {"<offset>": text};
// SATA the translation's 96 bytes.
std::vector<uint8_t> StandardInquiry(const DRIVE_REF& d) {
  std::vector<uint8_t> q(IsSata(d) ? 96 : 136, 0);
  q[0] = 0x00;                                    // peripheral qualifier 0, direct-access block device
  q[2] = IsSata(d) ? 0x05 : 0x06;                 // version: SPC-3 / SPC-4
  q[3] = 0x12;                                    // HISUP, response data format 2
  q[4] = static_cast<uint8_t>(q.size() - 5);      // additional length
  q[7] = 0x02;                                    // CMDQUE
  PutText(&q[8], 8, DriveVendor(d.pEntry));       // 8-15 vendor identification
  PutText(&q[16], 16, DriveModel(d.pEntry));      // 16-31 product identification
  PutText(&q[32], 4, ProductRevision(d));         // 32-35 product revision level
  if (!IsSata(d)) PutText(&q[36], 24, DriveSerial(d.pEntry));
  const cJSON* texts = JsonItem(d.pEntry, "inquiry_text");
  for (const cJSON* t = cJSON_IsObject(texts) ? texts->child : nullptr; t; t = t->next) {
    size_t off = std::strtoul(t->string, nullptr, 10);
    if (!cJSON_IsString(t)) continue;
    std::string text = t->valuestring;
    if (off < q.size()) PutText(&q[off], std::min(text.size(), q.size() - off), text);
  }
  return q;
}

// INQUIRY (12h): EVPD byte 1 bit 0, page code byte 2, allocation length 3-4.
void ScsiInquiry(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint8_t* c = req.pCdb;
  if (!(c[1] & 0x01)) {
    if (c[2] != 0) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return Reply(req, pReply, StandardInquiry(drive));
  }
  const SCSI_VPD_PAGE* page = FindVpdPage(c[2]);
  if (!page) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  std::vector<uint8_t> payload;
  page->pfnPage(drive, &payload);
  std::vector<uint8_t> data(4, 0);
  data[1] = c[2];
  PutBe16(&data[2], static_cast<uint16_t>(payload.size()));
  data.insert(data.end(), payload.begin(), payload.end());
  Reply(req, pReply, data);
}

// VPD 00h: the supported pages, ascending.
void VpdSupportedPages(const DRIVE_REF&, std::vector<uint8_t>* pPayload) {
  for (size_t s = 0; s < gnScsiVpdSets; ++s)
    for (size_t i = 0; i < gapScsiVpdSets[s]->nCount; ++i) pPayload->push_back(gapScsiVpdSets[s]->pPages[i].ucPage);
  std::sort(pPayload->begin(), pPayload->end());
  pPayload->erase(std::unique(pPayload->begin(), pPayload->end()), pPayload->end());
}

// VPD 80h: unit serial number (SATA: the 20 characters of identify).
void VpdUnitSerial(const DRIVE_REF& drive, std::vector<uint8_t>* pPayload) {
  std::string serial = DriveSerial(drive.pEntry);
  if (IsSata(drive)) serial.resize(20, ' ');
  pPayload->assign(serial.begin(), serial.end());
}

// VPD 83h: an NAA designator (binary code set 1, association LU, type 3) of
// the WWN; SATA drives also a T10 vendor designator ("ATA", model, serial).
void VpdDeviceIdentification(const DRIVE_REF& drive, std::vector<uint8_t>* pPayload) {
  std::string wwn = DriveWwn(drive.pEntry);
  uint8_t naa[12] = {0x01, 0x03, 0x00, 0x08};
  for (size_t i = 0; i < 8 && wwn.size() == 16; ++i)
    naa[4 + i] = static_cast<uint8_t>(std::strtoul(wwn.substr(i * 2, 2).c_str(), nullptr, 16));
  pPayload->insert(pPayload->end(), naa, naa + sizeof naa);
  if (IsSata(drive)) {
    std::string id(68, ' ');
    PutText(reinterpret_cast<uint8_t*>(&id[0]), 8, "ATA");
    PutText(reinterpret_cast<uint8_t*>(&id[8]), 40, DriveModel(drive.pEntry));
    PutText(reinterpret_cast<uint8_t*>(&id[48]), 20, DriveSerial(drive.pEntry));
    const uint8_t t10[4] = {0x02, 0x01, 0x00, static_cast<uint8_t>(id.size())};  // ASCII, LU, T10 vendor id
    pPayload->insert(pPayload->end(), t10, t10 + 4);
    pPayload->insert(pPayload->end(), id.begin(), id.end());
  }
}

// TEST UNIT READY (00h): good unless the drive is busy (handled before).
void ScsiTestUnitReady(const DRIVE_REF&, const SCSI_REQUEST&, SCSI_REPLY*) {}

// READ CAPACITY(10) (25h): last LBA (FFFFFFFFh when larger), block length.
void ScsiReadCapacity10(const DRIVE_REF& drive, const SCSI_REQUEST&, SCSI_REPLY* pReply) {
  uint64_t sectors = DriveSectors(drive.pEntry);
  uint64_t last = sectors ? sectors - 1 : 0;
  pReply->data.assign(8, 0);
  PutBe32(&pReply->data[0], last > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(last));
  PutBe32(&pReply->data[4], DriveSectorSize(drive.pEntry));
}

// SERVICE ACTION IN(16) (9Eh), READ CAPACITY(16) service action 10h: last
// LBA 0-7, block length 8-11, LBPPBE 13, LBPME 14 bit 7.
void ScsiServiceActionIn16(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  if ((req.pCdb[1] & 0x1F) != 0x10) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  uint64_t sectors = DriveSectors(drive.pEntry);
  uint32_t logical = DriveSectorSize(drive.pEntry);
  uint32_t physical = static_cast<uint32_t>(JsonU64(drive.pEntry, "physical_sector_size", logical));
  std::vector<uint8_t> data(32, 0);
  PutBe64(&data[0], sectors ? sectors - 1 : 0);
  PutBe32(&data[8], logical);
  uint8_t exp = 0;
  for (uint32_t r = logical ? physical / logical : 1; r > 1; r >>= 1) ++exp;
  data[13] = exp & 0x0F;
  if (DriveFeature(drive.pEntry, "trim", true)) data[14] = 0x80;
  Reply(req, pReply, data);
}

const SCSI_HANDLER gaScsiCore[] = {
    {0x00, ScsiTestUnitReady},
    {0x12, ScsiInquiry},
    {0x25, ScsiReadCapacity10},
    {0x9E, ScsiServiceActionIn16},
};

const SCSI_VPD_PAGE gaVpdCore[] = {
    {0x00, VpdSupportedPages},
    {0x80, VpdUnitSerial},
    {0x83, VpdDeviceIdentification},
};

}  // namespace

extern const SCSI_HANDLER_SET gScsiCoreHandlers = {gaScsiCore, sizeof gaScsiCore / sizeof gaScsiCore[0]};
extern const SCSI_VPD_SET gScsiCoreVpdPages = {gaVpdCore, sizeof gaVpdCore / sizeof gaVpdCore[0]};

uint32_t ScsiAllocationLength(const SCSI_REQUEST& req) {
  const uint8_t* c = req.pCdb;
  if (req.nCdbLength < 6) return 0;
  if (c[0] == 0x12) return (c[3] << 8) | c[4];
  switch (c[0] >> 5) {
    case 0: return c[4];
    case 1:
    case 2: return req.nCdbLength >= 10 ? static_cast<uint32_t>((c[7] << 8) | c[8]) : 0;
    case 4: return req.nCdbLength >= 16 ? GetBe32(&c[10]) : 0;
    case 5: return req.nCdbLength >= 12 ? GetBe32(&c[6]) : 0;
    default: return static_cast<uint32_t>(req.nDataLength);
  }
}

void ScsiRefuse(const DRIVE_REF& drive, SCSI_REPLY* pReply, uint8_t ucKey, uint8_t ucAsc, uint8_t ucAscq) {
  SetCheckCondition(pReply, JsonText(drive.pEntry, "sense_format") == "descriptor", ucKey, ucAsc, ucAscq);
}

void ScsiAnswer(const DRIVE_REF& drive, const SCSI_REQUEST& request, SCSI_REPLY* pReply) {
  uint8_t op = request.pCdb[0];
  int sub = request.nCdbLength > 2 ? request.pCdb[2] : -1;
  if (const cJSON* fault = CommandFault(drive.pEntry, "scsi_opcode", op, sub)) {
    bool descriptor = JsonText(fault, "format", JsonText(drive.pEntry, "sense_format")) == "descriptor";
    SetCheckCondition(pReply, descriptor, static_cast<uint8_t>(JsonU64(fault, "sense_key", kSenseAbortedCommand)),
                      static_cast<uint8_t>(JsonU64(fault, "asc", 0)), static_cast<uint8_t>(JsonU64(fault, "ascq", 0)));
    return;
  }
  const SCSI_HANDLER* handler = FindScsiHandler(op);
  if (!handler) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidOpcode, 0);
  handler->pfnHandler(drive, request, pReply);
}

}  // namespace sim
