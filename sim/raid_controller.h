// The host's RAID controllers (host.json "raid_controllers") as the RAID
// controller management library presents them: one entry point that takes a
// command packet and answers 0 for success. The packet and every record are
// read and written at their byte offsets; SATA members answer ATA commands
// carried as register FISes through the same handlers as SG_IO, SAS members
// SCSI commands, NVMe members encapsulated admin commands. Each packet is
// traced as kind "raid", op "<cmdType>/<cmd>".
#pragma once

#include <string>

#include <cjson/cJSON.h>

namespace sim {

// Serves one packet of the library: byte 0 cmdType, 1 cmd, 4-7 controller
// id, 8-15 the drive reference, 28-31 data size, 32 the data pointer.
int RaidProcessLibCommand(void* pPacket);

// True when the host has the library installed: it has "raid_controllers"
// and faults.raid_library_missing is not set.
bool RaidLibraryInstalled();

// The drive entry of a RAID member whose id (its "id", else
// "mraid<controller>:<device>") is id, in a state tree; null when none.
cJSON* FindRaidMemberDrive(cJSON* pRoot, const std::string& id);

}  // namespace sim
