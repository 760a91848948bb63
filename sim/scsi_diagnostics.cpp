// SEND DIAGNOSTIC (1Dh) and REQUEST SENSE (03h) of a simulated SAS drive
// (SPC): background self-tests (codes 1 short, 2 extended) run on the
// simulated clock, code 4 aborts one; foreground tests (5, 6) and the default
// self-test (SELFTEST bit) complete at once. While a background test runs,
// REQUEST SENSE answers fixed sense NO SENSE, 04h/09h (self-test in progress)
// with the progress in bytes 16-17.
#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/sas_drive.h"
#include "sim/scsi_log_pages.h"
#include "sim/sim_clock.h"

namespace sim {

namespace {

const uint8_t kResultAbortedBySendDiagnostic = 0x01;

void SetSelfTest(const DRIVE_REF& drive, cJSON* pState) {
  UpdateDrive(drive.strId, [&](cJSON* d) { JsonSet(d, "scsi_self_test", pState); });
}

void ScsiSendDiagnostic(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint8_t code = req.pCdb[1] >> 5;
  const bool selfTestBit = (req.pCdb[1] & 0x04) != 0;
  if (selfTestBit && code == 0) return;  // default self-test: passed
  cJSON* state = cJSON_CreateObject();
  switch (code) {
    case 1:
    case 2:
      cJSON_AddNumberToObject(state, "code", code);
      cJSON_AddNumberToObject(state, "started", static_cast<double>(TimeNow()));
      break;
    case 4: {
      SCSI_SELF_TEST test = ScsiSelfTest(drive);
      if (!test.bRunning) {
        cJSON_Delete(state);
        return;
      }
      cJSON_AddNumberToObject(state, "code", test.ucCode);
      cJSON_AddNumberToObject(state, "result", kResultAbortedBySendDiagnostic);
      break;
    }
    case 5:
    case 6:
      cJSON_AddNumberToObject(state, "code", code);
      cJSON_AddNumberToObject(state, "result", static_cast<double>(JsonU64(JsonItem(drive.pEntry, "smart"), "self_test_outcome", 0)));
      break;
    default:
      cJSON_Delete(state);
      return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  }
  SetSelfTest(drive, state);
}

// Fixed sense data (70h), 18 bytes.
void ScsiRequestSense(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  std::vector<uint8_t> s(18, 0);
  s[0] = 0x70;
  s[7] = 10;  // additional sense length
  SCSI_SELF_TEST test = ScsiSelfTest(drive);
  if (test.bRunning) {
    s[12] = 0x04;  // LOGICAL UNIT NOT READY,
    s[13] = 0x09;  // SELF-TEST IN PROGRESS
    s[15] = 0x80;  // SKSV: progress indication
    PutBe16(&s[16], test.usProgress);
  }
  if (s.size() > ScsiAllocationLength(req)) s.resize(ScsiAllocationLength(req));
  pReply->data.swap(s);
}

const SCSI_HANDLER gaDiagnostics[] = {
    {0x03, ScsiRequestSense},
    {0x1D, ScsiSendDiagnostic},
};

}  // namespace

extern const SCSI_HANDLER_SET gScsiDiagnosticHandlers = {gaDiagnostics, 2};

}  // namespace sim
