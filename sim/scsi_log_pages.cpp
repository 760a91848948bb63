// LOG SENSE (4Dh) of a simulated SAS drive (SPC, SBC): page code byte 2 bits
// 5-0, subpage byte 3 (only 0), allocation length bytes 7-8. Pages: supported
// pages (00h), temperature (0Dh), start-stop cycle counter (0Eh), self-test
// results (10h), solid state media (11h), SAS port (18h), informational
// exceptions (2Fh) and the maker's power-on time (3Eh), from the entry's
// "smart" values (sim/README.md).
#include "sim/scsi_log_pages.h"

#include <algorithm>

#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"
#include "sim/sas_drive.h"
#include "sim/sim_clock.h"

namespace sim {

namespace {

const cJSON* Smart(const DRIVE_REF& d) { return JsonItem(d.pEntry, "smart"); }

// One log parameter: code, control byte (format and linking, 03h: binary
// list), length, value bytes.
void PutParameter(std::vector<uint8_t>* p, uint16_t usCode, const std::vector<uint8_t>& value, uint8_t ucControl = 0x03) {
  uint8_t head[4] = {static_cast<uint8_t>(usCode >> 8), static_cast<uint8_t>(usCode), ucControl,
                     static_cast<uint8_t>(value.size())};
  p->insert(p->end(), head, head + 4);
  p->insert(p->end(), value.begin(), value.end());
}

std::vector<uint8_t> Be32(uint32_t v) {
  std::vector<uint8_t> b(4);
  PutBe32(b.data(), v);
  return b;
}

uint8_t Temperature(const DRIVE_REF& d) { return static_cast<uint8_t>(JsonU64(Smart(d), "temperature_c", 30)); }

void SupportedPages(const DRIVE_REF&, std::vector<uint8_t>* p) {
  for (size_t s = 0; s < gnScsiLogSets; ++s)
    for (size_t i = 0; i < gapScsiLogSets[s]->nCount; ++i) p->push_back(gapScsiLogSets[s]->pPages[i].ucPage);
  std::sort(p->begin(), p->end());
  p->erase(std::unique(p->begin(), p->end()), p->end());
}

// 0Dh: temperature (0000h) and reference temperature (0001h).
void TemperaturePage(const DRIVE_REF& d, std::vector<uint8_t>* p) {
  PutParameter(p, 0x0000, {0, Temperature(d)});
  PutParameter(p, 0x0001, {0, static_cast<uint8_t>(JsonU64(Smart(d), "reference_temperature_c", 70))});
}

// 0Eh: date of manufacture, accounting date, specified and accumulated
// start-stop cycles (the accumulated count at page byte 36), load-unload.
void StartStopPage(const DRIVE_REF& d, std::vector<uint8_t>* p) {
  PutParameter(p, 0x0001, {'2', '0', '2', '0', '1', '2'}, 0x01);
  PutParameter(p, 0x0002, {' ', ' ', ' ', ' ', ' ', ' '}, 0x02);
  PutParameter(p, 0x0003, Be32(50000));
  PutParameter(p, 0x0004, Be32(static_cast<uint32_t>(JsonU64(Smart(d), "power_cycles"))));
  PutParameter(p, 0x0005, Be32(0));
  PutParameter(p, 0x0006, Be32(0));
}

// 10h: 20 self-test result parameters (0001h the latest): code and result
// in byte 4, power-on hours at 6-7, address of first failure 8-15.
void SelfTestPage(const DRIVE_REF& d, std::vector<uint8_t>* p) {
  SCSI_SELF_TEST test = ScsiSelfTest(d);
  for (uint16_t code = 1; code <= 20; ++code) {
    std::vector<uint8_t> v(16, 0);
    if (code == 1 && test.ucCode) {
      v[0] = static_cast<uint8_t>(test.ucCode << 5 | (test.ucResult & 0x0F));
      v[1] = 1;  // self-test number
      PutBe16(&v[2], test.usHours);
      PutBe64(&v[4], ~0ull);
    }
    PutParameter(p, code, v);
  }
}

// 11h: percentage used endurance indicator (page byte 11).
void SolidStateMediaPage(const DRIVE_REF& d, std::vector<uint8_t>* p) {
  PutParameter(p, 0x0001, {0, 0, 0, static_cast<uint8_t>(JsonU64(Smart(d), "percent_used"))});
}

// 18h: one parameter per relative target port, each with one SAS phy log
// descriptor (52 bytes and 4 phy event descriptors): negotiated logical
// link rate in descriptor byte 5, so page bytes 17 and 125.
void SasPortPage(const DRIVE_REF& d, std::vector<uint8_t>* p) {
  const cJSON* rates = JsonItem(d.pEntry, "sas_link_rates");
  uint8_t rate[2] = {0x0B, 0x0B};  // 12 Gbit/s
  const cJSON* r = cJSON_IsArray(rates) ? rates->child : nullptr;
  for (int port = 0; port < 2 && r; ++port, r = r->next) rate[port] = static_cast<uint8_t>(JsonItemU64(r));
  for (int port = 0; port < 2; ++port) {
    std::vector<uint8_t> v(4 + 52 + 4 * 12, 0);
    v[0] = 0x06;  // protocol identifier: SAS
    v[2] = 0;     // generation code
    v[3] = 1;     // number of phys
    uint8_t* phy = &v[4];
    phy[1] = 0;                                   // phy identifier
    phy[3] = static_cast<uint8_t>(52 + 48 - 4);   // descriptor length
    phy[4] = 0x10;                                // attached device: end device
    phy[5] = rate[port] & 0x0F;                   // negotiated logical link rate
    phy[50] = 12;                                 // phy event descriptor length
    phy[51] = 4;                                  // number of phy event descriptors
    PutParameter(p, static_cast<uint16_t>(port + 1), v);
  }
}

// 2Fh: informational exceptions: ASC, ASCQ, most recent temperature (page
// byte 10), temperature limit, worst temperature (page byte 12).
void InformationalExceptionsPage(const DRIVE_REF& d, std::vector<uint8_t>* p) {
  uint8_t temp = Temperature(d);
  uint8_t worst = static_cast<uint8_t>(JsonU64(Smart(d), "worst_temperature_c", temp + 5u));
  PutParameter(p, 0x0000, {0, 0, temp, 70, worst, 0, 0, 0});
}

// 3Eh (the maker's): power-on time in minutes at page bytes 8-11.
void PowerOnTimePage(const DRIVE_REF& d, std::vector<uint8_t>* p) {
  std::vector<uint8_t> v(8, 0);
  PutBe32(v.data(), static_cast<uint32_t>(JsonU64(Smart(d), "power_on_hours") * 60));
  PutParameter(p, 0x0000, v);
}

const SCSI_LOG_PAGE* FindLogPage(uint8_t ucPage) {
  for (size_t s = 0; s < gnScsiLogSets; ++s)
    for (size_t i = 0; i < gapScsiLogSets[s]->nCount; ++i)
      if (gapScsiLogSets[s]->pPages[i].ucPage == ucPage) return &gapScsiLogSets[s]->pPages[i];
  return nullptr;
}

void ScsiLogSense(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint8_t page = req.pCdb[2] & 0x3F;
  const SCSI_LOG_PAGE* entry = FindLogPage(page);
  if (req.pCdb[3] != 0 || !entry) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  std::vector<uint8_t> params;
  entry->pfnPage(drive, &params);
  std::vector<uint8_t> data(4, 0);
  data[0] = page;
  PutBe16(&data[2], static_cast<uint16_t>(params.size()));
  data.insert(data.end(), params.begin(), params.end());
  data.resize(std::min<size_t>(data.size(), ScsiAllocationLength(req)));
  pReply->data.swap(data);
}

const SCSI_HANDLER gaLogSense[] = {{0x4D, ScsiLogSense}};

const SCSI_LOG_PAGE gaStandardLogPages[] = {
    {0x00, SupportedPages},     {0x0D, TemperaturePage},     {0x0E, StartStopPage},
    {0x10, SelfTestPage},       {0x11, SolidStateMediaPage}, {0x18, SasPortPage},
    {0x2F, InformationalExceptionsPage}, {0x3E, PowerOnTimePage},
};

}  // namespace

extern const SCSI_HANDLER_SET gScsiLogSenseHandlers = {gaLogSense, 1};
extern const SCSI_LOG_SET gScsiStandardLogPages = {gaStandardLogPages,
                                                   sizeof gaStandardLogPages / sizeof gaStandardLogPages[0]};

SCSI_SELF_TEST ScsiSelfTest(const DRIVE_REF& drive) {
  SCSI_SELF_TEST test = {false, 0, 0, 0, 0};
  const cJSON* t = JsonItem(drive.pEntry, "scsi_self_test");
  if (!t) return test;
  const cJSON* s = Smart(drive);
  test.ucCode = static_cast<uint8_t>(JsonU64(t, "code"));
  test.usHours = static_cast<uint16_t>(JsonU64(s, "power_on_hours"));
  if (JsonItem(t, "result")) {
    test.ucResult = static_cast<uint8_t>(JsonU64(t, "result"));
    return test;
  }
  double duration = 60.0 * JsonU64(s, test.ucCode == 2 ? "extended_poll_min" : "short_poll_min", test.ucCode == 2 ? 10 : 2);
  double elapsed = static_cast<double>(TimeNow()) - JsonNumber(t, "started");
  if (elapsed >= duration) {
    test.ucResult = static_cast<uint8_t>(JsonU64(s, "self_test_outcome", 0));
    return test;
  }
  test.bRunning = true;
  test.ucResult = 0x0F;
  test.usProgress = static_cast<uint16_t>(std::min(65535.0, std::max(0.0, elapsed) / duration * 65536.0));
  return test;
}

}  // namespace sim
