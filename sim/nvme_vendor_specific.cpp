// The maker's vendor-specific request/response protocol from the drive's
// side. A request is read from the start of the C1h data (header: format 0,
// data format 1, class 2-3, code 4-5, reserved 6-7, payload size 8-11; the
// payload follows; padding after it is ignored). The drive keeps one pending
// answer per controller until it has been read with C2h. A response is a
// 12-byte header (format 0, data format 1, class 2-3, code 4-5, status 6-7,
// payload size 8-11) and the payload, as much as the read can hold.
//
// Vendor statuses: 0 done, FFFBh a segment (more follow), FFFDh the read is
// too small (the size needed in the header), FFFEh still working, FFFFh
// nothing to answer, 8002h busy (drives of the Tirnel group), 6 a bad
// payload field, 7 a bad payload length.
#include "sim/nvme_vendor_specific.h"

#include <map>
#include <string>
#include <vector>

#include "config/qpx_config.h"
#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const uint8_t kOpcodeRequest = 0xC1;
const uint8_t kOpcodeResponse = 0xC2;
const size_t kHeader = 12;
const uint16_t kStatusSuccess = 0;
const uint16_t kStatusInvalidField = 6;
const uint16_t kStatusInvalidLength = 7;
const uint16_t kStatusSegmented = 0xFFFB;
const uint16_t kStatusReadTooSmall = 0xFFFD;
const uint16_t kStatusInProcess = 0xFFFE;
const uint16_t kStatusNoStatus = 0xFFFF;
const uint16_t kStatusTirnelBusy = 0x8002;
// The version-3 payload header: version 3, length 32, data offset at 20.
const uint32_t kV3Version = 3;
const uint32_t kV3Length = 32;
const size_t kV3OffsetAt = 20;
const uint8_t kV3DataFormat = 3;

const uint16_t kSmbusDevices[] = {
    qpxconfig::kPciDeviceIdP8M60PRO,  qpxconfig::kPciDeviceIdP8M60MAX,         qpxconfig::kPciDeviceIdP8P70ECO,
    qpxconfig::kPciDeviceIdP8P70MAX,  qpxconfig::kPciDeviceIdP8P70PRO,         qpxconfig::kPciDeviceIdP4J30ECO,
    qpxconfig::kPciDeviceIdP4J30ECOAlt, qpxconfig::kPciDeviceIdP4J30MAX,       qpxconfig::kPciDeviceIdP4J30PRO,
    qpxconfig::kPciDeviceIdP8S90PRO,  qpxconfig::kPciDeviceIdP8S90PROPartner,  qpxconfig::kPciDeviceIdP8S90MAX,
    qpxconfig::kPciDeviceIdP8S90ECO,
};
const uint16_t kTirnelDevices[] = {
    qpxconfig::kPciDeviceIdP4L60PRO, qpxconfig::kPciDeviceIdP4L60PROAlt, qpxconfig::kPciDeviceIdP4L60MAX,
    qpxconfig::kPciDeviceIdP4L75PRO, qpxconfig::kPciDeviceIdP4L75MAX,    qpxconfig::kPciDeviceIdP9H60PRO,
    qpxconfig::kPciDeviceIdP9H60MAX,
};
const uint16_t kPellwickDevices[] = {qpxconfig::kPciDeviceIdY3, qpxconfig::kPciDeviceIdR7};

template <size_t N>
bool DeviceIn(const cJSON* pDrive, const uint16_t (&aDevices)[N]) {
  const uint64_t device = JsonU64(JsonItem(pDrive, "pci"), "device");
  for (uint16_t d : aDevices)
    if (device == d) return true;
  return false;
}

const cJSON* VsMember(const cJSON* pDrive) { return JsonItem(pDrive, "vendor_specific"); }

bool IsTirnel(const cJSON* pDrive) { return JsonFlag(VsMember(pDrive), "tirnel", DeviceIn(pDrive, kTirnelDevices)); }

struct PENDING {
  uint16_t usClass = 0, usCode = 0;
  uint8_t ucDataFormat = 0;    // the request's
  uint8_t ucAnswerFormat = 0;  // the response header's (the request's unless scripted)
  std::vector<uint8_t> answer;
  uint16_t usFinalStatus = kStatusSuccess;
  size_t nCursor = 0;          // bytes of the answer already sent
  int64_t nInProcessLeft = 0;  // FFFEh reads still to come; negative: for ever
  uint32_t nSegment = 0;       // 0: the answer in one piece
  uint32_t nOverReport = 0;    // added to the reported sizes
  bool bVersion3 = false;
};

struct DRIVE_VS_STATE {
  bool bPending = false;
  PENDING pending;
  uint64_t nSubmissions = 0;  // counted for the scripted busy answers
  uint32_t nVersion3Offset = 0;
  std::vector<uint8_t> cmiUpload;  // chunks of a CMI package until the last one
  std::vector<size_t> cmiChunks;   // their sizes
};

std::map<std::string, DRIVE_VS_STATE> gStates;

std::vector<uint8_t> Pattern(size_t nSize, uint16_t usClass, uint16_t usCode) {
  std::vector<uint8_t> v(nSize);
  for (size_t i = 0; i < nSize; ++i) v[i] = static_cast<uint8_t>(i + usClass + usCode);
  return v;
}

// Class 3 code 18h: the version document (or the entry's own text).
std::vector<uint8_t> VersionAnswer(const cJSON* pDrive) {
  const cJSON* vs = VsMember(pDrive);
  std::string text;
  if (JsonItem(vs, "version_text")) {
    text = JsonText(vs, "version_text");
  } else {
    cJSON* doc = cJSON_CreateObject();
    cJSON* info = cJSON_AddObjectToObject(doc, "VersionInfo");
    if (JsonItem(vs, "fwcid")) cJSON_AddStringToObject(info, "FWCID", JsonText(vs, "fwcid").c_str());
    cJSON_AddStringToObject(info, "FW", JsonText(pDrive, "firmware").c_str());
    char* printed = cJSON_PrintUnformatted(doc);
    text = printed ? printed : "";
    cJSON_free(printed);
    cJSON_Delete(doc);
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

cJSON* ObjectMember(cJSON* pParent, const char* pKey) {
  cJSON* o = cJSON_GetObjectItemCaseSensitive(pParent, pKey);
  if (!cJSON_IsObject(o)) {
    o = cJSON_CreateObject();
    JsonSet(pParent, pKey, o);
  }
  return o;
}

// Class 2 code 5: a text marker appended to vendor_specific.markers["0xNN"].
uint16_t EventLogMarker(const DRIVE_REF& drive, uint8_t ucDataFormat, const std::vector<uint8_t>& payload) {
  if (payload.size() < 8) return kStatusInvalidLength;
  if (IsTirnel(drive.pEntry) &&
      (ucDataFormat != 2 || GetLe32(payload.data()) != qpxconfig::kNvmeVsMarkerKey))
    return kStatusInvalidField;
  std::string text;
  if (payload[5] == 1 && payload.size() > 8) {
    const char* p = reinterpret_cast<const char*>(payload.data() + 8);
    text.assign(p, strnlen(p, payload.size() - 8));
  }
  char page[8];
  std::snprintf(page, sizeof page, "0x%02X", payload[4]);
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* markers = ObjectMember(ObjectMember(d, "vendor_specific"), "markers");
    cJSON* list = cJSON_GetObjectItemCaseSensitive(markers, page);
    if (!cJSON_IsArray(list)) {
      list = cJSON_CreateArray();
      JsonSet(markers, page, list);
    }
    cJSON_AddItemToArray(list, cJSON_CreateString(text.c_str()));
  });
  return kStatusSuccess;
}

// Cause panic (class 2 code 21h) fills the controller-initiated telemetry
// data areas (log 08h last blocks), clear panic (8000h/1Eh) empties them.
void SetPanic(const DRIVE_REF& drive, bool bPanic) {
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* t = ObjectMember(d, "telemetry");
    JsonSet(t, "controller_da1_blocks", cJSON_CreateNumber(bPanic ? 4 : 0));
  });
}

// Class 8007h code 61h: one chunk of a CMI package (u32 last-chunk flag,
// then the bytes); the last chunk stores the whole package in
// vendor_specific.cmi_package (hexadecimal) and the chunk sizes in
// cmi_chunks.
uint16_t CmiPackageChunk(const DRIVE_REF& drive, DRIVE_VS_STATE* pState, const std::vector<uint8_t>& payload) {
  if (payload.size() < 4) return kStatusInvalidLength;
  const uint32_t uiLast = GetLe32(payload.data());
  if (uiLast > 1) return kStatusInvalidField;
  pState->cmiUpload.insert(pState->cmiUpload.end(), payload.begin() + 4, payload.end());
  pState->cmiChunks.push_back(payload.size() - 4);
  if (uiLast == 0) return kStatusSuccess;
  const std::string hex = HexText(pState->cmiUpload.data(), pState->cmiUpload.size());
  cJSON* chunks = cJSON_CreateArray();
  for (size_t n : pState->cmiChunks) cJSON_AddItemToArray(chunks, cJSON_CreateNumber(static_cast<double>(n)));
  pState->cmiUpload.clear();
  pState->cmiChunks.clear();
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* vs = ObjectMember(d, "vendor_specific");
    JsonSet(vs, "cmi_package", cJSON_CreateString(hex.c_str()));
    JsonSet(vs, "cmi_chunks", chunks);
  });
  return kStatusSuccess;
}

// Class 8007h code 60h: the stored package. The request is a version-3
// payload header with 20 data bytes: u32 file id, then 16 bytes FFh.
uint16_t CmiPackageRead(const DRIVE_REF& drive, const std::vector<uint8_t>& payload, std::vector<uint8_t>* pAnswer) {
  if (payload.size() != kV3Length + 20 || GetLe32(payload.data() + 16) != 20) return kStatusInvalidLength;
  for (size_t i = kV3Length + 4; i < payload.size(); ++i)
    if (payload[i] != 0xFF) return kStatusInvalidField;
  std::string bytes;
  if (ParseHexText(JsonText(VsMember(drive.pEntry), "cmi_package"), &bytes)) pAnswer->assign(bytes.begin(), bytes.end());
  return kStatusSuccess;
}

void CountFaDump(const DRIVE_REF& drive) {
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* vs = ObjectMember(d, "vendor_specific");
    JsonSet(vs, "fa_dumps", cJSON_CreateNumber(static_cast<double>(JsonU64(vs, "fa_dumps") + 1)));
  });
}

// The script of the entry applies when it names no class/code or this one.
const cJSON* ScriptFor(const cJSON* pDrive, uint16_t usClass, uint16_t usCode) {
  const cJSON* s = JsonItem(VsMember(pDrive), "script");
  if (!cJSON_IsObject(s)) return nullptr;
  if (JsonItem(s, "class") && JsonU64(s, "class") != usClass) return nullptr;
  if (JsonItem(s, "code") && JsonU64(s, "code") != usCode) return nullptr;
  return s;
}

void PutResponse(NVME_REPLY* pReply, const PENDING& p, uint16_t usStatus, const uint8_t* pData, size_t nData,
                 uint32_t uiReported) {
  pReply->data.assign(kHeader + nData, 0);
  uint8_t* h = pReply->data.data();
  h[1] = p.ucAnswerFormat;
  PutLe16(h + 2, p.usClass);
  PutLe16(h + 4, p.usCode);
  PutLe16(h + 6, usStatus);
  PutLe32(h + 8, uiReported);
  if (nData) std::memcpy(h + kHeader, pData, nData);
}

void PutStatusOnly(NVME_REPLY* pReply, const PENDING& p, uint16_t usStatus) {
  PutResponse(pReply, p, usStatus, nullptr, 0, 0);
}

// What the drive does for the commands it knows.
void CarryOut(const DRIVE_REF& drive, DRIVE_VS_STATE* pState, const std::vector<uint8_t>& payload, PENDING* p) {
  if (p->usClass == 0x8007 && p->usCode == 0x61) {
    p->usFinalStatus = CmiPackageChunk(drive, pState, payload);
  } else if (p->usClass == 0x8007 && p->usCode == 0x60) {
    p->usFinalStatus = CmiPackageRead(drive, payload, &p->answer);
  } else if (p->usClass == 3 && p->usCode == 0x18) {
    p->answer = VersionAnswer(drive.pEntry);
  } else if (p->usClass == 2 && p->usCode == 5) {
    p->usFinalStatus = EventLogMarker(drive, p->ucDataFormat, payload);
  } else if (p->usClass == 2 && p->usCode == 0x21) {
    SetPanic(drive, true);
  } else if (p->usClass == 0x8000 && p->usCode == 0x1E) {
    SetPanic(drive, false);
  } else if (p->usClass == 0x8004 && p->usCode == 0x0D) {
    CountFaDump(drive);
  }
}

void Request(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (req.nDirection != SIM_DATA_OUT || !req.pData || req.uiLength < kHeader) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  DRIVE_VS_STATE& state = gStates[drive.strId];
  ++state.nSubmissions;
  PENDING p;
  p.ucDataFormat = req.pData[1];
  p.ucAnswerFormat = p.ucDataFormat;
  p.usClass = GetLe16(req.pData + 2);
  p.usCode = GetLe16(req.pData + 4);
  const uint32_t uiPayload = GetLe32(req.pData + 8);
  state.bPending = true;
  // A package is taken in chunks in a row: any other request drops a partial one.
  if (p.usClass != 0x8007 || p.usCode != 0x61) {
    state.cmiUpload.clear();
    state.cmiChunks.clear();
  }
  if (uiPayload > req.uiLength - kHeader) {
    p.usFinalStatus = kStatusInvalidLength;
    state.pending = p;
    return;
  }
  const std::vector<uint8_t> payload(req.pData + kHeader, req.pData + kHeader + uiPayload);
  const cJSON* script = ScriptFor(drive.pEntry, p.usClass, p.usCode);
  if (IsTirnel(drive.pEntry) && state.nSubmissions <= JsonU64(script, "busy")) {
    p.usFinalStatus = kStatusTirnelBusy;
    state.pending = p;
    return;
  }
  // The script is read before the command changes the entry (which makes
  // the entry's pointers stale).
  if (JsonItem(script, "answer_size"))
    p.answer = Pattern(static_cast<size_t>(JsonU64(script, "answer_size")), p.usClass, p.usCode);
  std::string scripted;
  if (JsonItem(script, "answer_text")) scripted = JsonText(script, "answer_text");
  if (JsonItem(script, "answer_hex") && !ParseHexText(JsonText(script, "answer_hex"), &scripted)) scripted.clear();
  if (!scripted.empty()) p.answer.assign(scripted.begin(), scripted.end());
  if (JsonItem(script, "answer_format")) p.ucAnswerFormat = static_cast<uint8_t>(JsonU64(script, "answer_format"));
  const bool bScriptedStatus = JsonItem(script, "status") != nullptr;
  if (bScriptedStatus) p.usFinalStatus = static_cast<uint16_t>(JsonU64(script, "status"));
  const cJSON* inProcess = JsonItem(script, "in_process");
  p.nInProcessLeft = cJSON_IsString(inProcess) && std::string(inProcess->valuestring) == "forever"
                         ? -1
                         : static_cast<int64_t>(JsonU64(script, "in_process"));
  p.nSegment = static_cast<uint32_t>(JsonU64(script, "segment_size"));
  p.nOverReport = static_cast<uint32_t>(JsonU64(script, "over_report"));
  // A scripted status refuses the command: nothing is carried out.
  if (!bScriptedStatus) CarryOut(drive, &state, payload, &p);
  // A version-3 payload header (header version 3, or data format 3) asks
  // for the answer from its data offset.
  p.bVersion3 = payload.size() >= kV3Length && GetLe32(payload.data() + 4) == kV3Length &&
                (GetLe32(payload.data()) == kV3Version || p.ucDataFormat == kV3DataFormat);
  if (p.bVersion3) {
    const uint32_t uiOffset = GetLe32(payload.data() + kV3OffsetAt);
    if (uiOffset != state.nVersion3Offset || uiOffset > p.answer.size()) {
      p.usFinalStatus = kStatusInvalidField;
      p.bVersion3 = false;
      state.nVersion3Offset = 0;
    }
    p.nCursor = uiOffset;
  } else {
    state.nVersion3Offset = 0;
  }
  state.pending = p;
}

void Response(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (req.nDirection != SIM_DATA_IN || !req.pData || req.uiLength < kHeader) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  DRIVE_VS_STATE& state = gStates[drive.strId];
  PENDING& p = state.pending;
  if (!state.bPending) {
    PENDING none;
    PutStatusOnly(pReply, none, kStatusNoStatus);
    return;
  }
  if (p.nInProcessLeft != 0) {
    if (p.nInProcessLeft > 0) --p.nInProcessLeft;
    PutStatusOnly(pReply, p, kStatusInProcess);
    return;
  }
  const size_t nRoom = req.uiLength - kHeader;
  const size_t nLeft = p.answer.size() - p.nCursor;
  const uint8_t* pLeft = p.answer.data() + p.nCursor;
  if (p.bVersion3) {
    // One piece per request; the next request carries the new offset.
    const size_t nPiece = nLeft < nRoom ? nLeft : nRoom;
    const bool bMore = nPiece < nLeft;
    PutResponse(pReply, p, bMore ? kStatusSegmented : p.usFinalStatus, pLeft, nPiece,
                static_cast<uint32_t>(nPiece) + p.nOverReport);
    state.nVersion3Offset = bMore ? static_cast<uint32_t>(p.nCursor + nPiece) : 0;
    state.bPending = false;
    return;
  }
  if (p.nSegment > 0 && nLeft >= p.nSegment) {
    const size_t nSend = p.nSegment < nRoom ? p.nSegment : nRoom;
    PutResponse(pReply, p, kStatusSegmented, pLeft, nSend, p.nSegment + p.nOverReport);
    p.nCursor += p.nSegment;
    return;
  }
  if (p.usFinalStatus != kStatusSuccess) {
    PutStatusOnly(pReply, p, p.usFinalStatus);
    state.bPending = false;
    return;
  }
  if (nLeft > nRoom && p.nSegment == 0) {
    PutStatusOnly(pReply, p, kStatusReadTooSmall);
    PutLe32(pReply->data.data() + 8, static_cast<uint32_t>(nLeft) + p.nOverReport);
    return;
  }
  const size_t nSend = nLeft < nRoom ? nLeft : nRoom;
  PutResponse(pReply, p, kStatusSuccess, pLeft, nSend, static_cast<uint32_t>(nLeft) + (nLeft ? p.nOverReport : 0));
  state.bPending = false;
}

}  // namespace

// Admin opcode D2h of Y3 and R7 (CDW10 100h, CDW12 7Ch): 1,024 bytes, the
// firmware revision in bytes 0-7.
void NvmePellwickFirmwareVersion(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (!DeviceIn(drive.pEntry, kPellwickDevices)) {
    pReply->ucSc = kNvmeScInvalidOpcode;
    pReply->bDnr = true;
    return;
  }
  if (req.Cdw(10) != 0x100 || req.Cdw(12) != 0x7C) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  pReply->data.assign(1024, 0);
  const std::string firmware = JsonText(drive.pEntry, "firmware");
  std::memcpy(pReply->data.data(), firmware.data(), firmware.size() < 8 ? firmware.size() : 8);
}

namespace {

const NVME_HANDLER gaPellwick[] = {
    {0xD2, SIM_DATA_IN, NvmePellwickFirmwareVersion},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmePellwickHandlers = {gaPellwick, sizeof gaPellwick / sizeof gaPellwick[0]};

bool NvmeSmbusController(const cJSON* pDrive) { return DeviceIn(pDrive, kSmbusDevices); }

void NvmeVendorSpecific(const DRIVE_REF& drive, const NVME_REQUEST& request, NVME_REPLY* pReply) {
  if (request.ucOpcode == kOpcodeRequest)
    Request(drive, request, pReply);
  else if (request.ucOpcode == kOpcodeResponse)
    Response(drive, request, pReply);
  else
    pReply->ucSc = kNvmeScInvalidOpcode;
}

void ResetVendorSpecific() { gStates.clear(); }

}  // namespace sim
