// Run-time libraries of the simulated host. The only one installed is the
// RAID controller management library, at its configured host path, on a host
// with "raid_controllers" (and without faults.raid_library_missing): opening
// it loads the shared object built from sim/shlib/ and connects its entry
// point to the simulated controllers of this process.
#pragma once

namespace sim {

// The contracts of PlatformLibraryOpen, PlatformLibrarySymbol and
// PlatformLibraryClose.
void* LibraryOpen(const char* pPath, int* pnError);
void* LibrarySymbol(void* hLibrary, const char* pName);
void LibraryClose(void* hLibrary);

}  // namespace sim
