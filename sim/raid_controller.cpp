/*
 * Plays the RAID management library of the simulated host: a packet names a command and a data
 * record, and the answer is built from host.json "raid_controllers". RaidProcessLibCommand decodes
 * the packet, finds its row in kCommands, applies the configured failures and calls the handler
 * with a CALL holding packet, controller and trace. Handlers check the record size before touching
 * the record, then write their reply into it at fixed offsets. The pass-through handlers turn the
 * record into an ATA, SCSI or NVMe request for the member's drive model and copy the reply back.
 * The host mutex is held throughout, because the cJSON pointers passed around point into the
 * shared state.
 */
#include "sim/raid_controller.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "sim/byte_util.h"
#include "sim/drive_entry.h"
#include "sim/drive_faults.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"
#include "sim/sas_drive.h"
#include "sim/sata_drive.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"
#include "sim/sim_trace.h"

namespace sim {

namespace {

// The library's answers.
const int kOk = 0;
const int kFailed = 1;          // an injected or general failure
const int kNoDevice = 2;        // no such controller or drive
const int kBadRecord = 3;       // a record too small or malformed
// The starting result in RaidProcessLibCommand, kept when no row of kCommands matches the type and
// command.
const int kUnknownCommand = 4;
const int kNotReady = 45;       // SCSI pass-through: the drive is not ready

// The packet: cmdType 0, cmd 1, ctrlId 4, reference 8 (pdRef deviceId 8-9;
// ldRef targetId 10), dataSize 28, pData 32 (pointer-sized).
struct PACKET {
  uint8_t ucType, ucCmd;
  uint32_t uiCtrlId;
  uint16_t usDeviceId;
  // Read by PdInLd alone; the other lookups go by device id or take no target.
  uint8_t ucTargetId;
  // Upper bound for what a handler may read or write at pData; each handler compares its layout
  // with this before using the record.
  uint32_t uiDataSize;
  // The caller's memory, borrowed for the call. Pass-through handlers read the request from it and
  // write the reply into the same record.
  uint8_t* pData;
};

// Fields are picked by byte offset, so neither the packet's alignment nor the layout of PACKET
// matters. The caller must supply 32 bytes plus a pointer, 40 on a 64-bit build; bytes 2-3 and
// 11-27 are ignored.
PACKET ReadPacket(const uint8_t* p) {
  PACKET k;
  k.ucType = p[0];
  k.ucCmd = p[1];
  k.uiCtrlId = GetLe32(p + 4);
  k.usDeviceId = GetLe16(p + 8);
  k.ucTargetId = p[10];
  k.uiDataSize = GetLe32(p + 28);
  std::memcpy(&k.pData, p + 32, sizeof k.pData);
  return k;
}

const cJSON* HostFaults() { return JsonItem(State(), "faults"); }

// "raid_fail": ["1/4", ...] of an object: the packets that fail there.
bool FailsHere(const cJSON* pObject, const std::string& op) {
  // Entries are compared as text with "<type>/<cmd>" in decimal, so "6/2" fails the STP
  // pass-through while "06/2" matches nothing. The same list is honoured in the host's faults, a
  // controller, a member and a logical drive; the last two are checked by the handlers that look
  // them up.
  const cJSON* list = JsonItem(pObject, "raid_fail");
  for (const cJSON* e = cJSON_IsArray(list) ? list->child : nullptr; e; e = e->next)
    if (cJSON_IsString(e) && op == e->valuestring) return true;
  return false;
}

// Null unless "raid_controllers" is an array. An empty array is not null, so a library can be
// installed with no controller.
const cJSON* Controllers() {
  const cJSON* list = JsonItem(State(), "raid_controllers");
  return cJSON_IsArray(list) ? list : nullptr;
}

// The controller whose controller number (low byte of its id) is the
// packet's.
const cJSON* FindController(uint32_t uiCtrlId) {
  // Both sides are cut to the low byte: a packet for controller 1 finds id 0x0101. With two
  // controllers sharing that byte the first in the list answers.
  for (const cJSON* c = Controllers() ? Controllers()->child : nullptr; c; c = c->next)
    if ((JsonU64(c, "id") & 0xFF) == (uiCtrlId & 0xFF)) return c;
  return nullptr;
}

const cJSON* FindMember(const cJSON* pController, unsigned int uiDeviceId) {
  const cJSON* list = JsonItem(pController, "members");
  for (const cJSON* m = cJSON_IsArray(list) ? list->child : nullptr; m; m = m->next)
    if (JsonU64(m, "device_id") == uiDeviceId) return m;
  return nullptr;
}

// The drive's own "id" when it has one, else a name made from its place: controller id 0x0101 with
// device 12 gives "mraid1:12". FindRaidMemberDrive compares against this same result, so both must
// keep using this function.
std::string MemberDriveId(uint64_t ullCtrl, const cJSON* pMember) {
  const cJSON* drive = JsonItem(pMember, "drive");
  std::string id = JsonText(drive, "id");
  if (!id.empty()) return id;
  char buf[64];
  std::snprintf(buf, sizeof buf, "mraid%llu:%llu", static_cast<unsigned long long>(ullCtrl & 0xFF),
                static_cast<unsigned long long>(JsonU64(pMember, "device_id")));
  return buf;
}

// A count field: the controller's "raid_counts" member of that name when
// set (hostile counts), else the true count.
uint32_t CountField(const cJSON* pController, const char* pName, uint32_t uiTrue) {
  // Presence decides, not value, so a configured 0 replaces the true count. The entries already
  // written stay as they are; the reported number alone changes.
  const cJSON* counts = JsonItem(pController, "raid_counts");
  return JsonItem(counts, pName) ? static_cast<uint32_t>(JsonU64(counts, pName)) : uiTrue;
}

// Writes no terminator and no padding: a text that fills the field ends at its last byte, and a
// shorter one relies on the handler having zeroed the record first. Longer text is cut to nField.
void PutText(uint8_t* p, size_t nField, const std::string& text) {
  std::memcpy(p, text.data(), text.size() < nField ? text.size() : nField);
}

const cJSON* LogicalDrives(const cJSON* pController) {
  const cJSON* list = JsonItem(pController, "logical_drives");
  return cJSON_IsArray(list) ? list : nullptr;
}

// Members of a logical drive are plain device ids, unlike the controller's "members", which are
// objects.
bool LdHasMember(const cJSON* pLd, uint64_t ullDevice) {
  const cJSON* list = JsonItem(pLd, "members");
  for (const cJSON* e = cJSON_IsArray(list) ? list->child : nullptr; e; e = e->next)
    if (JsonItemU64(e) == ullDevice) return true;
  return false;
}

struct CALL {
  PACKET k;
  std::string op;
  // Null when no controller matches, which can happen only for commands whose table row does not
  // require one.
  const cJSON* pController;
  // Handlers add what they learn about the call here. Copies of a CALL share this object, so
  // details added through a copy still reach the recorded event.
  cJSON* pTrace;
};

// ---- System commands --------------------------------------------------------

int CtrlList(const CALL& c) {
  // 260 bytes are a 4-byte head and 64 ids of 4 bytes, which is why the loop stops at 64.
  if (c.k.uiDataSize < 260) return kBadRecord;
  uint8_t* p = c.k.pData;
  std::memset(p, 0, 260);
  uint32_t n = 0;
  for (const cJSON* e = Controllers() ? Controllers()->child : nullptr; e && n < 64; e = e->next, ++n)
    PutLe32(p + 4 + 4 * n, static_cast<uint32_t>(JsonU64(e, "id")));
  // The fault setting changes the reported count without changing the ids, so count and filled
  // entries can differ.
  const uint64_t count = JsonU64(HostFaults(), "raid_controller_count", n);
  PutLe16(p, static_cast<uint16_t>(count));
  return kOk;
}

// ---- Controller commands ----------------------------------------------------

int CtrlInfo(const CALL& c) {
  // The highest field written ends at 0x640 + 96 = 1696; the rest of the 2384 bytes reads as zero.
  if (c.k.uiDataSize < 2384) return kBadRecord;
  std::memset(c.k.pData, 0, 2384);
  PutText(c.k.pData + 0x540, 80, JsonText(c.pController, "product", "RAID Controller"));
  PutText(c.k.pData + 0x590, 32, JsonText(c.pController, "serial"));
  PutText(c.k.pData + 0x640, 96, JsonText(c.pController, "package"));
  return kOk;
}

// The record is an 8-byte head, its size and the count, then 24 bytes for each member: 8 + 24 *
// 256 = 6152, so members past 256 are left out.
int PdList(const CALL& c) {
  if (c.k.uiDataSize < 6152) return kBadRecord;
  uint8_t* p = c.k.pData;
  std::memset(p, 0, 6152);
  const cJSON* list = JsonItem(c.pController, "members");
  uint32_t n = 0;
  for (const cJSON* m = cJSON_IsArray(list) ? list->child : nullptr; m && n < 256; m = m->next, ++n) {
    uint8_t* e = p + 8 + 24 * n;
    PutLe16(e, static_cast<uint16_t>(JsonU64(m, "device_id")));
    e[6] = static_cast<uint8_t>(JsonU64(m, "scsi_dev_type"));
  }
  PutLe32(p, 6152);
  PutLe32(p + 4, CountField(c.pController, "pd_list", n));
  return kOk;
}

int PciInfo(const CALL& c) {
  if (c.k.uiDataSize < 112) return kBadRecord;
  std::memset(c.k.pData, 0, 112);
  const cJSON* pci = JsonItem(c.pController, "pci");
  PutLe32(c.k.pData, static_cast<uint32_t>(JsonU64(pci, "bus")));
  c.k.pData[4] = static_cast<uint8_t>(JsonU64(pci, "device"));
  c.k.pData[5] = static_cast<uint8_t>(JsonU64(pci, "function"));
  return kOk;
}

// Lists the logical drives that have an "os_device". Those without one are skipped before n
// advances, so the entries stay contiguous. Room is 4 + 36 * 300 = 10804 bytes.
int Distribution(const CALL& c) {
  if (c.k.uiDataSize < 10804) return kBadRecord;
  uint8_t* p = c.k.pData;
  std::memset(p, 0, 10804);
  uint32_t n = 0;
  for (const cJSON* l = LogicalDrives(c.pController) ? LogicalDrives(c.pController)->child : nullptr; l && n < 300;
       l = l->next) {
    if (!JsonItem(l, "os_device")) continue;
    uint8_t* e = p + 4 + 36 * n++;
    e[0] = static_cast<uint8_t>(JsonU64(l, "target_id"));
    PutText(e + 16, 16, JsonText(l, "os_device"));
  }
  PutLe32(p, CountField(c.pController, "distribution", n));
  return kOk;
}

// Entries of 16 bytes start at offset 8, with the target id as first byte: 8 + 16 * 256 = 4104.
int LdList(const CALL& c) {
  if (c.k.uiDataSize < 4104) return kBadRecord;
  uint8_t* p = c.k.pData;
  std::memset(p, 0, 4104);
  uint32_t n = 0;
  for (const cJSON* l = LogicalDrives(c.pController) ? LogicalDrives(c.pController)->child : nullptr; l && n < 256;
       l = l->next, ++n)
    p[8 + 16 * n] = static_cast<uint8_t>(JsonU64(l, "target_id"));
  PutLe32(p, CountField(c.pController, "ld_list", n));
  return kOk;
}

int DriverVersion(const CALL& c) {
  if (c.k.uiDataSize < 112) return kBadRecord;
  std::memset(c.k.pData, 0, 112);
  const cJSON* driver = JsonItem(c.pController, "driver");
  PutText(c.k.pData + 40, 20, JsonText(driver, "name"));
  PutText(c.k.pData + 60, 32, JsonText(driver, "version"));
  return kOk;
}

// Entries are placed by target id, not by list position: target 3 lands at 832 + 24 * 3 = 904.
// Target 255 ends exactly at 6976, so larger ids are skipped to stay inside the record. If two
// logical drives share a target, the later one overwrites the earlier.
int ArrayInfo(const CALL& c) {
  if (c.k.uiDataSize < 6976) return kBadRecord;
  uint8_t* p = c.k.pData;
  std::memset(p, 0, 6976);
  for (const cJSON* l = LogicalDrives(c.pController) ? LogicalDrives(c.pController)->child : nullptr; l; l = l->next) {
    const uint64_t target = JsonU64(l, "target_id");
    if (target >= 256) continue;
    uint8_t* e = p + 832 + 24 * target;
    const cJSON* members = JsonItem(l, "members");
    e[1] = static_cast<uint8_t>(JsonU64(l, "raid_level"));       // PRL
    e[2] = static_cast<uint8_t>(cJSON_GetArraySize(members));   // drives in the array
  }
  return kOk;
}

// ---- Physical and logical drives ---------------------------------------------

const cJSON* PacketMember(const CALL& c, cJSON* pTrace) {
  // Looks up the member by the device id in the CALL and notes it in the trace. The "device" text
  // is added even when nothing is found, so a failed lookup still shows what was asked for;
  // "drive" needs a member.
  const cJSON* member = FindMember(c.pController, c.k.usDeviceId);
  char device[32];
  std::snprintf(device, sizeof device, "mraid%u:%u", c.k.uiCtrlId & 0xFF, c.k.usDeviceId);
  cJSON_AddStringToObject(pTrace, "device", device);
  if (member) cJSON_AddStringToObject(pTrace, "drive", MemberDriveId(JsonU64(c.pController, "id"), member).c_str());
  return member;
}

// Unknown members and configured failures return before the memset, so the caller's record is left
// untouched in those cases.
int PdInfo(const CALL& c) {
  if (c.k.uiDataSize < 512) return kBadRecord;
  const cJSON* m = PacketMember(c, c.pTrace);
  if (!m) return kNoDevice;
  if (FailsHere(m, c.op)) return kFailed;
  uint8_t* p = c.k.pData;
  std::memset(p, 0, 512);
  PutLe16(p, c.k.usDeviceId);
  p[165] = static_cast<uint8_t>(JsonU64(m, "scsi_dev_type"));
  p[259] = static_cast<uint8_t>(JsonU64(m, "slot"));
  p[368] = JsonFlag(m, "fde", false) ? 0x02 : 0x00;
  p[401] = static_cast<uint8_t>(JsonU64(m, "interface"));
  return kOk;
}

// Answers with one target-id byte for each logical drive that lists the device, from offset 4. n
// advances only on a match, and 4 + 256 bytes fill the 260-byte record.
int LdOfPd(const CALL& c) {
  if (c.k.uiDataSize < 260) return kBadRecord;
  const cJSON* m = PacketMember(c, c.pTrace);
  if (!m) return kNoDevice;
  uint8_t* p = c.k.pData;
  std::memset(p, 0, 260);
  uint32_t n = 0;
  for (const cJSON* l = LogicalDrives(c.pController) ? LogicalDrives(c.pController)->child : nullptr; l && n < 256;
       l = l->next)
    if (LdHasMember(l, c.k.usDeviceId)) p[4 + n++] = static_cast<uint8_t>(JsonU64(l, "target_id"));
  PutLe32(p, CountField(c.pController, "ld_of_pd", n));
  return kOk;
}

// The reverse of LdOfPd: the target id selects the logical drive and its member ids are returned
// as 16-bit values, 4 + 2 * 256 = 516 bytes. The record is cleared before the lookup, so kNoDevice
// and kFailed leave it zeroed.
int PdInLd(const CALL& c) {
  if (c.k.uiDataSize < 516) return kBadRecord;
  uint8_t* p = c.k.pData;
  std::memset(p, 0, 516);
  const cJSON* ld = nullptr;
  for (const cJSON* l = LogicalDrives(c.pController) ? LogicalDrives(c.pController)->child : nullptr; l && !ld;
       l = l->next)
    if (JsonU64(l, "target_id") == c.k.ucTargetId) ld = l;
  cJSON_AddNumberToObject(c.pTrace, "target_id", c.k.ucTargetId);
  if (!ld) return kNoDevice;
  if (FailsHere(ld, c.op)) return kFailed;
  const cJSON* list = JsonItem(ld, "members");
  uint32_t n = 0;
  for (const cJSON* e = cJSON_IsArray(list) ? list->child : nullptr; e && n < 256; e = e->next, ++n)
    PutLe16(p + 4 + 2 * n, static_cast<uint16_t>(JsonItemU64(e)));
  PutLe32(p, CountField(c.pController, "pd_in_ld", n));
  return kOk;
}

// ---- Pass-through -------------------------------------------------------------

// The member's drive entry, when the member has the interface.
bool MemberDrive(const CALL& c, const cJSON* pMember, uint64_t ullInterface, DRIVE_REF* pRef) {
  // On false pRef is not filled. Callers test the drive type as well, so the member's "interface"
  // and the entry's type must agree: 3 with SATA, 2 with SAS, 5 with NVMe.
  if (!pMember || JsonU64(pMember, "interface") != ullInterface) return false;
  const cJSON* drive = JsonItem(pMember, "drive");
  if (!cJSON_IsObject(drive)) return false;
  pRef->pEntry = drive;
  pRef->strId = MemberDriveId(JsonU64(c.pController, "id"), pMember);
  pRef->eType = DriveType(drive);
  return true;
}

// Text for the trace; a value that is neither in nor out reads "none".
const char* DirectionText(int nDirection) {
  return nDirection == SIM_DATA_IN ? "in" : nDirection == SIM_DATA_OUT ? "out" : "none";
}

// SL_STP_PASSTHRU_T: targetId 0, dir 1, timeout 2-3, stpFlags 4-7, the
// host-to-device register FIS 8-27, fisResponseLen 32, dataLen 36, the
// device-to-host FIS 40-59, data from 60.
int StpPassthru(const CALL& c) {
  const uint32_t kHeader = 60;
  if (c.k.uiDataSize < kHeader) return kBadRecord;
  uint8_t* r = c.k.pData;
  // The target comes from the record, not from the packet, so a copy of the call carries it to
  // PacketMember. Here it is one byte, which limits this path to device ids up to 255.
  CALL member = c;
  member.k.usDeviceId = r[0];
  const cJSON* m = PacketMember(member, c.pTrace);
  DRIVE_REF drive;
  if (!MemberDrive(c, m, 3, &drive) || drive.eType != SIM_DRIVE_SATA) return kNoDevice;
  if (FailsHere(m, c.op)) return kFailed;
  const uint8_t dir = r[1];
  const uint32_t flags = GetLe32(r + 4);
  const uint8_t* fis = r + 8;
  const uint32_t responseLen = GetLe32(r + 32);
  const uint32_t dataLen = GetLe32(r + 36);
  // Traced before the checks below, so a record refused as malformed still shows its flags and
  // FIS.
  cJSON_AddNumberToObject(c.pTrace, "timeout_s", GetLe16(r + 2));
  cJSON_AddNumberToObject(c.pTrace, "stp_flags", flags);
  cJSON_AddStringToObject(c.pTrace, "fis", HexText(fis, 20).c_str());
  // Directions 0 none, 1 write, 2 read, with their STP flags 16, 18, 17.
  static const struct {
    uint8_t dir;
    uint32_t flags;
    int nDirection;
  } kDirections[] = {{0, 16, SIM_DATA_NONE}, {1, 18, SIM_DATA_OUT}, {2, 17, SIM_DATA_IN}};
  // Direction and flags must match within one row. Direction 2 with flags 18 leaves -1 and is
  // refused as a bad record.
  int nDirection = -1;
  for (const auto& d : kDirections)
    if (d.dir == dir && d.flags == flags) nDirection = d.nDirection;
  // 0x27 is the type of a host-to-device register FIS, and bit 7 of its second byte marks it as
  // carrying a command.
  if (nDirection < 0 || fis[0] != 0x27 || (fis[1] & 0x80) == 0 || responseLen != 20) return kBadRecord;
  // The sum is 64-bit because a 32-bit one would wrap: 60 + 0xFFFFFFFF becomes 59 and would pass.
  // Without a data phase the length must be 0.
  if (nDirection != SIM_DATA_NONE ? uint64_t(kHeader) + dataLen > c.k.uiDataSize : dataLen != 0) return kBadRecord;

  // Register FIS: command 2, features 3, LBA 4-6, device 7, LBA 31:24-47:40
  // 8-10, features 15:8 11, count 12-13.
  ATA_REQUEST ata = ATA_REQUEST();
  ata.ucCommand = fis[2];
  ata.ucFeatures = fis[3];
  ata.ucLbaLow = fis[4];
  ata.ucLbaMid = fis[5];
  ata.ucLbaHigh = fis[6];
  ata.ucDevice = fis[7];
  ata.ucLbaLowExt = fis[8];
  ata.ucLbaMidExt = fis[9];
  ata.ucLbaHighExt = fis[10];
  ata.ucFeaturesExt = fis[11];
  ata.ucCount = fis[12];
  ata.ucCountExt = fis[13];
  // Derived from the upper register bytes, not from the opcode: a command whose upper bytes are
  // all zero is passed with bExtend false.
  ata.bExtend = (fis[8] | fis[9] | fis[10] | fis[11] | fis[13]) != 0;
  ata.nDirection = nDirection;
  ata.pDataOut = nDirection == SIM_DATA_OUT ? r + kHeader : nullptr;
  ata.nDataLength = dataLen;
  // The seven lower registers, command last. The upper bytes appear in the trace through "fis"
  // alone.
  const uint8_t regs[7] = {ata.ucFeatures, ata.ucCount, ata.ucLbaLow, ata.ucLbaMid, ata.ucLbaHigh, ata.ucDevice,
                           ata.ucCommand};
  cJSON_AddStringToObject(c.pTrace, "taskfile", HexText(regs, sizeof regs).c_str());
  cJSON_AddNumberToObject(c.pTrace, "command", ata.ucCommand);
  cJSON_AddStringToObject(c.pTrace, "direction", DirectionText(nDirection));
  // RaidProcessLibCommand has already put "length" in the trace with the record size. A plain
  // cJSON add would leave two items of that name, so JsonSet is used.
  JsonSet(c.pTrace, "length", cJSON_CreateNumber(dataLen));

  ATA_REPLY ans;
  AtaAnswer(drive, ata, &ans);
  // The reply FIS has its own place at 40-59, so the request FIS at 8-27 survives the call.
  uint8_t* d2h = r + 40;
  std::memset(d2h, 0, 20);
  d2h[0] = 0x34;
  d2h[1] = 0x40;
  d2h[2] = ans.ucStatus;
  d2h[3] = ans.ucError;
  d2h[4] = ans.ucLbaLow;
  d2h[5] = ans.ucLbaMid;
  d2h[6] = ans.ucLbaHigh;
  d2h[7] = ans.ucDevice;
  d2h[8] = ans.ucLbaLowExt;
  d2h[9] = ans.ucLbaMidExt;
  d2h[10] = ans.ucLbaHighExt;
  d2h[12] = ans.ucCount;
  d2h[13] = ans.ucCountExt;
  // On an error status the data area keeps what the caller had there. A short reply fills only its
  // own bytes, and a long one is cut to dataLen.
  if (nDirection == SIM_DATA_IN && (ans.ucStatus & kAtaStatusErr) == 0) {
    const size_t n = ans.data.size() < dataLen ? ans.data.size() : dataLen;
    if (n) std::memcpy(r + kHeader, ans.data.data(), n);
  }
  char result[16];
  std::snprintf(result, sizeof result, "%02x/%02x", ans.ucStatus, ans.ucError);
  cJSON_AddStringToObject(c.pTrace, "ata_result", result);
  // An ATA error is still kOk, since the library delivered the command; the caller learns of it
  // from status and error in the reply FIS.
  return kOk;
}

// SL_SCSI_PASSTHRU_T: targetId 0-1, cmd 2 (1: physical drive), lun 3, dir 4,
// timeout 6-7, cdbLength 8, CDB 9-24, sense 25-56, dataSize 60, data from 64.
int ScsiPassthru(const CALL& c) {
  const uint32_t kHeader = 64;
  if (c.k.uiDataSize < kHeader) return kBadRecord;
  uint8_t* r = c.k.pData;
  CALL member = c;
  member.k.usDeviceId = GetLe16(r);
  const cJSON* m = PacketMember(member, c.pTrace);
  DRIVE_REF drive;
  if (!MemberDrive(c, m, 2, &drive) || drive.eType != SIM_DRIVE_SAS) return kNoDevice;
  if (FailsHere(m, c.op)) return kFailed;
  const uint8_t cdbLength = r[8];
  const uint32_t dataSize = GetLe32(r + 60);
  // The CDB occupies 9-24, so a length above 16 would run into the sense area at 25. This check
  // also comes before the trace lines, because HexText reads cdbLength bytes.
  if (r[2] != 1 || r[4] > 2 || cdbLength == 0 || cdbLength > 16 || uint64_t(kHeader) + dataSize > c.k.uiDataSize)
    return kBadRecord;
  cJSON_AddStringToObject(c.pTrace, "cdb", HexText(r + 9, cdbLength).c_str());
  JsonSet(c.pTrace, "length", cJSON_CreateNumber(dataSize));
  // Tested after the record checks and before the drive model sees the command: a malformed record
  // gives kBadRecord even while the drive is busy.
  if (DriveBusyNow(drive.pEntry)) return kNotReady;
  SCSI_REQUEST req;
  req.pCdb = r + 9;
  req.nCdbLength = cdbLength;
  req.nDirection = r[4] == 2 ? SIM_DATA_IN : r[4] == 1 ? SIM_DATA_OUT : SIM_DATA_NONE;
  req.pDataOut = req.nDirection == SIM_DATA_OUT ? r + kHeader : nullptr;
  req.nDataLength = dataSize;
  // Seconds to milliseconds; the largest value, 65535 s, gives 65535000 and fits in 32 bits.
  req.uiTimeoutMs = GetLe16(r + 6) * 1000u;
  cJSON_AddStringToObject(c.pTrace, "direction", DirectionText(req.nDirection));
  SCSI_REPLY reply;
  ScsiAnswer(drive, req, &reply);
  if (req.nDirection == SIM_DATA_IN) {
    const size_t n = reply.data.size() < dataSize ? reply.data.size() : dataSize;
    if (n) std::memcpy(r + kHeader, reply.data.data(), n);
  }
  // Cleared on each answered command, so sense left in a reused record cannot be taken for this
  // command's. Sense longer than 32 bytes is cut, as the data area follows closely at 64.
  std::memset(r + 25, 0, 32);
  if (!reply.sense.empty()) std::memcpy(r + 25, reply.sense.data(), reply.sense.size() < 32 ? reply.sense.size() : 32);
  return kOk;
}

// SL_NVME_ENCAPSULATION_T: targetId 0-1, dir 2, timeout 4-5, command length
// 8-9, the command from 10 (submission entry first), flags 138, completion
// allocation length 140, completion entry from 142, dataSize 224, data from
// 228.
int NvmePassthru(const CALL& c) {
  const uint32_t kHeader = 228;
  if (c.k.uiDataSize < kHeader) return kBadRecord;
  uint8_t* r = c.k.pData;
  CALL member = c;
  member.k.usDeviceId = GetLe16(r);
  const cJSON* m = PacketMember(member, c.pTrace);
  DRIVE_REF drive;
  if (!MemberDrive(c, m, 5, &drive) || drive.eType != SIM_DRIVE_NVME) return kNoDevice;
  if (FailsHere(m, c.op)) return kFailed;
  const uint8_t dir = r[2];
  const uint32_t dataSize = GetLe32(r + 224);
  // The caller must provide room for a full 64-byte submission entry and a 16-byte completion
  // entry, since both are accessed at full size below.
  if (GetLe16(r + 8) < 64 || GetLe16(r + 140) < 16 || dir > 3 || uint64_t(kHeader) + dataSize > c.k.uiDataSize)
    return kBadRecord;
  const uint8_t* sqe = r + 10;
  cJSON_AddStringToObject(c.pTrace, "sqe", HexText(sqe, 64).c_str());
  cJSON_AddNumberToObject(c.pTrace, "command", sqe[0]);
  JsonSet(c.pTrace, "length", cJSON_CreateNumber(dataSize));
  NVME_REQUEST req;
  req.pSqe = sqe;
  req.ucOpcode = sqe[0];
  req.uiNsid = GetLe32(sqe + 4);
  req.pData = dataSize ? r + kHeader : nullptr;
  req.uiLength = dataSize;
  // Both directions: the opcode's own (bits 1:0, NVMe base specification).
  req.nDirection = dir == 2 ? SIM_DATA_IN : dir == 1 ? SIM_DATA_OUT
                   : (sqe[0] & 0x02) ? SIM_DATA_IN : (sqe[0] & 0x01) ? SIM_DATA_OUT : SIM_DATA_NONE;
  req.ucNamespaceByte = 0;
  // The ull factor makes the product 64-bit; 65535 s in microseconds would overflow 32 bits.
  req.ullTimeoutUs = GetLe16(r + 4) * 1000000ull;
  cJSON_AddStringToObject(c.pTrace, "direction", DirectionText(req.nDirection));
  NVME_REPLY reply;
  // A nonzero return means there is no completion to report, so the record is left without one. An
  // NVMe error status takes the other path: kOk, with the status in the completion entry.
  if (NvmeAdminCommand(drive, req, &reply) != 0) return kFailed;
  uint8_t* cqe = r + 142;
  std::memset(cqe, 0, 16);
  PutLe32(cqe, reply.uiDw0);
  // Dword 3: SC bits 24:17, SCT 27:25, DNR 31.
  PutLe32(cqe + 12, (uint32_t(reply.ucSc) << 17) | (uint32_t(reply.ucSct & 0x7) << 25) |
                        (reply.bDnr ? 0x80000000u : 0u));
  if (req.nDirection == SIM_DATA_IN && !reply.data.empty()) {
    const size_t n = reply.data.size() < dataSize ? reply.data.size() : dataSize;
    std::memcpy(r + kHeader, reply.data.data(), n);
  }
  return kOk;
}

typedef int (*RAID_COMMAND_FN)(const CALL& call);

// The library's commands by type and command; bController: the packet names
// a controller that must exist.
const struct {
  uint8_t ucType, ucCmd;
  bool bController;
  RAID_COMMAND_FN pfn;
} kCommands[] = {
    {0, 0, false, [](const CALL&) { return kOk; }},  // SL_INIT_LIB
    {0, 3, false, CtrlList},                          // SL_GET_CTRL_LIST
    {0, 9, false, [](const CALL&) { return kOk; }},  // SL_EXIT_LIB
    {1, 0, true, CtrlInfo},                           // SL_GET_CTRL_INFO
    {1, 4, true, PdList},                             // SL_GET_PD_LIST
    {1, 11, true, PciInfo},                           // SL_GET_PCI_INFO
    {1, 12, true, Distribution},                      // SL_LD_DISTRIBUTION
    {1, 13, true, LdList},                            // SL_GET_LD_LIST
    {1, 19, true, DriverVersion},                     // SL_GET_DRIVER_VER
    {2, 0, true, PdInfo},                             // SL_GET_PD_INFO
    {2, 16, true, LdOfPd},                            // SL_GET_LD_OF_PD
    {3, 11, true, PdInLd},                            // SL_GET_PD_IN_LD
    {4, 8, true, ArrayInfo},                          // SL_GET_ARRAY_INFO
    {6, 0, true, ScsiPassthru},                       // SL_SCSI_PASSTHRU
    {6, 2, true, StpPassthru},                        // SL_STP_PASSTHRU
    {6, 4, true, NvmePassthru},                       // SL_NVME_ENCAP_PASSTHRU
};

}  // namespace

// Takes the lock itself, so it can be called from outside; the mutex is recursive, so a caller
// already holding it does not deadlock.
bool RaidLibraryInstalled() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  return Controllers() != nullptr && !JsonFlag(HostFaults(), "raid_library_missing", false);
}

// Runs one library packet and returns the library's answer. A null packet is refused without an
// event; any other packet is recorded with its result, even one with an unknown command.
int RaidProcessLibCommand(void* pPacket) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  if (!pPacket) return kBadRecord;
  CALL call;
  call.k = ReadPacket(static_cast<const uint8_t*>(pPacket));
  char op[16];
  std::snprintf(op, sizeof op, "%u/%u", call.k.ucType, call.k.ucCmd);
  call.op = op;
  call.pController = nullptr;
  call.pTrace = cJSON_CreateObject();
  cJSON_AddStringToObject(call.pTrace, "kind", "raid");
  cJSON_AddStringToObject(call.pTrace, "op", op);
  cJSON_AddNumberToObject(call.pTrace, "ctrl", call.k.uiCtrlId);
  cJSON_AddNumberToObject(call.pTrace, "record", call.k.uiDataSize);
  cJSON_AddNumberToObject(call.pTrace, "length", call.k.uiDataSize);

  int result = kUnknownCommand;
  for (const auto& command : kCommands) {
    if (command.ucType != call.k.ucType || command.ucCmd != call.k.ucCmd) continue;
    // Looked up for rows that need no controller too, so a controller's own "raid_fail" can also
    // hit those commands when the packet's id matches it.
    call.pController = FindController(call.k.uiCtrlId);
    // The order sets which answer wins: a host-wide failure comes before a missing controller, and
    // both come before a controller's failure and the null data check.
    if (FailsHere(HostFaults(), call.op)) {
      result = kFailed;
    } else if (command.bController && !call.pController) {
      result = kNoDevice;
    } else if (call.pController && FailsHere(call.pController, call.op)) {
      result = kFailed;
    } else if (call.k.uiDataSize != 0 && !call.k.pData) {
      result = kBadRecord;
    } else {
      result = command.pfn(call);
    }
    break;
  }
  cJSON_AddNumberToObject(call.pTrace, "result", result);
  // Recorded last, so the event holds the result and whatever the handler added. The trace is
  // handed over here and not used again.
  RecordEvent(call.pTrace, DriveCommandCostUs(call.k.uiDataSize), false);
  return result;
}

// Finds a member's drive entry by the id that MemberDriveId gives it, such as "mraid0:8" for a
// drive without its own "id". The result is a modifiable pointer into pRoot's tree and lives as
// long as that tree; null means no match. Members without a "drive" object are passed over even if
// their place fits the id. No lock is taken here.
cJSON* FindRaidMemberDrive(cJSON* pRoot, const std::string& id) {
  cJSON* controllers = cJSON_GetObjectItemCaseSensitive(pRoot, "raid_controllers");
  for (cJSON* c = cJSON_IsArray(controllers) ? controllers->child : nullptr; c; c = c->next) {
    cJSON* members = cJSON_GetObjectItemCaseSensitive(c, "members");
    for (cJSON* m = cJSON_IsArray(members) ? members->child : nullptr; m; m = m->next) {
      cJSON* drive = cJSON_GetObjectItemCaseSensitive(m, "drive");
      if (cJSON_IsObject(drive) && MemberDriveId(JsonU64(c, "id"), m) == id) return drive;
    }
  }
  return nullptr;
}

}  // namespace sim
