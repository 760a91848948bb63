// Device Self-test (14h) of a simulated NVMe controller (NVMe base
// specification): CDW10 bits 3-0 the code (1 short, 2 extended, Eh vendor
// specific, Fh abort); NSID 0, FFFFFFFFh or an attached namespace (else
// Invalid Namespace). A test runs on the clock ("self_test": {operation,
// start, duration}: 120 s short, 600 s extended, 60 s vendor); a new test
// while one runs is Device Self-test In Progress (SCT 1, SC 1Dh), and
// refused with Sanitize In Progress (1Dh) during a sanitize. Log 06h bytes 0
// (current operation) and 1 (completion, percent) follow it; without "start"
// they are the entry's fixed values. A test that ended leaves its code and
// result for the log's first result entry (NvmeSelfTestResult).
#include "sim/json_util.h"
#include "sim/nvme_controller.h"
#include "sim/nvme_logs.h"
#include "sim/sim_clock.h"

namespace sim {

namespace {

const uint8_t kScSelfTestInProgress = 0x1D;
const uint32_t kAbort = 0x0F;

double DurationOf(uint32_t code) { return code == 1 ? 120 : code == 2 ? 600 : 60; }

void DeviceSelfTest(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const cJSON* d = drive.pEntry;
  const uint32_t code = req.Cdw(10) & 0x0F;
  if (NvmeSanitizeRunning(d)) return NvmeFail(pReply, 0, kNvmeScSanitizeInProgress);
  if (req.uiNsid != 0 && req.uiNsid != 0xFFFFFFFFu && !NvmeNamespace(d, req.uiNsid))
    return NvmeFail(pReply, 0, kNvmeScInvalidNamespace);
  if (code != 1 && code != 2 && code != 0x0E && code != kAbort) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  uint8_t operation = 0, completion = 0;
  NvmeSelfTestState(d, &operation, &completion);
  if (code != kAbort && operation != 0) return NvmeFail(pReply, kNvmeSctCommandSpecific, kScSelfTestInProgress);
  UpdateDrive(drive.strId, [&](cJSON* e) {
    cJSON* t = cJSON_CreateObject();
    cJSON_AddNumberToObject(t, "operation", code == kAbort ? 0 : code);
    if (code == kAbort && operation != 0) cJSON_AddNumberToObject(t, "aborted", operation);
    if (code != kAbort) {
      cJSON_AddNumberToObject(t, "start", static_cast<double>(TimeNow()));
      cJSON_AddNumberToObject(t, "duration", DurationOf(code));
    }
    JsonSet(e, "self_test", t);
  });
}

const NVME_HANDLER gaNvmeSelfTest[] = {{0x14, SIM_DATA_NONE, DeviceSelfTest}};

}  // namespace

extern const NVME_HANDLER_SET gNvmeSelfTestHandlers = {gaNvmeSelfTest, 1};

void NvmeSelfTestState(const cJSON* pDrive, uint8_t* pOperation, uint8_t* pCompletion) {
  const cJSON* t = JsonItem(pDrive, "self_test");
  *pOperation = static_cast<uint8_t>(JsonU64(t, "operation"));
  *pCompletion = static_cast<uint8_t>(JsonU64(t, "completion"));
  if (!JsonItem(t, "start")) return;
  const double elapsed = static_cast<double>(TimeNow()) - JsonNumber(t, "start");
  const double duration = JsonNumber(t, "duration", 1);
  if (elapsed >= duration || elapsed < 0) {
    *pOperation = 0;
    *pCompletion = 0;
  } else {
    *pCompletion = static_cast<uint8_t>(elapsed * 100 / duration);
  }
}

}  // namespace sim

namespace sim {

bool NvmeSelfTestResult(const cJSON* pDrive, uint8_t* pCode, uint8_t* pResult) {
  const cJSON* t = JsonItem(pDrive, "self_test");
  if (JsonItem(t, "aborted")) {
    *pCode = static_cast<uint8_t>(JsonU64(t, "aborted"));
    *pResult = 1;
    return true;
  }
  uint8_t operation = 0, completion = 0;
  NvmeSelfTestState(pDrive, &operation, &completion);
  if (!JsonItem(t, "start") || operation != 0) return false;
  const cJSON* outcome = JsonItem(pDrive, "self_test_outcome");
  if (cJSON_IsString(outcome)) return false;  // "none": no entry
  *pCode = static_cast<uint8_t>(JsonU64(t, "operation"));
  *pResult = static_cast<uint8_t>(JsonItemU64(outcome, 0));
  return true;
}

}  // namespace sim
