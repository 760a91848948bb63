// The sanitize feature set of a simulated SATA drive (ACS, SANITIZE DEVICE
// B4h, subcommand in the features register): SANITIZE STATUS EXT (0000h),
// CRYPTO SCRAMBLE EXT (0011h, LBA 31:0 the signature 43727970h) and BLOCK
// ERASE EXT (0012h, LBA 31:0 426B4572h).
// Status registers: count bit 15 (count 15:8 bit 7) sanitize operation
// completed without error, bit 14 in progress, bit 13 frozen; LBA 15:0 the
// progress indicator (FFFFh when no sanitize runs). The state is the entry's
// "sanitize_state" (sim/README.md): either fixed ("in_progress", "progress")
// or on the clock ({start, duration}: in progress until start + duration,
// the indicator growing with the time passed). CRYPTO SCRAMBLE EXT and
// BLOCK ERASE EXT start one of "sanitize_duration_s" (60) and erase the
// media ("media": "erased"); while one runs, they are aborted. A drive without the feature set
// (features.sanitize false) and the other subcommands abort.
#include "sim/json_util.h"
#include "sim/sata_drive.h"
#include "sim/sim_clock.h"

namespace sim {

namespace {

const uint16_t kSanitizeStatusExt = 0x0000;
const uint16_t kCryptoScrambleExt = 0x0011;
const uint64_t kCryptoScrambleSignature = 0x43727970;
const uint16_t kBlockEraseExt = 0x0012;
const uint64_t kBlockEraseSignature = 0x426B4572;
const uint8_t kCountCompleted = 0x80;   // count 15:8 bit 7 (count bit 15)
const uint8_t kCountInProgress = 0x40;  // bit 14
const uint8_t kCountFrozen = 0x20;      // bit 13

// The progress indicator of a running sanitize, or -1 when none runs.
long RunningProgress(const cJSON* state) {
  if (JsonFlag(state, "in_progress", false)) return static_cast<long>(JsonU64(state, "progress", 0) & 0xFFFF);
  if (!JsonItem(state, "start")) return -1;
  const double elapsed = static_cast<double>(TimeNow()) - JsonNumber(state, "start");
  const double duration = JsonNumber(state, "duration", 0);
  if (elapsed < 0 || elapsed >= duration) return -1;
  return static_cast<long>(elapsed / duration * 65536.0);
}

void SanitizeStatus(const cJSON* state, ATA_REPLY* pReply) {
  const long progress = RunningProgress(state);
  pReply->ucCountExt = progress >= 0 ? kCountInProgress : (JsonFlag(state, "completed", true) ? kCountCompleted : 0);
  if (JsonFlag(state, "frozen", false)) pReply->ucCountExt |= kCountFrozen;
  const uint16_t indicator = progress >= 0 ? static_cast<uint16_t>(progress) : 0xFFFF;
  pReply->ucLbaLow = static_cast<uint8_t>(indicator);
  pReply->ucLbaMid = static_cast<uint8_t>(indicator >> 8);
}

void StartSanitize(const DRIVE_REF& drive, const ATA_REQUEST& req, uint64_t ullSignature, ATA_REPLY* pReply) {
  const cJSON* state = JsonItem(drive.pEntry, "sanitize_state");
  if ((req.Lba48() & 0xFFFFFFFFu) != ullSignature || RunningProgress(state) >= 0 ||
      DriveFeature(drive.pEntry, "security_locked", false))
    return AtaAbort(pReply);
  const double duration = JsonNumber(drive.pEntry, "sanitize_duration_s", 60);
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* s = cJSON_CreateObject();
    cJSON_AddNumberToObject(s, "start", static_cast<double>(TimeNow()));
    cJSON_AddNumberToObject(s, "duration", duration);
    JsonSet(d, "sanitize_state", s);
    JsonSet(d, "media", cJSON_CreateString("erased"));
  });
}

void AtaSanitize(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const uint16_t feature = static_cast<uint16_t>(req.ucFeatures | (req.ucFeaturesExt << 8));
  if (!DriveFeature(drive.pEntry, "sanitize", false)) return AtaAbort(pReply);
  if (feature == kSanitizeStatusExt) return SanitizeStatus(JsonItem(drive.pEntry, "sanitize_state"), pReply);
  if (feature == kCryptoScrambleExt) return StartSanitize(drive, req, kCryptoScrambleSignature, pReply);
  if (feature == kBlockEraseExt) return StartSanitize(drive, req, kBlockEraseSignature, pReply);
  AtaAbort(pReply);
}

const ATA_HANDLER gaAtaSanitize[] = {{0xB4, SIM_DATA_NONE, AtaSanitize}};

}  // namespace

extern const ATA_HANDLER_SET gAtaSanitizeHandlers = {gaAtaSanitize, 1};

}  // namespace sim
