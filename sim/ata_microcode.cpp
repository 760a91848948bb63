// DOWNLOAD MICROCODE (92h) of a simulated SATA drive (ACS), subcommand in the
// features register: 03h (offsets, activate at the end), 07h (the whole
// image at once, activate), 0Eh (offsets, keep for a later activation) and
// 0Fh (activate the kept image). Blocks in count 7:0 and LBA 7:0 (15:8), the
// block offset in LBA 15:0 (mid, high). A chunk larger than identify word 235
// (when not 0 or FFFFh), a chunk below word 234 that is not the last, an
// offset that does not follow the blocks received (0 starts over) or bytes
// beyond the image are aborted. The answer count is 1 while more is expected
// and 2 when the image is complete. "microcode": {size, firmware} describes
// the image the drive expects; when it is complete the drive's revision
// becomes "firmware" (0Eh: at 0Fh). With a "microcode" member but no size a
// chunked download never completes. Without a "microcode" member the drive
// takes a test image (firmware_image.h): complete at the size its header
// announces, its revision becomes the drive's when its family and CRC hold,
// else the last chunk is aborted; "image" counts the bytes. The bytes are
// reassembled into <folder>/microcode-<id>.bin.
#include <string>

#include "sim/json_util.h"
#include "sim/sata_drive.h"
#include "sim/firmware_image.h"

namespace sim {

namespace {

const uint8_t kOffsetsActivate = 0x03;
const uint8_t kSingleActivate = 0x07;
const uint8_t kOffsetsDeferred = 0x0E;
const uint8_t kActivate = 0x0F;
const uint8_t kCountMoreExpected = 1;
const uint8_t kCountComplete = 2;

void Activate(const DRIVE_REF& drive, ATA_REPLY* pReply) {
  const char* counter = ImageCounterMember(drive.pEntry);
  const cJSON* image = JsonItem(drive.pEntry, counter);
  if (!JsonFlag(image, "pending", false)) return AtaAbort(pReply);
  const std::string firmware = JsonText(image, "firmware");
  UpdateDrive(drive.strId, [&](cJSON* d) {
    if (!firmware.empty()) JsonSet(d, "firmware", cJSON_CreateString(firmware.c_str()));
    JsonSet(JsonChildObject(d, counter), "pending", cJSON_CreateBool(false));
  });
  pReply->ucCount = kCountComplete;
}

void AtaDownloadMicrocode(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const uint8_t sub = req.ucFeatures;
  if (sub == kActivate) {
    if (req.nDirection != SIM_DATA_NONE) return AtaAbort(pReply);
    return Activate(drive, pReply);
  }
  if (sub != kOffsetsActivate && sub != kSingleActivate && sub != kOffsetsDeferred) return AtaAbort(pReply);
  const uint32_t blocks = req.ucCount | static_cast<uint32_t>(req.ucLbaLow) << 8;
  const uint32_t offset = req.ucLbaMid | static_cast<uint32_t>(req.ucLbaHigh) << 8;
  if (req.nDirection != SIM_DATA_OUT || blocks == 0 || req.nDataLength != blocks * 512ull) return AtaAbort(pReply);
  const char* counter = ImageCounterMember(drive.pEntry);
  const cJSON* microcode = JsonItem(drive.pEntry, "microcode");
  const bool described = microcode != nullptr;
  const uint64_t received = JsonU64(JsonItem(drive.pEntry, counter), "received");
  const uint64_t start = sub == kSingleActivate ? 0 : static_cast<uint64_t>(offset) * 512;
  const uint64_t total = start + req.nDataLength;
  const uint32_t minBlocks = MicrocodeMinBlocks(drive.pEntry);
  const uint32_t maxBlocks = MicrocodeMaxBlocks(drive.pEntry);
  if ((start != 0 && start != received) || (maxBlocks != 0 && maxBlocks != 0xFFFF && blocks > maxBlocks))
    return AtaAbort(pReply);
  // Without a description the test image's header tells its size.
  if (!described) StoreImagePiece(drive.strId, start, req.pDataOut, req.nDataLength);
  const uint64_t size = described ? JsonU64(microcode, "size") : AnnouncedImageSize(drive.strId);
  const bool complete = sub == kSingleActivate || (size != 0 && total == size);
  if ((size != 0 && total > size) || (sub == kSingleActivate && size != 0 && total != size) ||
      (!complete && blocks < minBlocks))
    return AtaAbort(pReply);
  if (described) StoreImagePiece(drive.strId, start, req.pDataOut, req.nDataLength);
  const std::string firmware = described ? JsonText(microcode, "firmware")
                               : complete ? CheckedImageRevision(drive.strId, ImageFamily(drive.pEntry))
                                          : "";
  const bool rejected = !described && complete && firmware.empty();
  UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* m = JsonChildObject(d, counter);
    JsonSet(m, "received", cJSON_CreateNumber(complete ? 0 : static_cast<double>(total)));
    if (!complete || rejected) return;
    if (sub == kOffsetsDeferred) {
      JsonSet(m, "pending", cJSON_CreateBool(true));
      if (!described) JsonSet(m, "firmware", cJSON_CreateString(firmware.c_str()));
    } else if (!firmware.empty()) {
      JsonSet(d, "firmware", cJSON_CreateString(firmware.c_str()));
    }
  });
  if (rejected) return AtaAbort(pReply);
  pReply->ucCount = complete ? kCountComplete : kCountMoreExpected;
}

const ATA_HANDLER gaAtaMicrocode[] = {{0x92, SIM_DATA_ANY, AtaDownloadMicrocode}};

}  // namespace

extern const ATA_HANDLER_SET gAtaMicrocodeHandlers = {gaAtaMicrocode, 1};

uint32_t MicrocodeMinBlocks(const cJSON* pDrive) {
  return static_cast<uint32_t>(JsonU64(JsonItem(pDrive, "microcode_blocks"), "min", 1));
}

uint32_t MicrocodeMaxBlocks(const cJSON* pDrive) {
  return static_cast<uint32_t>(JsonU64(JsonItem(pDrive, "microcode_blocks"), "max", 0));
}

}  // namespace sim
