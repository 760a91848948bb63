// The host side of an NVMe drive's namespaces: the disk device and the
// storage path that carry a namespace (from "esxcli storage nmp path list"),
// and freeing a namespace's path before namespace operations.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Room for a path's runtime name ("vmhba1:C0:T0:L0").
#define NVME_RUNTIME_NAME_LEN 256

// The namespace record with that id among the drive's first ucNumNamespaces
// records (at most 256), or null.
PNVME_NAMESPACE FindNamespaceRecord(PDRIVE_INFO pDrive, unsigned int uiNamespaceID);

// The host device of namespace nNamespaceID: the device named by the host
// path whose name holds "<adapter>-" and the namespace's EUI-64. Writes it
// into strOSDevice (room for 256 bytes) when found; leaves it unchanged
// otherwise. Returns 0, 6 (no namespace of that id) or 5 (the host's path
// list cannot be read).
QPX_STATUS GetNamespaceOSDevice(PDRIVE_INFO pDrive, int nNamespaceID, char* strOSDevice);

// The runtime name of the host path that carries namespace uiNamespaceID of
// adapter strHBAName, into strRuntimeName (room for NVME_RUNTIME_NAME_LEN
// bytes). Returns 0, 2 (no such path) or 5 (the path list cannot be read).
QPX_STATUS GetVMwareRuntimeName(PDRIVE_INFO pDrive, const char* strHBAName, unsigned int uiNamespaceID,
                                char* strRuntimeName);

// Frees the namespace's host path (the host unclaims it). Returns 0 (freed,
// or the namespace has no host path), 165 when the host refuses (the
// namespace is in use), or the lookup's failure.
QPX_STATUS CheckIsVMwareNSBusy(PDRIVE_INFO pDrive, unsigned int namespaceID);

// Gives back to the host the paths that CheckIsVMwareNSBusy freed in this
// run ("esxcli storage core claimrule run", which claims them by the host's
// rules), for a command that ends without using them. 0 with nothing run
// when this run freed none; 5 when the host program fails.
QPX_STATUS ReclaimVMwareNSPaths();
