/*
 * Answers SG_IO requests for simulated disks, using real descriptors that stand for a device name.
 * DeviceOpen records the name under a new descriptor, and DeviceSgIo looks it up and finds the
 * drive entry again for each command. Transport faults, time-outs and the busy state are checked
 * in that order before SataAnswer or ScsiAnswer builds the reply, which FillHeader copies into the
 * caller's header. The descriptor table is shared, so each public function holds HostMutex while
 * it runs.
 */
#include "sim/disk_devices.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

#include "sim/drive_entry.h"
#include "sim/drive_faults.h"
#include "sim/json_util.h"
#include "sim/sas_drive.h"
#include "sim/sata_drive.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"
#include "sim/sim_trace.h"

namespace sim {

namespace {

const char kDiskFolder[] = "/vmfs/devices/disks/";

// Host and driver status of a command that timed out (SCSI generic layer).
const unsigned short kHostTimeOut = 0x03;    // DID_TIME_OUT
const unsigned short kDriverTimeOut = 0x06;  // DRIVER_TIMEOUT

// Keeps the name and not the cJSON entry, because an entry pointer is valid only until the next
// state change.
std::map<int, std::string> gOpenDevices;  // descriptor -> device name

bool FindLiveDrive(const std::string& path, DRIVE_REF* pRef) {
  // The folder prefix is required here, so a bare name is refused although FindDriveByDevice would
  // accept it. The "- 1" leaves out the terminating NUL of the array.
  if (path.compare(0, sizeof kDiskFolder - 1, kDiskFolder) != 0) return false;
  return FindDriveByDevice(path, pRef) && !DriveVanished(pRef->pEntry);
}

const char* DirectionText(int nDirection) {
  return nDirection == SIM_DATA_IN ? "in" : nDirection == SIM_DATA_OUT ? "out" : "none";
}

std::string ResultText(const SCSI_REPLY& r) {
  char buf[64];
  // This test must come before the general 0x72 branch, which would match too. The first
  // descriptor starts at byte 8; type 0x09 is the ATA status return, with the error at 8 + 3 = 11
  // and the status at 8 + 13 = 21, so an aborted command shows as "51/04".
  if (r.sense.size() >= 22 && r.sense[0] == 0x72 && r.sense[8] == 0x09)
    std::snprintf(buf, sizeof buf, "%02x/%02x", r.sense[21], r.sense[11]);  // ATA status/error
  else if (r.sense.size() >= 14 && (r.sense[0] & 0x7F) == 0x70)
    std::snprintf(buf, sizeof buf, "sense %x/%02x/%02x", r.sense[2] & 0x0F, r.sense[12], r.sense[13]);
  else if (r.sense.size() >= 4 && (r.sense[0] & 0x7F) == 0x72)
    std::snprintf(buf, sizeof buf, "sense %x/%02x/%02x", r.sense[1] & 0x0F, r.sense[2], r.sense[3]);
  else
    std::snprintf(buf, sizeof buf, "status %02x", r.ucStatus);
  return buf;
}

// Copies the answer into the host's header as the ESXi host fills it.
void FillHeader(const SCSI_REPLY& r, uint64_t ullCostUs, sg_io_hdr_t* h) {
  // Copies the smaller of reply and buffer; the rest becomes resid. A 512-byte reply to a
  // 4096-byte read gives resid 3584.
  size_t n = 0;
  if (h->dxfer_direction == SG_DXFER_FROM_DEV && h->dxferp) {
    n = r.data.size() < h->dxfer_len ? r.data.size() : h->dxfer_len;
    if (n) std::memcpy(h->dxferp, r.data.data(), n);
  }
  h->resid = static_cast<int>(h->dxfer_len - n);
  size_t sn = 0;
  if (h->sbp && h->mx_sb_len) {
    sn = r.sense.size() < h->mx_sb_len ? r.sense.size() : h->mx_sb_len;
    if (sn) std::memcpy(h->sbp, r.sense.data(), sn);
  }
  h->sb_len_wr = static_cast<unsigned char>(sn);
  h->status = r.ucStatus;
  // The masked form drops bit 0: CHECK CONDITION 0x02 becomes 0x01.
  h->masked_status = static_cast<unsigned char>((r.ucStatus >> 1) & 0x7F);
  h->msg_status = 0;
  h->host_status = 0;
  // Depends on the bytes really copied, so a caller without a sense buffer gets 0 even if the
  // reply has sense data.
  h->driver_status = sn ? 0x08 : 0;  // DRIVER_SENSE
  h->duration = static_cast<unsigned int>(ullCostUs / 1000);
  h->info = r.bCheckCondition ? SG_INFO_CHECK : SG_INFO_OK;
}

}  // namespace

bool DeviceExists(const char* pPath) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  DRIVE_REF ref;
  return pPath && FindLiveDrive(pPath, &ref);
}

int DeviceOpen(const char* pPath) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  DRIVE_REF ref;
  if (!pPath || !FindLiveDrive(pPath, &ref)) {
    errno = ENOENT;
    return -1;
  }
  // A real descriptor gives a number that is unique in the process and that close() accepts. If
  // open fails, its errno reaches the caller and nothing is recorded.
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) gOpenDevices[fd] = DriveDeviceName(ref.pEntry);
  return fd;
}

// Returns 0 once the header is filled, which includes check conditions and time-outs. On -1 the
// header is untouched and errno tells why: EBADF, EINVAL, ENXIO for a drive that is gone, or EIO
// for a transport fault.
int DeviceSgIo(int nFd, sg_io_hdr_t* pHeader) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  auto it = gOpenDevices.find(nFd);
  if (it == gOpenDevices.end()) {
    errno = EBADF;
    return -1;
  }
  sg_io_hdr_t* h = pHeader;
  if (!h || h->interface_id != 'S' || !h->cmdp || h->cmd_len == 0 || (h->dxfer_len && !h->dxferp)) {
    errno = EINVAL;
    return -1;
  }
  SCSI_REQUEST req;
  req.pCdb = h->cmdp;
  req.nCdbLength = h->cmd_len;
  req.nDirection = h->dxfer_direction == SG_DXFER_FROM_DEV ? SIM_DATA_IN
                   : h->dxfer_direction == SG_DXFER_TO_DEV ? SIM_DATA_OUT
                                                           : SIM_DATA_NONE;
  req.pDataOut = req.nDirection == SIM_DATA_OUT ? static_cast<const uint8_t*>(h->dxferp) : nullptr;
  req.nDataLength = h->dxfer_len;
  req.uiTimeoutMs = h->timeout;

  DRIVE_REF ref;
  // Looked up per command, so a drive that vanishes after the open fails here while its descriptor
  // stays open.
  bool live = FindLiveDrive(kDiskFolder + it->second, &ref);
  bool ata = live && ref.eType == SIM_DRIVE_SATA && h->cmdp[0] == 0x85;
  cJSON* trace = cJSON_CreateObject();
  cJSON_AddStringToObject(trace, "kind", ata ? "ata" : "scsi");
  cJSON_AddStringToObject(trace, "drive", live ? ref.strId.c_str() : "");
  cJSON_AddStringToObject(trace, "device", it->second.c_str());
  cJSON_AddNumberToObject(trace, "op", h->cmdp[0]);
  cJSON_AddStringToObject(trace, "cdb", HexText(h->cmdp, h->cmd_len).c_str());
  cJSON_AddStringToObject(trace, "direction", DirectionText(req.nDirection));
  cJSON_AddNumberToObject(trace, "length", h->dxfer_len);
  cJSON_AddNumberToObject(trace, "timeout_ms", h->timeout);
  uint64_t cost = DriveCommandCostUs(h->dxfer_len);

  // For a 16-byte ATA pass-through (0x85), CDB byte 14 is the ATA command, so fault lists match
  // 0xEC for IDENTIFY DEVICE and not 0x85. The length test keeps the read inside the CDB.
  int ataCommand = ata && h->cmd_len >= 15 ? h->cmdp[14] : h->cmdp[0];
  // The order matters: ref may be unfilled when live is false.
  if (!live || TransportFails(ref.pEntry, ataCommand)) {
    cJSON_AddStringToObject(trace, "result", live ? "transport failure" : "no device");
    RecordEvent(trace, cost, false);
    errno = live ? EIO : ENXIO;
    return -1;
  }
  if (CommandTimesOut(ref.pEntry, ataCommand)) {
    // No answer: the host gives up after the command's time-out.
    cJSON_AddStringToObject(trace, "result", "timeout");
    // Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, too large for 32 bits.
    uint64_t waited = static_cast<uint64_t>(h->timeout) * 1000u;
    RecordEvent(trace, waited, false);
    FillHeader(SCSI_REPLY(), waited, h);
    // Set after FillHeader, which writes 0 to host_status and would erase the time-out.
    h->host_status = kHostTimeOut;
    h->driver_status = kDriverTimeOut;
    h->info = SG_INFO_CHECK;
    return 0;
  }
  SCSI_REPLY reply;
  if (DriveBusyNow(ref.pEntry)) {
    // LOGICAL UNIT NOT READY, CAUSE NOT REPORTABLE; reported as a check
    // condition except for ATA pass-through, where the host never sets it.
    ScsiRefuse(ref, &reply, kSenseNotReady, 0x04, 0x00);
    if (ata) reply.bCheckCondition = false;
  } else if (ref.eType == SIM_DRIVE_SATA) {
    SataAnswer(ref, req, &reply, trace);
  } else {
    ScsiAnswer(ref, req, &reply);
  }
  if (req.nDirection != SIM_DATA_IN) reply.data.clear();
  cJSON_AddStringToObject(trace, "result", ResultText(reply).c_str());
  RecordEvent(trace, cost, false);
  FillHeader(reply, cost, h);
  return 0;
}

void DeviceClose(int nFd) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  auto it = gOpenDevices.find(nFd);
  // An unknown or already closed descriptor is ignored, so a second call can't close an unrelated
  // file that has since received the same number.
  if (it == gOpenDevices.end()) return;
  gOpenDevices.erase(it);
  close(nFd);
}

void ResetDiskDevices() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  for (auto& entry : gOpenDevices) close(entry.first);
  gOpenDevices.clear();
}

}  // namespace sim
