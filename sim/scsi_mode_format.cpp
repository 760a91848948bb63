// MODE SENSE(10) (5Ah), MODE SELECT(10) (55h) and FORMAT UNIT (04h) of a
// simulated SAS drive (SPC, SBC). The block descriptor (long with LLBAA,
// else short) carries the number of blocks and the block length: a MODE
// SELECT changes the number of blocks at once (up to "native_sectors",
// default the entry's sectors before the first change) and a block length
// (512 or 4096) pending until FORMAT UNIT. Pages: caching (08h, WCE from
// features.write_cache), control (0Ah), all pages (3Fh); page 0 returns the
// header and descriptor only. FORMAT UNIT takes the short or long parameter
// list header and records the protection type (FMTPINFO and the protection
// field usage) in "protection_type" and the parameter list it received in
// "format_parameters".
#include <algorithm>
#include <string>

#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/sas_drive.h"

namespace sim {

namespace {

const uint8_t kAscParameterListLength = 0x1A;

std::vector<uint8_t> CachingPage(const DRIVE_REF& d, bool bChangeable) {
  std::vector<uint8_t> p(20, 0);
  p[0] = 0x08;
  p[1] = 0x12;
  if (bChangeable)
    p[2] = 0x04;
  else if (DriveFeature(d.pEntry, "write_cache", true))
    p[2] = 0x04;  // WCE
  return p;
}

std::vector<uint8_t> ControlPage(bool bChangeable) {
  std::vector<uint8_t> p(12, 0);
  p[0] = 0x0A;
  p[1] = 0x0A;
  if (!bChangeable) p[3] = 0x10;  // queue algorithm modifier 1
  return p;
}

void ScsiModeSense10(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const bool llbaa = (req.pCdb[1] & 0x10) != 0, dbd = (req.pCdb[1] & 0x08) != 0;
  const uint8_t pc = req.pCdb[2] >> 6, page = req.pCdb[2] & 0x3F, subpage = req.pCdb[3];
  std::vector<uint8_t> pages;
  if (subpage != 0 || pc == 3) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  if (page == 0x08 || page == 0x3F) {
    std::vector<uint8_t> p = CachingPage(drive, pc == 1);
    pages.insert(pages.end(), p.begin(), p.end());
  }
  if (page == 0x0A || page == 0x3F) {
    std::vector<uint8_t> p = ControlPage(pc == 1);
    pages.insert(pages.end(), p.begin(), p.end());
  }
  if (page != 0x00 && pages.empty()) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  const uint64_t sectors = DriveSectors(drive.pEntry);
  const uint32_t blockLength = DriveSectorSize(drive.pEntry);
  std::vector<uint8_t> desc;
  if (!dbd && llbaa) {
    desc.assign(16, 0);
    PutBe64(&desc[0], pc == 1 ? ~0ull : sectors);
    PutBe32(&desc[12], pc == 1 ? ~0u : blockLength);
  } else if (!dbd) {
    desc.assign(8, 0);
    PutBe32(&desc[0], pc == 1 || sectors > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sectors));
    PutBe32(&desc[4], (pc == 1 ? 0xFFFFFFu : blockLength) & 0xFFFFFF);
  }
  std::vector<uint8_t> data(8, 0);
  data[3] = 0x10;                     // device-specific parameter: DPOFUA
  data[4] = desc.size() == 16 ? 1 : 0;  // LONGLBA
  PutBe16(&data[6], static_cast<uint16_t>(desc.size()));
  data.insert(data.end(), desc.begin(), desc.end());
  data.insert(data.end(), pages.begin(), pages.end());
  PutBe16(&data[0], static_cast<uint16_t>(data.size() - 2));
  data.resize(std::min<size_t>(data.size(), ScsiAllocationLength(req)));
  pReply->data.swap(data);
}

void ScsiModeSelect10(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint8_t* p = req.pDataOut;
  const size_t len = req.nDataLength;
  const uint32_t listLength = static_cast<uint32_t>(req.pCdb[7]) << 8 | req.pCdb[8];
  if (!(req.pCdb[1] & 0x10)) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  if (!p || len != listLength || len < 8) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscParameterListLength, 0);
  const size_t descLength = static_cast<size_t>(p[6]) << 8 | p[7];
  const bool longLba = (p[4] & 0x01) != 0;
  // The mode data length is reserved in MODE SELECT; the descriptor must fit.
  if (p[0] || p[1] || 8 + descLength > len || (descLength != 0 && descLength != (longLba ? 16u : 8u)))
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
  uint64_t blocks = 0;
  uint32_t blockLength = 0;
  if (descLength == 16) {
    for (int i = 0; i < 8; ++i) blocks = blocks << 8 | p[8 + i];
    blockLength = GetBe32(&p[20]);
  } else if (descLength == 8) {
    blocks = GetBe32(&p[8]);
    blockLength = GetBe32(&p[12]) & 0xFFFFFF;
  }
  const uint64_t sectors = DriveSectors(drive.pEntry);
  const uint64_t native = JsonU64(drive.pEntry, "native_sectors", sectors);
  const uint32_t current = DriveSectorSize(drive.pEntry);
  if (blocks > native || (blockLength && blockLength != current && blockLength != 512 && blockLength != 4096))
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
  bool writeCache = DriveFeature(drive.pEntry, "write_cache", true);
  for (size_t off = 8 + descLength; off + 2 <= len; off += 2 + p[off + 1])
    if ((p[off] & 0x3F) == 0x08 && off + 2 < len) writeCache = (p[off + 2] & 0x04) != 0;
  UpdateDrive(drive.strId, [&](cJSON* d) {
    if (blocks && blocks != sectors) {
      if (!cJSON_GetObjectItemCaseSensitive(d, "native_sectors")) JsonSet(d, "native_sectors", cJSON_CreateNumber(static_cast<double>(native)));
      JsonSet(d, "sectors", cJSON_CreateNumber(static_cast<double>(blocks)));
    }
    if (blockLength && blockLength != current) JsonSet(d, "pending_sector_size", cJSON_CreateNumber(blockLength));
    cJSON* f = cJSON_GetObjectItemCaseSensitive(d, "features");
    if (!cJSON_IsObject(f)) {
      f = cJSON_CreateObject();
      JsonSet(d, "features", f);
    }
    JsonSet(f, "write_cache", cJSON_CreateBool(writeCache));
  });
}

// FORMAT UNIT: FMTPINFO byte 1 bits 7-6, LONGLIST bit 5, FMTDATA bit 4; the
// parameter list header (4 bytes, or 12 with LONGLIST) carries the
// protection field usage in byte 0 bits 2-0 and the defect list length. A
// format erases the media ("media": "erased").
void ScsiFormatUnit(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint8_t fmtpinfo = req.pCdb[1] >> 6;
  const bool longList = (req.pCdb[1] & 0x20) != 0, fmtData = (req.pCdb[1] & 0x10) != 0;
  uint8_t usage = 0;
  if (fmtData) {
    const size_t header = longList ? 12 : 4;
    if (!req.pDataOut || req.nDataLength < header)
      return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscParameterListLength, 0);
    usage = req.pDataOut[0] & 0x07;
    uint32_t defects = longList ? GetBe32(&req.pDataOut[4]) : (static_cast<uint32_t>(req.pDataOut[2]) << 8 | req.pDataOut[3]);
    if (header + defects != req.nDataLength)
      return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscParameterListLength, 0);
  }
  int type;
  if (fmtpinfo == 0 && usage == 0) type = 0;
  else if (fmtpinfo == 2 && usage == 0) type = 1;
  else if (fmtpinfo == 3 && usage == 0) type = 2;
  else if (fmtpinfo == 3 && usage == 1) type = 3;
  else return ScsiRefuse(drive, pReply, kSenseIllegalRequest, fmtpinfo == 1 ? kAscInvalidFieldInCdb : kAscInvalidFieldInParameterList, 0);
  const std::string parameters = req.pDataOut ? HexText(req.pDataOut, req.nDataLength) : "";
  UpdateDrive(drive.strId, [&](cJSON* d) {
    JsonSet(d, "protection_type", cJSON_CreateNumber(type));
    JsonSet(d, "format_parameters", cJSON_CreateString(parameters.c_str()));
    JsonSet(d, "media", cJSON_CreateString("erased"));
    if (const cJSON* pending = cJSON_GetObjectItemCaseSensitive(d, "pending_sector_size")) {
      JsonSet(d, "sector_size", cJSON_CreateNumber(JsonItemU64(pending)));
      cJSON_DeleteItemFromObjectCaseSensitive(d, "pending_sector_size");
    }
  });
}

const SCSI_HANDLER gaModeFormat[] = {
    {0x04, ScsiFormatUnit},
    {0x55, ScsiModeSelect10},
    {0x5A, ScsiModeSense10},
};

}  // namespace

extern const SCSI_HANDLER_SET gScsiModeFormatHandlers = {gaModeFormat, 3};

}  // namespace sim
