// The simulated ESXi host, as the platform seam's sim backend sees it.
// The host folder is named by QPX_SIM_HOST; without it a demonstration host
// is made in a per-user state folder.
#pragma once

#include <string>

namespace sim {

// The host folder in use (created from the demonstration template when
// QPX_SIM_HOST is not set).
const std::string& HostFolder();

// Maps a host path onto the host folder's root/ tree; relative paths are
// returned unchanged.
std::string MapHostPath(const char* pHostPath);

}  // namespace sim
