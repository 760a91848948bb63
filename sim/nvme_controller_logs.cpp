// The internal logs of simulated drives built on a Phison or an SMI
// controller, from the drive's side of the controller makers' vendor
// commands.
//
// Phison ("phison_log": {"units": n, "dies": n, "planes": n, "page_word": n,
// "valid_pages": n}): D0h with CDW13 = the activation value of
// config/qpx_config.h (anything else is an invalid field); D2h CDW10 400h
// CDW12 80h gives the 4,096-byte system information (bytes 0, 15, 16 the
// three block factors, bytes 10-11 the page word); D2h CDW10 1080h with
// CDW12 12381h starts and 22381h stops logging; CDW12 2381h reads page
// CDW13 31:16 of block CDW13 15:0: 16,896 bytes, block and page in bytes
// 0-3, the rest (b + p + i) mod 256, bit 7 of byte 16,387 set for the first
// "valid_pages" pages of a block.
//
// SMI ("smi_log": {"entries": n, "unit": n, "ic": "SM2263AA"}): D2h CDW10
// 400h CDW12 40h CDW13 1 gives the 4,096-byte header block (byte 3 the unit,
// the IC text at 496, the entry count big-endian at 700); CDW12 57h reads
// entry CDW13: unit x 512 bytes (CDW10 their dword count), byte j of entry i
// is (i + j + 1) mod 256.
//
// A saved failure-analysis dump (the vendor-specific protocol's save, class
// 8004h code 0Dh, counted in "vendor_specific.fa_dumps"): D2h CDW10 13FF0000h
// reads its 20,480-byte piece CDW12 / 4096 (0 to 58), byte i of piece p is
// (p + i) mod 256; before any save the read is an invalid field.
//
// Y3 and R7 keep their own D2h (nvme_vendor_specific.cpp).
#include <algorithm>
#include <string>

#include "config/qpx_config.h"
#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"
#include "sim/nvme_vendor_specific.h"

namespace sim {

namespace {

const size_t kSysInfoBytes = 4096;
const size_t kPageBytes = 16896;
const size_t kValidByte = 16387;
const size_t kSmiHeaderBytes = 4096;

void InvalidField(NVME_REPLY* pReply) { pReply->ucSc = kNvmeScInvalidField; }

void PhisonActivate(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (!JsonItem(drive.pEntry, "phison_log")) {
    pReply->ucSc = kNvmeScInvalidOpcode;
    pReply->bDnr = true;
    return;
  }
  if (req.Cdw(13) != qpxconfig::kPhisonVucActivationKey || req.uiLength != 0) InvalidField(pReply);
}

void PhisonRead(const cJSON* pLog, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t cdw10 = req.Cdw(10), cdw12 = req.Cdw(12), cdw13 = req.Cdw(13);
  if (cdw10 == 0x400 && cdw12 == 0x80 && req.uiLength >= kSysInfoBytes) {
    pReply->data.assign(kSysInfoBytes, 0);
    pReply->data[0] = static_cast<uint8_t>(JsonU64(pLog, "units", 1));
    pReply->data[15] = static_cast<uint8_t>(JsonU64(pLog, "dies", 1));
    pReply->data[16] = static_cast<uint8_t>(JsonU64(pLog, "planes", 1));
    PutLe16(&pReply->data[10], static_cast<uint16_t>(JsonU64(pLog, "page_word", 3)));
    return;
  }
  if (cdw10 != 0x1080 || req.uiLength < kPageBytes) return InvalidField(pReply);
  if (cdw12 == 0x00012381 || cdw12 == 0x00022381) {
    pReply->data.assign(kPageBytes, 0);
    return;
  }
  if (cdw12 != 0x2381) return InvalidField(pReply);
  const uint32_t block = cdw13 & 0xFFFF, page = cdw13 >> 16;
  pReply->data.assign(kPageBytes, 0);
  for (size_t i = 4; i < kPageBytes; ++i) pReply->data[i] = static_cast<uint8_t>(block + page + i);
  PutLe16(&pReply->data[0], static_cast<uint16_t>(block));
  PutLe16(&pReply->data[2], static_cast<uint16_t>(page));
  const bool valid = page < JsonU64(pLog, "valid_pages", 1);
  pReply->data[kValidByte] = static_cast<uint8_t>(valid ? pReply->data[kValidByte] | 0x80 : pReply->data[kValidByte] & 0x7F);
}

void SmiRead(const cJSON* pLog, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t unit = static_cast<uint32_t>(JsonU64(pLog, "unit", 32));
  if (req.Cdw(10) == 0x400 && req.Cdw(12) == 0x40 && req.Cdw(13) == 1 && req.uiLength >= kSmiHeaderBytes) {
    pReply->data.assign(kSmiHeaderBytes, 0);
    pReply->data[3] = static_cast<uint8_t>(unit);
    const std::string ic = JsonText(pLog, "ic", "SM2263AA");
    std::copy(ic.begin(), ic.begin() + std::min<size_t>(ic.size(), 8), pReply->data.begin() + 496);
    PutBe32(&pReply->data[700], static_cast<uint32_t>(JsonU64(pLog, "entries")));
    return;
  }
  const uint32_t bytes = unit * 512;
  if (req.Cdw(12) != 0x57 || req.Cdw(10) != bytes / 4 || req.uiLength < bytes ||
      req.Cdw(13) >= JsonU64(pLog, "entries"))
    return InvalidField(pReply);
  pReply->data.assign(bytes, 0);
  for (size_t j = 0; j < bytes; ++j) pReply->data[j] = static_cast<uint8_t>(req.Cdw(13) + j + 1);
}

const uint32_t kSavedDumpRead = 0x13FF0000u;
const size_t kSavedDumpPieceBytes = 20480;
const uint32_t kSavedDumpPieces = 59;

void SavedDumpRead(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t piece = req.Cdw(12) / 4096;
  if (JsonU64(JsonItem(drive.pEntry, "vendor_specific"), "fa_dumps") == 0 || req.Cdw(12) % 4096 ||
      piece >= kSavedDumpPieces || req.uiLength < kSavedDumpPieceBytes)
    return InvalidField(pReply);
  pReply->data.assign(kSavedDumpPieceBytes, 0);
  for (size_t i = 0; i < kSavedDumpPieceBytes; ++i) pReply->data[i] = static_cast<uint8_t>(piece + i);
}

void ControllerVendorRead(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (req.Cdw(10) == kSavedDumpRead) return SavedDumpRead(drive, req, pReply);
  if (const cJSON* phison = JsonItem(drive.pEntry, "phison_log"))
    PhisonRead(phison, req, pReply);
  else if (const cJSON* smi = JsonItem(drive.pEntry, "smi_log"))
    SmiRead(smi, req, pReply);
  else
    NvmePellwickFirmwareVersion(drive, req, pReply);
}

const NVME_HANDLER gaControllerLogs[] = {
    {0xD0, SIM_DATA_ANY, PhisonActivate},
    {0xD2, SIM_DATA_IN, ControllerVendorRead},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmeControllerLogHandlers = {gaControllerLogs,
                                                            sizeof gaControllerLogs / sizeof gaControllerLogs[0]};

}  // namespace sim
