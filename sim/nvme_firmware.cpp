// Firmware Image Download (11h) and Firmware Commit (10h) of a simulated
// NVMe controller (NVMe base specification).
//
// Download: CDW10 NUMD (dwords - 1), CDW11 OFST (dwords). A piece beyond
// MDTS (2^mdts x 4 KiB) or whose length differs from NUMD is Invalid Field;
// a piece that does not follow the bytes received (offset 0 starts over) is
// Overlapping Range (SCT 1, SC 14h). With "fwug" (identify byte 319) other
// than 0 and FFh, offsets and every piece but the last of the image must be
// multiples of fwug x 4 KiB (Invalid Field). The image the drive expects is
// "microcode": {size, firmware} as on SATA and SAS; bytes beyond "size" are
// Invalid Field; the pieces are reassembled into <folder>/microcode-<id>.bin.
//
// Commit: CDW10 bits 2-0 slot (0: the controller picks one that is not
// active), bits 5-3 action, bit 31 boot partition. Actions 0 and 1 put the
// downloaded image into the slot (Invalid Firmware Slot 106h for a slot
// beyond FRMW's count or a read-only slot 1; Invalid Firmware Image 107h
// when no complete described image was received); 2 takes the image the slot
// holds (106h when it holds none). 1 and 2 make the slot the next one (log
// 03h). 3 activates the slot's image now ("firmware", "active_slot") when
// "fw_activate_without_reset", else at the next reset with 10Bh; after a
// download it first puts the downloaded image into the slot, as 0 and 1 do
// (the maker's drives take a download committed with 3), and without one a
// slot holding no image is 107h.
// A commit of
// actions 1-3 completes with "commit_status" when the entry gives one. 6
// replaces boot partition BPID with the image ("boot_partitions":
// [revisions]), 7 activates it ("active_boot_partition"); both need
// "boot_partitions" (else Invalid Field).
#include <string>

#include "sim/firmware_image.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"

namespace sim {

namespace {

const uint8_t kSctCommandSpecific = 1;
const uint8_t kScInvalidSlot = 0x06;
const uint8_t kScInvalidImage = 0x07;
const uint8_t kScConventionalReset = 0x0B;
const uint8_t kScOverlappingRange = 0x14;

void FirmwareDownload(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint64_t bytes = (static_cast<uint64_t>(req.Cdw(10)) + 1) * 4;
  const uint64_t offset = static_cast<uint64_t>(req.Cdw(11)) * 4;
  const uint64_t mdts = JsonU64(drive.pEntry, "mdts", 5);
  const cJSON* microcode = JsonItem(drive.pEntry, "microcode");
  const uint64_t size = JsonU64(microcode, "size");
  const uint64_t received = JsonU64(JsonItem(drive.pEntry, ImageCounterMember(drive.pEntry)), "received");
  const uint64_t fwug = JsonU64(drive.pEntry, "fwug");
  const uint64_t granule = fwug != 0 && fwug != 0xFF ? fwug * 4096 : 0;
  const bool last = size != 0 && offset + bytes == size;
  if (!req.pData || req.uiLength != bytes || (mdts != 0 && mdts <= 20 && bytes > (4096ull << mdts)) ||
      (size != 0 && offset + bytes > size) || (granule && (offset % granule || (!last && bytes % granule))))
    return NvmeFail(pReply, 0, kNvmeScInvalidField);
  if (offset != 0 && offset != received) return NvmeFail(pReply, kSctCommandSpecific, kScOverlappingRange);
  StoreImagePiece(drive.strId, offset, req.pData, static_cast<size_t>(bytes));
  UpdateDrive(drive.strId, [&](cJSON* d) {
    JsonSet(JsonChildObject(d, ImageCounterMember(d)), "received",
            cJSON_CreateNumber(static_cast<double>(offset + bytes)));
  });
}

int SlotCount(const cJSON* d) {
  const cJSON* slots = JsonItem(d, "firmware_slots");
  const int n = cJSON_IsArray(slots) ? cJSON_GetArraySize(slots) : 1;
  return n < 1 || n > 7 ? 1 : n;
}

std::string SlotRevision(const cJSON* d, int nSlot) {
  const cJSON* slots = JsonItem(d, "firmware_slots");
  if (!cJSON_IsArray(slots)) return nSlot == 1 ? DriveFirmware(d) : "";
  const cJSON* s = cJSON_GetArrayItem(slots, nSlot - 1);
  return cJSON_IsString(s) ? s->valuestring : "";
}

// The revision of the complete image received, or "" when there is none.
// Without a "microcode" member the received image is checked: its family
// must be the drive's "firmware_family" (default: the first two characters
// of its revision) and its CRC must hold.
std::string ReceivedImage(const DRIVE_REF& drive) {
  const cJSON* d = drive.pEntry;
  const cJSON* microcode = JsonItem(d, "microcode");
  if (!microcode) {
    if (JsonU64(JsonItem(d, "image"), "received") == 0) return "";
    return CheckedImageRevision(drive.strId, ImageFamily(d));
  }
  const uint64_t size = JsonU64(microcode, "size");
  if (size == 0 || JsonU64(microcode, "received") != size) return "";
  return JsonText(microcode, "firmware");
}

void CommitBootPartition(const DRIVE_REF& drive, uint32_t uiAction, int nPartition, NVME_REPLY* pReply) {
  if (!cJSON_IsArray(JsonItem(drive.pEntry, "boot_partitions"))) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  const std::string image = ReceivedImage(drive);
  if (uiAction == 6 && image.empty()) return NvmeFail(pReply, kSctCommandSpecific, kScInvalidImage);
  UpdateDrive(drive.strId, [&](cJSON* d) {
    if (uiAction == 7) return JsonSet(d, "active_boot_partition", cJSON_CreateNumber(nPartition));
    cJSON* parts = cJSON_GetObjectItemCaseSensitive(d, "boot_partitions");
    while (cJSON_GetArraySize(parts) < 2) cJSON_AddItemToArray(parts, cJSON_CreateString(""));
    cJSON_ReplaceItemInArray(parts, nPartition, cJSON_CreateString(image.c_str()));
    JsonSet(JsonChildObject(d, ImageCounterMember(d)), "received", cJSON_CreateNumber(0));
  });
}

void FirmwareCommit(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t cdw10 = req.Cdw(10);
  const uint32_t action = (cdw10 >> 3) & 0x7;
  int slot = static_cast<int>(cdw10 & 0x7);
  if (action == 6 || action == 7) return CommitBootPartition(drive, action, static_cast<int>(cdw10 >> 31), pReply);
  if (action > 3) return NvmeFail(pReply, 0, kNvmeScInvalidField);
  const cJSON* d = drive.pEntry;
  const int slots = SlotCount(d);
  const int active = static_cast<int>(JsonU64(d, "active_slot", 1));
  if (slot == 0) slot = slots > 1 && active == 1 ? 2 : 1;
  const bool downloaded = JsonU64(JsonItem(d, ImageCounterMember(d)), "received") != 0;
  const bool replace = action < 2 || (action == 3 && downloaded);
  if (slot > slots || (replace && slot == 1 && JsonFlag(d, "slot1_read_only", false)))
    return NvmeFail(pReply, kSctCommandSpecific, kScInvalidSlot);
  const std::string revision = replace ? ReceivedImage(drive) : SlotRevision(d, slot);
  if (revision.empty()) return NvmeFail(pReply, kSctCommandSpecific, action == 2 ? kScInvalidSlot : kScInvalidImage);
  const bool now = action == 3 && JsonFlag(d, "fw_activate_without_reset", true);
  uint32_t status = action == 3 && !now ? (kSctCommandSpecific << 8 | kScConventionalReset) : 0;
  if (action != 0 && JsonItem(d, "commit_status")) status = static_cast<uint32_t>(JsonU64(d, "commit_status"));
  UpdateDrive(drive.strId, [&](cJSON* e) {
    if (replace) {
      cJSON* list = cJSON_GetObjectItemCaseSensitive(e, "firmware_slots");
      if (!cJSON_IsArray(list)) {
        list = cJSON_CreateArray();
        cJSON_AddItemToArray(list, cJSON_CreateString(DriveFirmware(e).c_str()));
        JsonSet(e, "firmware_slots", list);
      }
      cJSON_ReplaceItemInArray(list, slot - 1, cJSON_CreateString(revision.c_str()));
      JsonSet(JsonChildObject(e, ImageCounterMember(e)), "received", cJSON_CreateNumber(0));
    }
    if (now) {
      JsonSet(e, "firmware", cJSON_CreateString(revision.c_str()));
      JsonSet(e, "active_slot", cJSON_CreateNumber(slot));
      JsonSet(e, "next_slot", cJSON_CreateNumber(0));
    } else if (action != 0) {
      JsonSet(e, "next_slot", cJSON_CreateNumber(slot));
    }
  });
  pReply->ucSct = static_cast<uint8_t>((status >> 8) & 0x7);
  pReply->ucSc = static_cast<uint8_t>(status & 0xFF);
}

const NVME_HANDLER gaNvmeFirmware[] = {
    {0x10, SIM_DATA_NONE, FirmwareCommit},
    {0x11, SIM_DATA_OUT, FirmwareDownload},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmeFirmwareHandlers = {gaNvmeFirmware, 2};

}  // namespace sim
