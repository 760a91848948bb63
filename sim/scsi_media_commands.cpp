// Media commands of a simulated SAS drive (SBC, SPC): READ(10) (zeroes) and
// WRITE(10) within the capacity, START STOP UNIT, SANITIZE (when
// features.sanitize) and WRITE BUFFER mode 07h (download microcode with
// offsets, save and activate). Microcode chunks must follow each other (an
// offset of 0 starts over); "microcode": {"size", "firmware"} names the image
// the drive expects, and when that many bytes have arrived the firmware
// revision becomes "microcode.firmware"; without it the drive takes a test
// image (firmware_image.h). The bytes are reassembled into
// <folder>/microcode-<id>.bin.
#include <string>

#include "sim/byte_util.h"
#include "sim/firmware_image.h"
#include "sim/json_util.h"
#include "sim/sas_drive.h"

namespace sim {

namespace {

const uint8_t kAscLbaOutOfRange = 0x21;

void ScsiReadWrite10(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint64_t lba = GetBe32(&req.pCdb[2]);
  const uint32_t blocks = static_cast<uint32_t>(req.pCdb[7]) << 8 | req.pCdb[8];
  const uint64_t bytes = static_cast<uint64_t>(blocks) * DriveSectorSize(drive.pEntry);
  if (lba + blocks > DriveSectors(drive.pEntry))
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscLbaOutOfRange, 0);
  if (req.nDataLength != bytes) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  if (req.pCdb[0] == 0x28) pReply->data.assign(static_cast<size_t>(bytes), 0);
}

// START STOP UNIT: power condition byte 4 bits 7-4, START bit 0; accepted.
// Conditions 1 (active), 2 (idle) and 3 (standby) set "power_state".
void ScsiStartStopUnit(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY*) {
  static const char* const kStates[] = {nullptr, "active", "idle", "standby"};
  const unsigned condition = req.pCdb[4] >> 4;
  if (condition == 0 || condition > 3) return;
  UpdateDrive(drive.strId, [&](cJSON* d) { JsonSet(d, "power_state", cJSON_CreateString(kStates[condition])); });
}

// SANITIZE: service action byte 1 bits 4-0 (1 overwrite, 2 block erase, 3
// cryptographic erase, 1Fh exit failure mode); completes at once, and the
// three erasing actions erase the media ("media": "erased").
void ScsiSanitize(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  if (!DriveFeature(drive.pEntry, "sanitize", false))
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidOpcode, 0);
  const uint8_t action = req.pCdb[1] & 0x1F;
  if (action != 0x01 && action != 0x02 && action != 0x03 && action != 0x1F)
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  if (action != 0x1F) UpdateDrive(drive.strId, [](cJSON* d) { JsonSet(d, "media", cJSON_CreateString("erased")); });
}

// WRITE BUFFER: mode byte 1 bits 4-0, buffer offset bytes 3-5, parameter
// list length bytes 6-8. Without a "microcode" member the drive takes a test
// image: complete at the size its header announces, its revision becomes the
// drive's when its family and CRC hold, else ILLEGAL REQUEST, INVALID FIELD
// IN PARAMETER LIST; "image" counts the bytes.
void ScsiWriteBuffer(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint8_t* c = req.pCdb;
  const uint32_t offset = static_cast<uint32_t>(c[3]) << 16 | c[4] << 8 | c[5];
  const uint32_t length = static_cast<uint32_t>(c[6]) << 16 | c[7] << 8 | c[8];
  const char* counter = ImageCounterMember(drive.pEntry);
  const cJSON* microcode = JsonItem(drive.pEntry, "microcode");
  const bool described = microcode != nullptr;
  const uint64_t received = JsonU64(JsonItem(drive.pEntry, counter), "received");
  if ((c[1] & 0x1F) != 0x07 || req.nDataLength != length || length == 0 || (offset != 0 && offset != received))
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  const uint64_t total = static_cast<uint64_t>(offset) + length;
  StoreImagePiece(drive.strId, offset, req.pDataOut, length);
  std::string firmware;
  bool finished = false;
  bool rejected = false;
  if (described) {
    const uint64_t size = JsonU64(microcode, "size");
    firmware = JsonText(microcode, "firmware");
    finished = size && total == size && !firmware.empty();
  } else {
    const uint64_t size = AnnouncedImageSize(drive.strId);
    finished = size != 0 && total >= size;
    if (finished && total == size) firmware = CheckedImageRevision(drive.strId, ImageFamily(drive.pEntry));
    rejected = finished && firmware.empty();
  }
  // The refusal reads the entry, which a change of the state replaces; a
  // later image starts at offset 0 all the same.
  if (rejected) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
  UpdateDrive(drive.strId, [&](cJSON* d) {
    JsonSet(JsonChildObject(d, counter), "received", cJSON_CreateNumber(finished ? 0 : static_cast<double>(total)));
    if (finished) JsonSet(d, "firmware", cJSON_CreateString(firmware.c_str()));
  });
}

const SCSI_HANDLER gaMediaCommands[] = {
    {0x1B, ScsiStartStopUnit},
    {0x28, ScsiReadWrite10},
    {0x2A, ScsiReadWrite10},
    {0x3B, ScsiWriteBuffer},
    {0x48, ScsiSanitize},
};

}  // namespace

extern const SCSI_HANDLER_SET gScsiMediaHandlers = {gaMediaCommands, sizeof gaMediaCommands / sizeof gaMediaCommands[0]};

}  // namespace sim
