// The partner vendor's admin commands on the simulated drives built on its
// controller (the P8P70, P4J30 and P8S90 lines by PCI device), from the
// drive's side: one handler per (opcode, CDW10, CDW12 length field). Other
// controllers, and functions not listed here, answer Invalid Command Opcode;
// a listed function with the wrong data length Invalid Field.
//
//   FDh 31h  CDW12 4, 4 bytes out: power-throttle value (little-endian), on
//   FCh 32h  power throttle off
//   F0h      log marker (CDW10 0): counted
//   FAh 11h  CDW12 1FFh, 512 bytes in: hello (nonce byte i = i, key byte
//            i = i + 1, MID byte i = i + 2)
//   FDh 8Eh / 92h  CDW12 20 / 40: serial / model number written
//   FAh 90h / 94h  CDW12 20 / 40: serial / model number read
//   FAh <option>4Ah  CDW12 48A0h: direct read, every byte "read_direct_fill"
//   FAh 4Fh / 55h / 54h  CDW12 408 / 5112 / 11264 (54h also CDW13
//            FFFFFFFFh): failure-analysis dumps, byte i = (feature + i) mod 256
//
// State in the entry's "partner": {"throttle", "throttle_enabled",
// "log_markers", "serial", "model", "read_direct_fill"}.
#include <string>

#include "config/qpx_config.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const uint16_t kPartnerDevices[] = {
    qpxconfig::kPciDeviceIdP8P70ECO,    qpxconfig::kPciDeviceIdP8P70MAX,        qpxconfig::kPciDeviceIdP8P70PRO,
    qpxconfig::kPciDeviceIdP4J30ECO,    qpxconfig::kPciDeviceIdP4J30ECOAlt,     qpxconfig::kPciDeviceIdP4J30MAX,
    qpxconfig::kPciDeviceIdP4J30PRO,    qpxconfig::kPciDeviceIdP8S90PRO,        qpxconfig::kPciDeviceIdP8S90PROPartner,
    qpxconfig::kPciDeviceIdP8S90MAX,    qpxconfig::kPciDeviceIdP8S90ECO,
};
const uint32_t kReadDirectBytes = 18592;

bool IsPartner(const cJSON* pDrive) {
  const uint64_t device = JsonU64(JsonItem(pDrive, "pci"), "device");
  for (uint16_t d : kPartnerDevices)
    if (d == device) return true;
  return false;
}

// Changes the entry's "partner" object; false when it cannot be stored.
bool ChangePartner(const DRIVE_REF& drive, const std::function<void(cJSON*)>& change) {
  return UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* p = cJSON_GetObjectItemCaseSensitive(d, "partner");
    if (!cJSON_IsObject(p)) {
      p = cJSON_CreateObject();
      JsonSet(d, "partner", p);
    }
    change(p);
  });
}

struct PARTNER_HANDLER {
  uint8_t ucOpcode;
  uint32_t uiCDW10;
  uint32_t uiCDW12;  // the length field the command must carry
  uint32_t uiBytes;  // data bytes
  void (*pfn)(const DRIVE_REF&, const NVME_REQUEST&, NVME_REPLY*);
};

void SetThrottle(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t v = req.pData[0] | req.pData[1] << 8 | req.pData[2] << 16 | static_cast<uint32_t>(req.pData[3]) << 24;
  if (!ChangePartner(drive, [&](cJSON* p) {
        JsonSet(p, "throttle", cJSON_CreateNumber(v));
        JsonSet(p, "throttle_enabled", cJSON_CreateBool(true));
      }))
    pReply->ucSc = kNvmeScInternalError;
}

void DisableThrottle(const DRIVE_REF& drive, const NVME_REQUEST&, NVME_REPLY* pReply) {
  if (!ChangePartner(drive, [](cJSON* p) { JsonSet(p, "throttle_enabled", cJSON_CreateBool(false)); }))
    pReply->ucSc = kNvmeScInternalError;
}

void LogMarker(const DRIVE_REF& drive, const NVME_REQUEST&, NVME_REPLY* pReply) {
  const uint64_t n = JsonU64(JsonItem(drive.pEntry, "partner"), "log_markers");
  if (!ChangePartner(drive, [&](cJSON* p) { JsonSet(p, "log_markers", cJSON_CreateNumber(n + 1)); }))
    pReply->ucSc = kNvmeScInternalError;
}

void Hello(const DRIVE_REF&, const NVME_REQUEST&, NVME_REPLY* pReply) {
  pReply->data.assign(512, 0);
  for (size_t i = 0; i < 32; ++i) pReply->data[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < 256; ++i) pReply->data[32 + i] = static_cast<uint8_t>(i + 1);
  for (size_t i = 0; i < 16; ++i) pReply->data[288 + i] = static_cast<uint8_t>(i + 2);
}

void StoreText(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply, const char* pKey) {
  const std::string text(reinterpret_cast<const char*>(req.pData), req.uiLength);
  if (!ChangePartner(drive, [&](cJSON* p) { JsonSet(p, pKey, cJSON_CreateString(text.c_str())); }))
    pReply->ucSc = kNvmeScInternalError;
}
void SetSerial(const DRIVE_REF& d, const NVME_REQUEST& r, NVME_REPLY* p) { StoreText(d, r, p, "serial"); }
void SetModel(const DRIVE_REF& d, const NVME_REQUEST& r, NVME_REPLY* p) { StoreText(d, r, p, "model"); }

void ReadText(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply, const char* pKey,
              const std::string& def) {
  const std::string text = JsonText(JsonItem(drive.pEntry, "partner"), pKey, def);
  pReply->data.assign(req.uiLength, ' ');
  text.copy(reinterpret_cast<char*>(pReply->data.data()), text.size() < req.uiLength ? text.size() : req.uiLength);
}
void GetSerial(const DRIVE_REF& d, const NVME_REQUEST& r, NVME_REPLY* p) {
  ReadText(d, r, p, "serial", DriveSerial(d.pEntry));
}
void GetModel(const DRIVE_REF& d, const NVME_REQUEST& r, NVME_REPLY* p) {
  ReadText(d, r, p, "model", DriveModel(d.pEntry));
}

void ReadDirect(const DRIVE_REF& drive, const NVME_REQUEST&, NVME_REPLY* pReply) {
  pReply->data.assign(kReadDirectBytes,
                      static_cast<uint8_t>(JsonU64(JsonItem(drive.pEntry, "partner"), "read_direct_fill", 0xFF)));
}

void FailureAnalysisDump(const DRIVE_REF&, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t feature = req.Cdw(10);
  if (feature == 0x54 && req.Cdw(13) != 0xFFFFFFFFu) return void(pReply->ucSc = kNvmeScInvalidField);
  pReply->data.assign(req.uiLength, 0);
  for (size_t i = 0; i < req.uiLength; ++i) pReply->data[i] = static_cast<uint8_t>(feature + i);
}

const PARTNER_HANDLER kHandlers[] = {
    {0xFD, 0x31, 4, 4, SetThrottle},
    {0xFC, 0x32, 0, 0, DisableThrottle},
    {0xF0, 0x00, 0, 0, LogMarker},
    {0xFA, 0x11, 0x1FF, 512, Hello},
    {0xFD, 0x8E, 20, 20, SetSerial},
    {0xFD, 0x92, 40, 40, SetModel},
    {0xFA, 0x90, 20, 20, GetSerial},
    {0xFA, 0x94, 40, 40, GetModel},
    {0xFA, 0x4F, 408, 408, FailureAnalysisDump},
    {0xFA, 0x55, 5112, 5112, FailureAnalysisDump},
    {0xFA, 0x54, 11264, 11264, FailureAnalysisDump},
};

void Partner(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (!IsPartner(drive.pEntry)) {
    pReply->ucSc = kNvmeScInvalidOpcode;
    pReply->bDnr = true;
    return;
  }
  const uint32_t cdw10 = req.Cdw(10);
  bool bKnown = false;
  if (req.ucOpcode == 0xFA && (cdw10 & 0xFF) == 0x4A) {
    if (req.Cdw(12) != kReadDirectBytes || req.uiLength != kReadDirectBytes) return void(pReply->ucSc = kNvmeScInvalidField);
    return ReadDirect(drive, req, pReply);
  }
  for (const PARTNER_HANDLER& h : kHandlers) {
    if (h.ucOpcode != req.ucOpcode || h.uiCDW10 != cdw10 || h.uiCDW12 != req.Cdw(12)) continue;
    bKnown = true;
    if (req.uiLength != h.uiBytes || (h.uiBytes && !req.pData)) break;
    return h.pfn(drive, req, pReply);
  }
  pReply->ucSc = bKnown ? kNvmeScInvalidField : kNvmeScInvalidOpcode;
  pReply->bDnr = !bKnown;
}

const NVME_HANDLER gaPartner[] = {
    {0xFA, SIM_DATA_IN, Partner},
    {0xFC, SIM_DATA_ANY, Partner},
    {0xFD, SIM_DATA_OUT, Partner},
    {0xF0, SIM_DATA_ANY, Partner},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmePartnerVendorHandlers = {gaPartner, sizeof gaPartner / sizeof gaPartner[0]};

}  // namespace sim
