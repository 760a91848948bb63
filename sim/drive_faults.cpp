/*
 * Answers whether a drive should misbehave, from the "faults" objects in the state, and holds lock
 * files for drives marked as locked. The queries read the JSON on each call, so a changed fault
 * applies from the next command. The lock descriptors are the only data kept here, from
 * HoldFaultLocks until ReleaseFaultLocks.
 */
#include "sim/drive_faults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "sim/drive_entry.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"

namespace sim {

namespace {

// A flock lock lasts as long as its open file, so these descriptors must stay open to keep the
// locks.
std::vector<int> gaHeldLockFds;

const cJSON* Faults(const cJSON* pDrive) { return JsonItem(pDrive, "faults"); }

// A fault given as true (every command) or as an array of opcodes.
bool OpcodeFault(const cJSON* pDrive, const char* pKey, int nOpcode) {
  const cJSON* f = JsonItem(Faults(pDrive), pKey);
  if (cJSON_IsBool(f)) return cJSON_IsTrue(f);
  if (!cJSON_IsArray(f)) return false;
  // The fallback 0x1000 lies above any one-byte opcode, so an element that isn't a number matches
  // no command.
  for (const cJSON* op = f->child; op; op = op->next)
    if (static_cast<int>(JsonItemU64(op, 0x1000)) == nOpcode) return true;
  return false;
}

}  // namespace

bool DriveVanished(const cJSON* pDrive) { return JsonFlag(Faults(pDrive), "vanished", false); }

bool DriveBusyNow(const cJSON* pDrive) {
  const cJSON* busy = JsonItem(Faults(pDrive), "busy");
  // The end is exclusive: with "until" 100 the drive is busy at 99 and ready at 100.
  if (cJSON_IsObject(busy)) return static_cast<double>(TimeNow()) < JsonNumber(busy, "until", 0);
  return cJSON_IsTrue(busy);
}

bool TransportFails(const cJSON* pDrive, int nOpcode) { return OpcodeFault(pDrive, "transport_fail", nOpcode); }

bool CommandTimesOut(const cJSON* pDrive, int nOpcode) { return OpcodeFault(pDrive, "timeout", nOpcode); }


const cJSON* CommandFault(const cJSON* pDrive, const char* pOpcodeKey, int nOpcode, int nSub) {
  const cJSON* rows = JsonItem(Faults(pDrive), "fail");
  if (!cJSON_IsArray(rows)) return nullptr;
  for (const cJSON* row = rows->child; row; row = row->next) {
    // The key must be present, so a row for another command set is skipped even when nOpcode is 0.
    if (!JsonItem(row, pOpcodeKey) || static_cast<int>(JsonU64(row, pOpcodeKey)) != nOpcode) continue;
    // A row without "sub" matches every sub-command, so specific rows must stand before a general
    // one for the same opcode.
    if (JsonItem(row, "sub") && static_cast<int>(JsonU64(row, "sub")) != nSub) continue;
    return row;
  }
  return nullptr;
}

bool BadIdentifyChecksum(const cJSON* pDrive) { return JsonFlag(Faults(pDrive), "bad_identify_checksum", false); }

bool NoIdentifyIntegrityWord(const cJSON* pDrive) { return JsonFlag(Faults(pDrive), "no_integrity_word", false); }

bool NvmeMgmtUnavailable() { return JsonFlag(JsonItem(State(), "faults"), "nvme_mgmt_unavailable", false); }

void HoldFaultLocks() {
  for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d; d = d->next) {
    if (!JsonFlag(Faults(d), "lock_held", false)) continue;
    std::string path = DriveLockHostPath(d);
    if (path.empty()) continue;
    int fd = open(MapHostPath(path.c_str()).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    // If another open file holds the lock, even one from an earlier call in this process, the new
    // descriptor is closed and not recorded.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
      gaHeldLockFds.push_back(fd);
    else
      close(fd);
  }
}

void ReleaseFaultLocks() {
  for (int fd : gaHeldLockFds) close(fd);
  gaHeldLockFds.clear();
}

}  // namespace sim
