// The sanitize feature set of a simulated SATA drive (ACS, SANITIZE DEVICE
// B4h, subcommand in the features register): SANITIZE STATUS EXT (0000h).
// Its answer registers: count bit 15 (count 15:8 bit 7) sanitize operation
// completed without error, bit 14 in progress, bit 13 frozen; LBA 15:0 the
// progress indicator (FFFFh when no sanitize runs). The state comes from the
// entry's "sanitize_state" (sim/README.md). A drive without the feature set
// (features.sanitize false) and the other subcommands abort.
#include "sim/json_util.h"
#include "sim/sata_drive.h"

namespace sim {

namespace {

const uint16_t kSanitizeStatusExt = 0x0000;
const uint8_t kCountCompleted = 0x80;   // count 15:8 bit 7 (count bit 15)
const uint8_t kCountInProgress = 0x40;  // bit 14
const uint8_t kCountFrozen = 0x20;      // bit 13

void AtaSanitize(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const uint16_t feature = static_cast<uint16_t>(req.ucFeatures | (req.ucFeaturesExt << 8));
  if (!DriveFeature(drive.pEntry, "sanitize", false) || feature != kSanitizeStatusExt) return AtaAbort(pReply);
  const cJSON* state = JsonItem(drive.pEntry, "sanitize_state");
  const bool inProgress = JsonFlag(state, "in_progress", false);
  pReply->ucCountExt = inProgress ? kCountInProgress : (JsonFlag(state, "completed", true) ? kCountCompleted : 0);
  if (JsonFlag(state, "frozen", false)) pReply->ucCountExt |= kCountFrozen;
  const uint16_t progress = inProgress ? static_cast<uint16_t>(JsonU64(state, "progress", 0)) : 0xFFFF;
  pReply->ucLbaLow = static_cast<uint8_t>(progress);
  pReply->ucLbaMid = static_cast<uint8_t>(progress >> 8);
}

const ATA_HANDLER gaAtaSanitize[] = {{0xB4, SIM_DATA_NONE, AtaSanitize}};

}  // namespace

extern const ATA_HANDLER_SET gAtaSanitizeHandlers = {gaAtaSanitize, 1};

}  // namespace sim
