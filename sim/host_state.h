// The simulated host's state: host.json in the host folder, read at first use
// and written back atomically (temporary file and rename, under the host's
// lock file) after each change. The schema is described in sim/README.md.
#pragma once

#include <functional>
#include <string>

#include <cjson/cJSON.h>

namespace sim {

// The state as last read or written; an empty object when the folder has no
// host.json. The tree belongs to the state: do not keep pointers into it
// across UpdateState.
const cJSON* State();

// Applies a change to the state: takes the host lock, reads host.json afresh
// (so that changes of other processes are kept), applies the change, writes
// the file atomically and keeps the result as the current state. False when
// the file cannot be written (the in-memory state is then unchanged).
bool UpdateState(const std::function<void(cJSON* pRoot)>& change);

// Writes a complete state document to <folder>/host.json atomically.
bool WriteStateFile(const std::string& folder, const cJSON* pRoot);

// The host's lock file, taken around every change of the folder's files.
std::string HostLockPath();

// Drops the cached state (ResetHost).
void ResetState();

}  // namespace sim
