// The vendor commands of the USB bridge in front of the maker's portable
// drive (a SAS entry with a "usb_bridge" member): E6h with byte 1 = 06h
// gives the drive details (serial at 4, model at 24, firmware at 64, in the
// manner of NVMe identify data), 06h with byte 1 = 05h and "INFO" in bytes
// 2-5 the bridge's 512-byte info block (vendor, product and device ids at 8,
// 10, 12; strings with their lengths; serial number length at 96 and text at
// 98), 06h with bytes 2-3 = 89h 01h the drive's health record in the NVMe
// SMART / health log layout. Other drives refuse 06h; their E6h is the
// W7xxDC SMART dump (scsi_vendor_dumps.cpp).
#include <algorithm>
#include <cstring>
#include <string>

#include "config/qpx_config.h"
#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/nvme_logs.h"
#include "sim/sas_drive.h"
#include "sim/scsi_vendor_dumps.h"

namespace sim {

namespace {

const cJSON* Bridge(const DRIVE_REF& d) { return JsonItem(d.pEntry, "usb_bridge"); }

void Reply(const SCSI_REQUEST& req, SCSI_REPLY* pReply, std::vector<uint8_t> data) {
  data.resize(std::min<size_t>(data.size(), req.nDataLength));
  pReply->data.swap(data);
}

void PutCountedText(uint8_t* pLength, uint8_t* pText, size_t nMax, const std::string& text) {
  size_t n = std::min(text.size(), nMax);
  *pLength = static_cast<uint8_t>(n);
  std::memcpy(pText, text.data(), n);
}

void ScsiDask2Details(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  if (!Bridge(drive)) return ScsiSmartDump(drive, req, pReply);
  if (req.pCdb[1] != 0x06) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidOpcode, 0);
  std::vector<uint8_t> d(4096, 0);
  PutText(&d[4], 20, DriveSerial(drive.pEntry));
  PutText(&d[24], 40, JsonText(Bridge(drive), "model", DriveModel(drive.pEntry)));
  PutText(&d[64], 8, DriveFirmware(drive.pEntry));
  Reply(req, pReply, d);
}

void ScsiDask2Vendor(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  const cJSON* bridge = Bridge(drive);
  const uint8_t* c = req.pCdb;
  if (!bridge) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidOpcode, 0);
  if (c[1] == 0x05 && std::memcmp(&c[2], "INFO", 4) == 0) {
    std::vector<uint8_t> b(512, 0);
    PutLe16(&b[8], static_cast<uint16_t>(JsonU64(bridge, "vid", qpxconfig::kPciVendorIdUsbBridge)));
    PutLe16(&b[10], static_cast<uint16_t>(JsonU64(bridge, "pid", 0x5602)));
    PutLe16(&b[12], static_cast<uint16_t>(JsonU64(bridge, "did", 0x5013)));
    PutCountedText(&b[44], &b[46], 24, JsonText(bridge, "manufacturer", DriveVendor(drive.pEntry)));
    PutCountedText(&b[70], &b[72], 24, JsonText(bridge, "product", DriveModel(drive.pEntry)));
    PutCountedText(&b[96], &b[98], 50, DriveSerial(drive.pEntry));
    // A bridge that reports more serial characters than its field holds.
    if (JsonItem(bridge, "serial_length")) b[96] = static_cast<uint8_t>(JsonU64(bridge, "serial_length"));
    PutText(&b[156], 16, DriveModel(drive.pEntry));
    PutText(&b[176], 8, DriveVendor(drive.pEntry));
    PutText(&b[184], 4, DriveFirmware(drive.pEntry));
    return Reply(req, pReply, b);
  }
  if (c[2] == 0x89 && c[3] == 0x01) return Reply(req, pReply, NvmeHealthLog(drive.pEntry));
  ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
}

const SCSI_HANDLER gaDask2[] = {
    {0x06, ScsiDask2Vendor},
    {0xE6, ScsiDask2Details},
};

}  // namespace

extern const SCSI_HANDLER_SET gScsiDask2Handlers = {gaDask2, 2};

}  // namespace sim
