// Faults injected through a drive entry's "faults" object (sim/README.md):
// vanished device, busy drive, transport failure, a given command failing
// with a given status, a held lock file, a bad identify checksum.
#pragma once

#include <string>

#include <cjson/cJSON.h>

namespace sim {

bool DriveVanished(const cJSON* pDrive);
// faults.busy: true, or {"until": <simulated time, s>}.
bool DriveBusyNow(const cJSON* pDrive);
// faults.transport_fail: true (every command), or an array of opcodes.
bool TransportFails(const cJSON* pDrive, int nOpcode);
// faults.timeout: true, or an array of opcodes: the command never completes
// and the host reports a time-out after the command's time-out.
bool CommandTimesOut(const cJSON* pDrive, int nOpcode);
// The first row of faults.fail whose pOpcodeKey ("ata_opcode", "scsi_opcode",
// "nvme_opcode") equals nOpcode and whose optional "sub" equals nSub (ATA
// features register, SCSI CDB byte 2, NVMe CDW10 bits 0-7); null when none.
const cJSON* CommandFault(const cJSON* pDrive, const char* pOpcodeKey, int nOpcode, int nSub);
bool BadIdentifyChecksum(const cJSON* pDrive);
// faults.no_integrity_word: IDENTIFY DEVICE word 255 is zero (no signature,
// no checksum), as on a drive that does not implement the integrity word.
bool NoIdentifyIntegrityWord(const cJSON* pDrive);
// Host-wide: faults.nvme_mgmt_unavailable of the state (the NVMe driver's
// management interface cannot be opened).
bool NvmeMgmtUnavailable();

// Takes the lock files of the drives whose faults.lock_held is true and keeps
// them for the process's lifetime (called when the state is read).
void HoldFaultLocks();
void ReleaseFaultLocks();

}  // namespace sim
