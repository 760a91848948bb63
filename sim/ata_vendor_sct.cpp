// The maker's vendor actions over the SCT logs of a simulated SATA drive
// (ACS SMART Command Transport): a command packet written to log E0h
// (action 0, function 2, feature 4, state 6, parameters from 8, all
// little-endian) is kept as the drive's last command in "vu"."sct_command";
// reading log E0h gives the SCT status (ACS layout) naming it; log E1h then
// serves the command's data at page offsets (so that a read in several
// chunks stitches together), or takes the data of an event-log write.
//
// Commands: feature control 4/1 with feature D801h (sector size: state 1
// 4,096 bytes, 0 512 bytes; kept in "sector_size" when option flag 1 is
// set; H840DC only); C000h: A101h drive status (feature 0: parameter byte 0
// sets the write-protect state; enterprise SCT firmware only), A214h NOR
// block (130 pages: a 1,024-byte header of EEh, then the block), 1018h
// event-log control (parameters 0-3 the configured tag), 4041h MID ("vu"."mid",
// 9 characters; an empty text reads as FFh), A320h bad-block table, A362h
// address configuration, A502h event-log write (the message from byte 8 of
// the E1h page is added to "vu"."event_log"); C001h: 3023h NOR erase counts,
// 20A1h workload snapshot, B213h enhanced block table, 20A2h workload-log
// entries (state pages), 20A3h workload-log status (56 bytes), 4053h and
// 4055h trims. Anything else is refused. "vu"."sct_ext_status" is shown in
// the SCT status only: the drive reports nothing else wrong. "vu"."workload"
// changes the workload-log status; "vu"."sct_faults" refuses a command, or
// answers it with FFh data ("blank").
#include <string>
#include <vector>

#include "config/qpx_config.h"
#include "sim/ata_logs.h"
#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/vu_drive_models.h"

namespace sim {

namespace {

const uint8_t kLogSctStatus = 0xE0;
const uint8_t kLogSctData = 0xE1;

struct SCT_COMMAND {
  uint16_t usAction = 0, usFunction = 0, usFeature = 0, usState = 0;
  std::vector<uint8_t> params;  // bytes 8-511
};

const cJSON* Vu(const DRIVE_REF& drive) { return JsonItem(drive.pEntry, "vu"); }

bool LastCommand(const DRIVE_REF& drive, SCT_COMMAND* pCommand) {
  std::string bytes;
  const cJSON* hex = JsonItem(Vu(drive), "sct_command");
  if (!cJSON_IsString(hex) || !ParseHexText(hex->valuestring, &bytes) || bytes.size() != kAtaLogPageSize) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  pCommand->usAction = GetLe16(p);
  pCommand->usFunction = GetLe16(p + 2);
  pCommand->usFeature = GetLe16(p + 4);
  pCommand->usState = GetLe16(p + 6);
  pCommand->params.assign(p + 8, p + kAtaLogPageSize);
  return true;
}

void ChangeVu(const DRIVE_REF& drive, const std::function<void(cJSON* pVu, cJSON* pDrive)>& change) {
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* vu = cJSON_GetObjectItemCaseSensitive(d, "vu");
    if (!cJSON_IsObject(vu)) JsonSet(d, "vu", vu = cJSON_CreateObject());
    change(vu, d);
  });
}

// Pages of data the command's read serves (0: none).
unsigned DataPages(const SCT_COMMAND& c) {
  if (c.usAction == 0xC000) {
    switch (c.usFunction) {
      case 0xA214: return 130;
      case 0x4041: case 0xA320: case 0xA362: return 4;
      default: return 0;
    }
  }
  if (c.usAction == 0xC001) {
    switch (c.usFunction) {
      case 0x3023: case 0xB213: case 0x20A3: return 4;
      case 0x20A2: return c.usState;
      case 0x4053: case 0x4055: return 16;
      default: return 0;
    }
  }
  return 0;
}

// Byte i of data the drive does not model further: the function, the
// feature and the offset mixed.
std::vector<uint8_t> Pattern(const SCT_COMMAND& c, size_t nBytes) {
  std::vector<uint8_t> data(nBytes);
  for (size_t i = 0; i < nBytes; ++i) data[i] = static_cast<uint8_t>(c.usFunction + c.usFeature + i + i / 512);
  return data;
}

// The row of "vu"."sct_faults" ({function, param, blank}) that names the
// command's function and first parameter byte; null when none.
const cJSON* SctFault(const DRIVE_REF& drive, const SCT_COMMAND& c) {
  const cJSON* rows = JsonItem(Vu(drive), "sct_faults");
  for (const cJSON* r = cJSON_IsArray(rows) ? rows->child : nullptr; r; r = r->next)
    if (JsonU64(r, "function") == c.usFunction && JsonU64(r, "param") == c.params[0]) return r;
  return nullptr;
}

std::vector<uint8_t> CommandData(const DRIVE_REF& drive, const SCT_COMMAND& c) {
  const size_t nBytes = static_cast<size_t>(DataPages(c)) * kAtaLogPageSize;
  if (SctFault(drive, c)) return std::vector<uint8_t>(nBytes, 0xFF);
  if (c.usAction == 0xC000 && c.usFunction == 0xA214) {
    std::vector<uint8_t> data(nBytes, 0xEE);
    for (size_t j = 0; j + 1024 < nBytes; ++j) data[1024 + j] = static_cast<uint8_t>(c.params[0] + j + j / 512);
    return data;
  }
  if (c.usAction == 0xC000 && c.usFunction == 0x4041) {
    std::vector<uint8_t> data(nBytes, 0);
    const std::string mid = JsonText(Vu(drive), "mid", "QVM4A7721");
    for (size_t i = 0; i < 9; ++i) data[i] = mid.empty() ? 0xFF : i < mid.size() ? mid[i] : 0;
    return data;
  }
  if (c.usAction == 0xC001 && c.usFunction == 0x20A3) {
    std::vector<uint8_t> data(nBytes, 0);
    // "vu"."workload"[log]: the counts and sizes this log reports instead.
    const cJSON* w = cJSON_GetArrayItem(JsonItem(Vu(drive), "workload"), c.usFeature);
    const uint32_t values[] = {static_cast<uint32_t>(JsonU64(w, "entries", 5u + c.usFeature)), 0,
                               static_cast<uint32_t>(JsonU64(w, "entry_size", 4096)),
                               static_cast<uint32_t>(JsonU64(w, "max_entries", 128)), 2, 3, 40, 12, 8, 6, 4, 2};
    for (size_t i = 0; i < 12; ++i) PutLe32(&data[4 * i], values[i]);
    data[48] = 1, data[49] = 2, data[50] = 3, data[51] = 4;
    PutLe32(&data[52], 9);
    return data;
  }
  if (c.usAction == 0xC001 && c.usFunction == 0x20A2) {
    SCT_COMMAND entry = c;
    entry.usFeature = static_cast<uint16_t>(c.usFeature + GetLe16(c.params.data()));  // log and sequence id
    return Pattern(entry, nBytes);
  }
  return Pattern(c, nBytes);
}

// A command the drive takes, with its effect; false refuses it.
bool TakeCommand(const DRIVE_REF& drive, const SCT_COMMAND& c) {
  const SIM_VU_MODEL& model = VuModel(drive.pEntry);
  const cJSON* fault = SctFault(drive, c);
  if (fault && !JsonFlag(fault, "blank", false)) return false;
  if (c.usAction == 0x0004) {
    if (c.usFunction != 1 || c.usFeature != 0xD801 || c.usState > 1 || std::string(model.pName) != "H840DC")
      return false;
    if (GetLe16(c.params.data()) & 1)
      UpdateDrive(drive.strId, [&](cJSON* d) { JsonSet(d, "sector_size", cJSON_CreateNumber(c.usState ? 4096 : 512)); });
    return true;
  }
  if (c.usAction == 0xC000 && c.usFunction == 0xA101) {
    if (model.eGroup != SIM_VU_GROUP_E || c.usFeature != 0) return false;
    ChangeVu(drive, [&](cJSON* vu, cJSON*) { JsonSet(vu, "write_protected", cJSON_CreateBool(c.params[0] == 1)); });
    return true;
  }
  if (c.usAction == 0xC000 && c.usFunction == 0x1018) {
    for (int i = 0; i < 4; ++i)
      if (c.params[i] != static_cast<uint8_t>(qpxconfig::kSataSctEventLogTag[i])) return false;
    return true;
  }
  if (c.usAction == 0xC000 && c.usFunction == 0xA502) return c.params[1] == 0xC1;
  if (c.usAction == 0xC001 && c.usFunction == 0x20A1) return c.usFeature <= 1;
  return DataPages(c) > 0;
}

unsigned SctPages(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl) {
  if (!bGpl) return 0;
  if (ucAddress == kLogSctStatus) return 1;
  SCT_COMMAND c;
  if (!LastCommand(drive, &c)) return 0;
  if (c.usAction == 0xC000 && c.usFunction == 0xA502) return 1;
  return DataPages(c);
}

std::vector<uint8_t> SctRead(const DRIVE_REF& drive, uint8_t ucAddress, bool) {
  SCT_COMMAND c;
  const bool bCommand = LastCommand(drive, &c);
  if (ucAddress == kLogSctData) return bCommand ? CommandData(drive, c) : std::vector<uint8_t>();
  std::vector<uint8_t> status(kAtaLogPageSize, 0);
  PutLe16(&status[0], 3);  // format version
  PutLe16(&status[2], 1);  // manufacturer's SCT version
  PutLe16(&status[4], 1);  // SCT version
  PutLe16(&status[14], static_cast<uint16_t>(JsonU64(Vu(drive), "sct_ext_status", 0)));
  PutLe16(&status[16], c.usAction);
  PutLe16(&status[18], c.usFunction);
  status[200] = 33, status[202] = 41, status[204] = 58;  // temperatures
  return status;
}

bool SctWrite(const DRIVE_REF& drive, uint8_t ucAddress, bool, unsigned, const uint8_t* pData, unsigned uiPages) {
  if (uiPages != 1) return false;
  if (ucAddress == kLogSctStatus) {
    SCT_COMMAND c;
    c.usAction = GetLe16(pData);
    c.usFunction = GetLe16(pData + 2);
    c.usFeature = GetLe16(pData + 4);
    c.usState = GetLe16(pData + 6);
    c.params.assign(pData + 8, pData + kAtaLogPageSize);
    const std::string hex = HexText(pData, kAtaLogPageSize);
    if (!TakeCommand(drive, c)) return false;
    ChangeVu(drive, [&](cJSON* vu, cJSON*) { JsonSet(vu, "sct_command", cJSON_CreateString(hex.c_str())); });
    return true;
  }
  // Log E1h: the message of an event-log write.
  const std::string message(reinterpret_cast<const char*>(pData) + 8, strnlen(reinterpret_cast<const char*>(pData) + 8, 504));
  ChangeVu(drive, [&](cJSON* vu, cJSON*) {
    cJSON* log = cJSON_GetObjectItemCaseSensitive(vu, "event_log");
    if (!cJSON_IsArray(log)) JsonSet(vu, "event_log", log = cJSON_CreateArray());
    cJSON_AddItemToArray(log, cJSON_CreateString(message.c_str()));
  });
  return true;
}

const ATA_LOG gaVendorSctLogs[] = {{kLogSctStatus, kLogSctData, SctPages, SctRead, SctWrite}};

}  // namespace

extern const ATA_LOG_SET gAtaVendorSctLogs = {gaVendorSctLogs, 1};

}  // namespace sim
