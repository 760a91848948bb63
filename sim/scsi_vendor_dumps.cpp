#include "sim/scsi_vendor_dumps.h"

#include <algorithm>
#include <string>

#include "sim/byte_util.h"
#include "sim/json_util.h"

namespace sim {

namespace {

constexpr uint32_t kSmartDumpBytes = 2306048;  // 563 chunks of 4096
constexpr uint32_t kUdsFirstOffset = 0xFE;
constexpr uint32_t kUdsOffsetStep = 0x800;
constexpr uint32_t kUdsChunkBytes = 4096;
constexpr uint8_t kAscLbaOutOfRange = 0x21;

uint32_t Get24(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]; }

bool HasVendorDumps(const DRIVE_REF& drive) {
  if (drive.eType != SIM_DRIVE_SAS) return false;
  const std::string model = DriveModel(drive.pEntry);
  for (const char* family : {"W724DC", "W736DC", "W758DC", "W759DC"})
    if (model.find(family) != std::string::npos) return true;
  return false;
}

void Reply(const SCSI_REQUEST& req, SCSI_REPLY* pReply, std::vector<uint8_t> data) {
  data.resize(std::min<size_t>(data.size(), req.nDataLength));
  pReply->data.swap(data);
}

// F7h/18h: UDS chunk k at offset field FEh + k x 800h; past the drive's
// chunks a check condition in fixed sense data, whatever the drive's format.
void ScsiUdsDump(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint8_t* c = req.pCdb;
  if (!HasVendorDumps(drive)) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidOpcode, 0);
  const uint32_t offset = Get24(&c[4]);
  if (req.nCdbLength < 10 || c[1] != 0x18 || offset < kUdsFirstOffset || (offset - kUdsFirstOffset) % kUdsOffsetStep)
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  const uint64_t k = (offset - kUdsFirstOffset) / kUdsOffsetStep;
  if (k >= JsonU64(drive.pEntry, "uds_chunks", 3))
    return SetCheckCondition(pReply, false, kSenseIllegalRequest, kAscLbaOutOfRange, 0);
  std::vector<uint8_t> d(kUdsChunkBytes);
  for (uint32_t i = 0; i < kUdsChunkBytes; ++i) d[i] = static_cast<uint8_t>(k + i);  // byte i of chunk k
  Reply(req, pReply, d);
}

const SCSI_HANDLER gaVendorDumps[] = {
    {0xF7, ScsiUdsDump},
};

}  // namespace

// E6h: the bytes [offset, offset + length) of the SMART dump, whose byte x is
// (x >> 12) ^ x (the chunk number over the position in the chunk).
void ScsiSmartDump(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const uint8_t* c = req.pCdb;
  if (!HasVendorDumps(drive)) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidOpcode, 0);
  const uint32_t offset = Get24(&c[3]), length = Get24(&c[6]);
  if (req.nCdbLength < 10 || length == 0 || offset >= kSmartDumpBytes || length > kSmartDumpBytes - offset)
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  std::vector<uint8_t> d(length);
  for (uint32_t i = 0; i < length; ++i) d[i] = static_cast<uint8_t>(((offset + i) >> 12) ^ (offset + i));
  Reply(req, pReply, d);
}

extern const SCSI_HANDLER_SET gScsiVendorDumpHandlers = {gaVendorDumps, 1};

}  // namespace sim
