/*
 * Plays the driver side of a management channel: a caller opens an instance by signature name,
 * invokes numbered callbacks on it and finally destroys it. Open handles live in one set, and the
 * functions that open, use or close them hold the host mutex throughout. The global instance lists
 * the adapters, while an adapter instance takes a request record that is decoded, run by the
 * simulated controller and completed in place in the caller's memory. A handle keeps only the
 * adapter's name, so the drive is looked up again for each request.
 */
#include "sim/nvme_mgmt.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "sim/byte_util.h"
#include "sim/drive_entry.h"
#include "sim/drive_faults.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"
#include "sim/sim_trace.h"

namespace sim {

namespace {

// Callback ids and request codes of the driver's interface.
const uint64_t kCallbackListAdapters = 16;  // global instance
const uint64_t kCallbackIoctl = 17;         // adapter instance
const uint32_t kRequestAdminCommand = 1;
const uint32_t kRequestIoCommand = 2;
const uint32_t kRequestControllerOnline = 9;
const uint32_t kRequestControllerOffline = 10;

// The request record of callback 17 (120 bytes), by byte offset.
const size_t kUioCmd = 0;          // submission entry, 64 bytes
const size_t kUioCompDw0 = 64;     // completion: command-specific word
const size_t kUioCompStatus = 76;  // completion: command id 0-15, phase 16, SC 17-24, SCT 25-27, more 28, DNR 29
const size_t kUioNamespace = 80;   // u8
const size_t kUioDirection = 81;   // u8: 0 host to device, 1 device to host
const size_t kUioStatus = 84;      // u32, set by the driver
const size_t kUioLength = 88;      // u32
const size_t kUioTimeoutUs = 96;   // u64
const size_t kUioAddr = 104;       // u64

// The adapter list of callback 16: a u32 count (first parameter) and 64
// entries of 80 bytes (second parameter): name 0-31, signature 32-63,
// status 64 (u64, bit 0 online), cookie 72 (u64).
const size_t kAdapterEntrySize = 80;
// ListAdapters clears all 64 * 80 = 5120 bytes whatever the count, so the caller's entry buffer
// must have that full size.
const size_t kMaxAdapters = 64;

// Host-to-device data up to this length (a vendor-specific request buffer)
// is recorded in the trace.
const uint32_t kTracedDataOutBytes = 4096;

// Driver status of a command that timed out (an errno value, as the driver
// reports it). An offline controller still takes admin commands through the
// management interface.
const uint32_t kDriverStatusTimeout = 0x6E;

// strAdapter stays empty for the global instance; for the others it is the key that
// FindLiveAdapter resolves on each request.
struct MGMT_INSTANCE {
  bool bGlobal;
  std::string strAdapter;
};

// Owns the instances whose raw pointers are handed out as handles. Membership is tested before a
// handle is dereferenced; guarded by HostMutex.
std::set<MGMT_INSTANCE*> gOpenInstances;

// A drive can vanish while its handle is open: requests then return -1, but the handle still has
// to be destroyed.
bool FindLiveAdapter(const std::string& adapter, DRIVE_REF* pRef) {
  return FindDriveByAdapter(adapter, pRef) && !DriveVanished(pRef->pEntry);
}

// An empty adapter or drive and a negative nRequest leave their members out of the event, as for
// the adapter list, which concerns no single drive.
void TraceMgmt(const std::string& adapter, const std::string& drive, uint64_t ullCallback, int nRequest,
               const char* pResult) {
  cJSON* t = cJSON_CreateObject();
  cJSON_AddStringToObject(t, "kind", "mgmt");
  if (!drive.empty()) cJSON_AddStringToObject(t, "drive", drive.c_str());
  if (!adapter.empty()) cJSON_AddStringToObject(t, "device", adapter.c_str());
  cJSON_AddNumberToObject(t, "callback", static_cast<double>(ullCallback));
  if (nRequest >= 0) cJSON_AddNumberToObject(t, "request", nRequest);
  cJSON_AddStringToObject(t, "result", pResult);
  RecordEvent(t, DriveCommandCostUs(0), false);
}

int ListAdapters(void* pCount, void* pEntries) {
  if (!pCount || !pEntries) return -1;
  uint8_t* entries = static_cast<uint8_t*>(pEntries);
  std::memset(entries, 0, kMaxAdapters * kAdapterEntrySize);
  uint32_t count = 0;
  for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d && count < kMaxAdapters; d = d->next) {
    // Skipped drives leave no gap, because count, which also places the entry, advances only for
    // listed ones.
    if (DriveType(d) != SIM_DRIVE_NVME || DriveVanished(d) || DriveAdapter(d).empty()) continue;
    uint8_t* e = entries + count * kAdapterEntrySize;
    // Copying at most 31 characters into the cleared 32-byte field keeps a terminating zero;
    // longer names are cut.
    std::strncpy(reinterpret_cast<char*>(e), DriveAdapter(d).c_str(), 31);
    std::strncpy(reinterpret_cast<char*>(e + 32), AdapterSignature(d).c_str(), 31);
    PutLe64(e + 64, JsonFlag(d, "online", true) ? 1 : 0);
    PutLe64(e + 72, static_cast<uint64_t>(DriveAdapterNumber(d) < 0 ? 0 : DriveAdapterNumber(d)));
    ++count;
  }
  std::memcpy(pCount, &count, sizeof count);
  TraceMgmt("", "", kCallbackListAdapters, -1, ("adapters " + std::to_string(count)).c_str());
  return 0;
}

// Example: command id 0012h with SCT 1, SC 0Ah and DNR set gives 0012h + 10000h + 140000h +
// 2000000h + 20000000h = 22150012h. The mask on SCT keeps it from spilling into the "more" bit.
void SetCompletion(uint8_t* uio, const NVME_REPLY& reply) {
  PutLe32(uio + kUioCompDw0, reply.uiDw0);
  uint32_t status = GetLe16(uio + kUioCmd + 2);  // command id from the submission entry
  status |= 1u << 16;                            // phase tag
  status |= static_cast<uint32_t>(reply.ucSc) << 17;
  status |= static_cast<uint32_t>(reply.ucSct & 0x07) << 25;
  if (reply.bDnr) status |= 1u << 29;
  PutLe32(uio + kUioCompStatus, status);
}

// Request codes 1 and 2: one admin or I/O command from the record's
// submission entry.
int DriveCommand(const DRIVE_REF& drive, uint8_t* uio, bool bIoQueue) {
  // The request points into the caller's record and data buffer instead of copying them, so both
  // must stay valid until the command returns.
  NVME_REQUEST req;
  req.pSqe = uio + kUioCmd;
  req.ucOpcode = uio[kUioCmd];
  req.uiNsid = GetLe32(uio + kUioCmd + 4);
  req.uiLength = GetLe32(uio + kUioLength);
  req.pData = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(GetLe64(uio + kUioAddr)));
  req.nDirection = uio[kUioDirection] == 1 ? SIM_DATA_IN : SIM_DATA_OUT;
  req.ucNamespaceByte = uio[kUioNamespace];
  req.ullTimeoutUs = GetLe64(uio + kUioTimeoutUs);

  // The event is filled in before the command runs, so it shows the submission entry and outgoing
  // data as they arrived.
  cJSON* t = cJSON_CreateObject();
  cJSON_AddStringToObject(t, "kind", "nvme");
  cJSON_AddStringToObject(t, "drive", drive.strId.c_str());
  cJSON_AddStringToObject(t, "device", DriveAdapter(drive.pEntry).c_str());
  if (bIoQueue) cJSON_AddStringToObject(t, "queue", "io");
  cJSON_AddNumberToObject(t, "op", req.ucOpcode);
  cJSON_AddStringToObject(t, "sqe", HexText(req.pSqe, 64).c_str());
  cJSON_AddStringToObject(t, "direction", req.nDirection == SIM_DATA_IN ? "in" : "out");
  cJSON_AddNumberToObject(t, "length", req.uiLength);
  cJSON_AddNumberToObject(t, "namespace_byte", req.ucNamespaceByte);
  cJSON_AddNumberToObject(t, "timeout_us", static_cast<double>(req.ullTimeoutUs));
  if (req.nDirection == SIM_DATA_OUT && req.pData && req.uiLength && req.uiLength <= kTracedDataOutBytes)
    cJSON_AddStringToObject(t, "data", HexText(req.pData, req.uiLength).c_str());
  uint64_t cost = DriveCommandCostUs(req.uiLength);

  // The call itself fails here: -1 is returned and the record is left untouched, unlike a timeout,
  // which returns 0 and reports through the driver status.
  if (TransportFails(drive.pEntry, req.ucOpcode)) {
    cJSON_AddStringToObject(t, "result", "transport failure");
    RecordEvent(t, cost, false);
    return -1;
  }
  NVME_REPLY reply;
  uint32_t driverStatus = 0;
  // A timed-out command never reaches the controller, so it changes no drive state, and it costs
  // the caller's whole timeout. A busy drive does complete the command, with an NVMe status and
  // driver status 0.
  if (CommandTimesOut(drive.pEntry, req.ucOpcode)) {
    driverStatus = kDriverStatusTimeout;
    cost = req.ullTimeoutUs;
  } else if (DriveBusyNow(drive.pEntry)) {
    reply.ucSc = kNvmeScNamespaceNotReady;
  } else {
    driverStatus = bIoQueue ? NvmeIoCommand(drive, req, &reply) : NvmeAdminCommand(drive, req, &reply);
  }
  char result[32];
  // With a driver status there is no completion: the completion words and data buffer keep their
  // old content. The trace reads "driver 6e" for a timeout, and "1/0a" for SCT 1, SC 0Ah.
  if (driverStatus) {
    std::snprintf(result, sizeof result, "driver %x", driverStatus);
  } else {
    std::snprintf(result, sizeof result, "%x/%02x", reply.ucSct, reply.ucSc);
    SetCompletion(uio, reply);
    // The smaller of reply and buffer length is copied: a 512-byte reply to a 4096-byte request
    // leaves the last 3584 bytes as they were.
    if (req.nDirection == SIM_DATA_IN && req.pData && !reply.data.empty())
      std::memcpy(req.pData, reply.data.data(), reply.data.size() < req.uiLength ? reply.data.size() : req.uiLength);
  }
  PutLe32(uio + kUioStatus, driverStatus);
  cJSON_AddStringToObject(t, "result", result);
  RecordEvent(t, cost, false);
  return 0;
}

// Returns -1 when the request could not be delivered; a request the driver refuses returns 0 with
// the reason in the record's status.
int AdapterRequest(const std::string& adapter, void* pCode, void* pUio) {
  DRIVE_REF drive;
  if (!pCode || !pUio || !FindLiveAdapter(adapter, &drive)) return -1;
  uint32_t code;
  std::memcpy(&code, pCode, sizeof code);
  uint8_t* uio = static_cast<uint8_t*>(pUio);
  // Commands branch off before the transport check below because DriveCommand makes its own, by
  // opcode, and records its own event.
  if (code == kRequestAdminCommand || code == kRequestIoCommand) return DriveCommand(drive, uio, code == kRequestIoCommand);
  if (TransportFails(drive.pEntry, -1)) {
    TraceMgmt(adapter, drive.strId, kCallbackIoctl, static_cast<int>(code), "transport failure");
    return -1;
  }
  uint32_t status = 0;
  if (code == kRequestControllerOnline || code == kRequestControllerOffline) {
    bool online = code == kRequestControllerOnline;
    // The flag is stored in the drive's entry, where ListAdapters reads it for bit 0 of the
    // adapter status.
    if (!UpdateDrive(drive.strId, [&](cJSON* d) { JsonSet(d, "online", cJSON_CreateBool(online)); }))
      status = kNvmeDriverStatusInvalid;
  } else {
    status = kNvmeDriverStatusInvalid;  // requests the simulated driver does not offer
  }
  PutLe32(uio + kUioStatus, status);
  TraceMgmt(adapter, drive.strId, kCallbackIoctl, static_cast<int>(code), status ? "refused" : "done");
  return 0;
}

}  // namespace

// Both the adapter list and the lookup in MgmtInit take the name from here, so a change to the
// default affects both.
std::string AdapterSignature(const cJSON* pDrive) {
  return JsonText(pDrive, "signature", "nvmeMgmt-" + DriveAdapter(pDrive));
}

int MgmtInit(vmk_MgmtApiSignature* pSignature, uint64_t, vmk_MgmtUserHandle* pHandle) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  if (!pSignature || !pHandle || NvmeMgmtUnavailable()) return -1;
  // The name may fill the whole array without a terminator, hence the bounded length.
  std::string name(pSignature->name, strnlen(pSignature->name, sizeof pSignature->name));
  MGMT_INSTANCE inst{name == "nvmeMgmt", ""};
  if (!inst.bGlobal) {
    // The scan does not stop at a match, so if several live drives share a signature the last one
    // in the list is opened.
    for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d; d = d->next)
      if (DriveType(d) == SIM_DRIVE_NVME && !DriveVanished(d) && AdapterSignature(d) == name)
        inst.strAdapter = DriveAdapter(d);
    if (inst.strAdapter.empty()) return -1;
  }
  // The set owns this copy until MgmtDestroy or ResetMgmt deletes it.
  MGMT_INSTANCE* p = new MGMT_INSTANCE(inst);
  gOpenInstances.insert(p);
  *pHandle = p;
  return 0;
}

// The mutex is held for the whole callback, so commands from several threads run one after
// another. Each kind of instance accepts just its own callback id; null or unknown handles give
// -1.
int MgmtInvoke(vmk_MgmtUserHandle hHandle, uint64_t, uint64_t ullCallbackId, void* pParam1, void* pParam2) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  MGMT_INSTANCE* inst = static_cast<MGMT_INSTANCE*>(hHandle);
  if (!gOpenInstances.count(inst)) return -1;
  if (inst->bGlobal) return ullCallbackId == kCallbackListAdapters ? ListAdapters(pParam1, pParam2) : -1;
  return ullCallbackId == kCallbackIoctl ? AdapterRequest(inst->strAdapter, pParam1, pParam2) : -1;
}

bool NvmePassthruCarried() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  return JsonFlag(State(), "nvme_passthru", false);
}

int MgmtDestroy(vmk_MgmtUserHandle hHandle) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  MGMT_INSTANCE* inst = static_cast<MGMT_INSTANCE*>(hHandle);
  // Erasing first makes a second destroy of the same handle return -1 instead of deleting it
  // twice.
  if (!gOpenInstances.erase(inst)) return -1;
  delete inst;
  return 0;
}

// The set is emptied along with the deletes so that later handle lookups cannot match freed
// instances.
void ResetMgmt() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  for (MGMT_INSTANCE* inst : gOpenInstances) delete inst;
  gOpenInstances.clear();
}

}  // namespace sim
