// The SMART feature set of a simulated SATA drive (ACS, command B0h with the
// signature 4Fh/C2h in LBA mid and high): READ DATA and READ THRESHOLDS
// (512-byte sectors, checksum in byte 511), READ LOG and WRITE LOG (through
// ata_logs.h), EXECUTE OFF-LINE IMMEDIATE (self-tests that run on the
// simulated clock), ENABLE/DISABLE OPERATIONS (persisted) and RETURN STATUS.
// Values come from the entry's "smart" member (sim/README.md).
#include <algorithm>
#include <string>
#include <vector>

#include "sim/ata_logs.h"
#include "sim/ata_smart_families.h"
#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/sata_drive.h"
#include "sim/vu_drive_models.h"
#include "sim/sim_clock.h"

namespace sim {

namespace {

const uint8_t kSmartReadData = 0xD0;
const uint8_t kSmartReadThresholds = 0xD1;
const uint8_t kSmartExecuteOffline = 0xD4;
const uint8_t kSmartReadLog = 0xD5;
const uint8_t kSmartWriteLog = 0xD6;
const uint8_t kSmartEnable = 0xD8;
const uint8_t kSmartDisable = 0xD9;
const uint8_t kSmartReturnStatus = 0xDA;

const uint8_t kSelfTestAbort = 0x7F;
const uint8_t kSelfTestAbortedByHost = 0x10;  // execution status 1: aborted by the host

struct SMART_ATTR {
  uint8_t ucId;
  uint16_t usFlags;
  uint8_t ucValue, ucWorst;
  uint64_t ullRaw;
  uint8_t ucThreshold;
};

const cJSON* Smart(const DRIVE_REF& d) { return JsonItem(d.pEntry, "smart"); }

// "smart.attributes" when given, else the set of "smart.family", else a set
// from the entry's values.
std::vector<SMART_ATTR> Attributes(const DRIVE_REF& d) {
  const cJSON* s = Smart(d);
  std::vector<SMART_ATTR> attrs;
  const cJSON* list = JsonItem(s, "attributes");
  for (const cJSON* a = cJSON_IsArray(list) ? list->child : nullptr; a && attrs.size() < 30; a = a->next) {
    uint8_t value = static_cast<uint8_t>(JsonU64(a, "value", 100));
    attrs.push_back({static_cast<uint8_t>(JsonU64(a, "id")), static_cast<uint16_t>(JsonU64(a, "flags", 0x0032)), value,
                     static_cast<uint8_t>(JsonU64(a, "worst", value)), JsonU64(a, "raw"),
                     static_cast<uint8_t>(JsonU64(a, "threshold"))});
  }
  if (cJSON_IsArray(list)) return attrs;
  std::vector<SMART_FAMILY_ATTRIBUTE> family;  // "smart.family" (ata_smart_families.h)
  if (SmartFamilyAttributes(s, &family)) {
    for (const SMART_FAMILY_ATTRIBUTE& f : family)
      attrs.push_back({f.ucId, f.usFlags, f.ucValue, f.ucWorst, f.ullRaw, f.ucThreshold});
    return attrs;
  }
  uint8_t life = static_cast<uint8_t>(100 - std::min<uint64_t>(JsonU64(s, "percent_used"), 100));
  uint64_t temp = JsonU64(s, "temperature_c", 30);
  attrs = {
      {0x05, 0x0033, 100, 100, JsonU64(s, "reallocated_sectors"), 10},    // reallocated sectors
      {0x09, 0x0032, 100, 100, JsonU64(s, "power_on_hours"), 0},          // power-on hours
      {0x0C, 0x0032, 100, 100, JsonU64(s, "power_cycles"), 0},            // power cycles
      {0xC2, 0x0022, static_cast<uint8_t>(100 - std::min<uint64_t>(temp, 100)), 100, temp, 0},  // temperature
      {0xE7, 0x0033, life, life, life, 10},                               // life left
  };
  return attrs;
}

void PutChecksum(std::vector<uint8_t>& sector, bool bCorrupt) {
  unsigned sum = 0;
  for (size_t i = 0; i < 511; ++i) sum += sector[i];
  sector[511] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
  if (bCorrupt) sector[511] ^= 0xFF;
}

bool BadSmartChecksum(const DRIVE_REF& d) { return JsonFlag(JsonItem(d.pEntry, "faults"), "bad_smart_checksum"); }

// Polling time in minutes of a self-test subcommand (1/81h short, 2/82h
// extended, 3/83h conveyance, 4/84h selective as extended).
unsigned PollMinutes(const DRIVE_REF& d, uint8_t ucSub) {
  const cJSON* s = Smart(d);
  switch (ucSub & 0x7F) {
    case 1: return static_cast<unsigned>(JsonU64(s, "short_poll_min", 2));
    case 3: return static_cast<unsigned>(JsonU64(s, "conveyance_poll_min", 2));
    default: return static_cast<unsigned>(JsonU64(s, "extended_poll_min", 10));
  }
}

// Self-test execution status byte (363): a test started by EXECUTE OFF-LINE
// IMMEDIATE runs for its polling time on the simulated clock (status Fh,
// remaining tenths in the low nibble), then reports "smart.self_test_outcome"
// (default 0: completed without error).
void SetSmartMember(const DRIVE_REF& d, const char* pKey, cJSON* pValue);

// A test that has ended goes into the self-test logs, and its status stays.
void EndSelfTest(const DRIVE_REF& d, uint8_t ucSub, uint8_t ucStatus) {
  RecordSelfTest(d, ucSub, ucStatus);
  SetSmartMember(d, "self_test", nullptr);
  SetSmartMember(d, "self_test_status", cJSON_CreateNumber(ucStatus));
}

}  // namespace

bool FinishedSelfTest(const DRIVE_REF& d, uint8_t* pucSub, uint8_t* pucStatus) {
  const cJSON* s = Smart(d);
  const cJSON* test = JsonItem(s, "self_test");
  if (!test) return false;
  *pucSub = static_cast<uint8_t>(JsonU64(test, "subcommand"));
  const double elapsed = static_cast<double>(TimeNow()) - JsonNumber(test, "started");
  if (elapsed < 60.0 * PollMinutes(d, *pucSub)) return false;
  *pucStatus = static_cast<uint8_t>(JsonU64(s, "self_test_outcome", 0));
  return true;
}

namespace {

uint8_t SelfTestStatus(const DRIVE_REF& d) {
  const cJSON* s = Smart(d);
  const cJSON* test = JsonItem(s, "self_test");
  if (!test) return static_cast<uint8_t>(JsonU64(s, "self_test_status", 0));
  double elapsed = static_cast<double>(TimeNow()) - JsonNumber(test, "started");
  const uint8_t ucSub = static_cast<uint8_t>(JsonU64(test, "subcommand"));
  double duration = 60.0 * PollMinutes(d, ucSub);
  if (elapsed >= duration) return static_cast<uint8_t>(JsonU64(s, "self_test_outcome", 0));
  int remaining = static_cast<int>(std::min(10.0, 10.0 * (duration - elapsed) / duration + 0.999));
  return static_cast<uint8_t>(0xF0 | std::min(std::max(remaining, 1), 9));
}

// The SMART READ DATA sector: revision, 30 attribute entries of 12 bytes
// from byte 2, off-line and self-test facts at 362-376 (the 16-bit extended
// polling time little-endian at 375), checksum.
std::vector<uint8_t> SmartData(const DRIVE_REF& d) {
  const cJSON* s = Smart(d);
  std::vector<uint8_t> sec(512, 0);
  PutLe16(&sec[0], 0x0010);
  std::vector<SMART_ATTR> attrs = Attributes(d);
  for (size_t i = 0; i < attrs.size(); ++i) {
    uint8_t* e = &sec[2 + i * 12];
    e[0] = attrs[i].ucId;
    PutLe16(e + 1, attrs[i].usFlags);
    e[3] = attrs[i].ucValue;
    e[4] = attrs[i].ucWorst;
    for (int b = 0; b < 6; ++b) e[5 + b] = static_cast<uint8_t>(attrs[i].ullRaw >> (8 * b));
  }
  sec[362] = static_cast<uint8_t>(JsonU64(s, "offline_status", 0x00));
  sec[363] = SelfTestStatus(d);
  PutLe16(&sec[364], static_cast<uint16_t>(JsonU64(s, "offline_collection_s", 30)));
  sec[367] = static_cast<uint8_t>(JsonU64(s, "offline_capability", 0x7B));
  PutLe16(&sec[368], 0x0003);  // saves data across power cycles, auto-save
  sec[370] = 0x01;             // error logging supported
  sec[372] = static_cast<uint8_t>(PollMinutes(d, 1));
  unsigned extended = PollMinutes(d, 2);
  sec[373] = static_cast<uint8_t>(extended > 0xFE ? 0xFF : extended);
  sec[374] = static_cast<uint8_t>(PollMinutes(d, 3));
  PutLe16(&sec[375], static_cast<uint16_t>(extended));
  // The NAND generation that the vendor area names on some firmware families.
  const SIM_VU_MODEL& family = VuModel(d.pEntry);
  if (family.nGenerationOffset) std::memcpy(&sec[family.nGenerationOffset], family.pGeneration, 3);
  PutChecksum(sec, BadSmartChecksum(d));
  return sec;
}

std::vector<uint8_t> SmartThresholds(const DRIVE_REF& d) {
  std::vector<uint8_t> sec(512, 0);
  PutLe16(&sec[0], 0x0010);
  std::vector<SMART_ATTR> attrs = Attributes(d);
  for (size_t i = 0; i < attrs.size(); ++i) {
    sec[2 + i * 12] = attrs[i].ucId;
    sec[3 + i * 12] = attrs[i].ucThreshold;
  }
  PutChecksum(sec, BadSmartChecksum(d));
  return sec;
}

bool ThresholdExceeded(const DRIVE_REF& d) {
  for (const SMART_ATTR& a : Attributes(d))
    if (a.ucThreshold && a.ucValue <= a.ucThreshold) return true;
  return false;
}

void SetSmartMember(const DRIVE_REF& d, const char* pKey, cJSON* pValue) {
  UpdateDrive(d.strId, [&](cJSON* entry) {
    cJSON* s = cJSON_GetObjectItemCaseSensitive(entry, "smart");
    if (!cJSON_IsObject(s)) {
      s = cJSON_CreateObject();
      JsonSet(entry, "smart", s);
    }
    if (pValue)
      JsonSet(s, pKey, pValue);
    else
      cJSON_DeleteItemFromObjectCaseSensitive(s, pKey);
  });
}

// EXECUTE OFF-LINE IMMEDIATE: subcommand in LBA low. Off-line self-tests
// (1-4) start and run on the clock; captive ones (81h-84h) complete at once;
// 7Fh aborts a running test; 0 (off-line data collection) completes at once.
bool ExecuteOffline(const DRIVE_REF& d, uint8_t ucSub) {
  uint8_t capability = static_cast<uint8_t>(JsonU64(Smart(d), "offline_capability", 0x7B));
  uint8_t test = ucSub & 0x7F;
  if (ucSub == kSelfTestAbort) {
    const cJSON* running = JsonItem(Smart(d), "self_test");
    if (!running) return true;
    EndSelfTest(d, static_cast<uint8_t>(JsonU64(running, "subcommand")), kSelfTestAbortedByHost);
    return true;
  }
  if (ucSub == 0) return true;
  if (test < 1 || test > 4 || !(capability & 0x10)) return false;
  if (test == 3 && !(capability & 0x20)) return false;
  if (test == 4 && !(capability & 0x40)) return false;
  if (ucSub & 0x80) {
    EndSelfTest(d, ucSub, static_cast<uint8_t>(JsonU64(Smart(d), "self_test_outcome", 0)));
    return true;
  }
  uint8_t ucEndedSub = 0, ucEndedStatus = 0;
  if (FinishedSelfTest(d, &ucEndedSub, &ucEndedStatus)) RecordSelfTest(d, ucEndedSub, ucEndedStatus);
  cJSON* running = cJSON_CreateObject();
  cJSON_AddNumberToObject(running, "subcommand", ucSub);
  cJSON_AddNumberToObject(running, "started", static_cast<double>(TimeNow()));
  SetSmartMember(d, "self_test", running);
  return true;
}

int SubcommandDirection(uint8_t ucSub) {
  switch (ucSub) {
    case kSmartReadData:
    case kSmartReadThresholds:
    case kSmartReadLog: return SIM_DATA_IN;
    case kSmartWriteLog: return SIM_DATA_OUT;
    default: return SIM_DATA_NONE;
  }
}

void AtaSmart(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const uint8_t sub = req.ucFeatures;
  bool supported = DriveFeature(drive.pEntry, "smart", true);
  bool enabled = supported && DriveFeature(drive.pEntry, "smart_enabled", true);
  if (req.ucLbaMid != 0x4F || req.ucLbaHigh != 0xC2 || !supported || req.nDirection != SubcommandDirection(sub))
    return AtaAbort(pReply);
  // Only enabling is accepted while SMART is disabled.
  if (!enabled && sub != kSmartEnable) return AtaAbort(pReply);
  unsigned count = req.ucCount;
  switch (sub) {
    case kSmartReadData:
      pReply->data = SmartData(drive);
      return;
    case kSmartReadThresholds:
      pReply->data = SmartThresholds(drive);
      return;
    case kSmartReadLog:
      if (req.nDataLength != count * kAtaLogPageSize || !ReadAtaLog(drive, req.ucLbaLow, false, 0, count, &pReply->data))
        AtaAbort(pReply);
      return;
    case kSmartWriteLog:
      if (req.nDataLength != count * kAtaLogPageSize || !req.pDataOut ||
          !WriteAtaLog(drive, req.ucLbaLow, false, 0, count, req.pDataOut))
        AtaAbort(pReply);
      return;
    case kSmartExecuteOffline:
      if (!ExecuteOffline(drive, req.ucLbaLow)) AtaAbort(pReply);
      return;
    case kSmartEnable:
    case kSmartDisable:
      UpdateDrive(drive.strId, [&](cJSON* d) {
        cJSON* f = cJSON_GetObjectItemCaseSensitive(d, "features");
        if (!cJSON_IsObject(f)) {
          f = cJSON_CreateObject();
          JsonSet(d, "features", f);
        }
        JsonSet(f, "smart_enabled", cJSON_CreateBool(sub == kSmartEnable));
      });
      return;
    case kSmartReturnStatus:
      pReply->ucLbaMid = ThresholdExceeded(drive) ? 0xF4 : 0x4F;
      pReply->ucLbaHigh = ThresholdExceeded(drive) ? 0x2C : 0xC2;
      return;
    default:
      AtaAbort(pReply);
  }
}

const ATA_HANDLER gaAtaSmart[] = {{0xB0, SIM_DATA_ANY, AtaSmart}};

}  // namespace

extern const ATA_HANDLER_SET gAtaSmartHandlers = {gaAtaSmart, 1};

}  // namespace sim
