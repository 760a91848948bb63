// The simulated host's state: host.json in the host folder, read at first use
// and written back atomically (temporary file and rename, under the host's
// lock file) after each change. The schema is described in sim/README.md.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include <cjson/cJSON.h>

namespace sim {

// The state as last read or written. A host.json that cannot be read, is
// not a JSON object or holds a number its field cannot take refuses the host
// (RefuseHost). The tree belongs to the state: do not keep pointers into it
// across UpdateState.
const cJSON* State();

// Applies a change to the state: takes the host lock, reads host.json afresh
// (so that changes of other processes are kept), applies the change, writes
// the file atomically and keeps the result as the current state. False when
// the file cannot be read back or written (the file and the in-memory state
// are then unchanged).
bool UpdateState(const std::function<void(cJSON* pRoot)>& change);

// Writes a complete state document to <folder>/host.json atomically,
// through <folder>/host.json.tmp: the caller holds the folder's lock (or the
// folder is new).
bool WriteStateFile(const std::string& folder, const cJSON* pRoot);

// Reads a regular file whole into *pText; false for a missing or unreadable
// file and, without blocking, for a FIFO, device or folder.
bool ReadRegularFile(const std::string& path, std::string* pText);

// Opens a temporary file for writing, made afresh: what stood at the name
// (a killed run's file, a link) is removed first and never written through.
// For names used under the folder's lock. Null on failure.
FILE* OpenTemporaryFile(const std::string& path);

// The host's lock file, taken around every change of the folder's files.
std::string HostLockPath();

// Drops the cached state (ResetHost).
void ResetState();

}  // namespace sim
