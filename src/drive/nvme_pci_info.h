// PCI facts of an NVMe drive from the host's PCI tools: the configuration
// space ("lspci -d") and the PCI address ("lspci -n") of its adapter.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Bytes of a PCI function's configuration space that are read.
#define PCI_CONFIG_SPACE_SIZE 256

// Fills sPCIInfo of an NVMe drive: identifiers, revision, class code,
// subsystem identifiers, the link facts of its PCI Express capability and
// its PCI address. Returns 0 (also when no PCI Express capability is found:
// the link facts stay 0 and an ERROR line is logged), 6 for a drive that is
// not NVMe, or 7 when the configuration space cannot be read.
QPX_STATUS GetDrivePCIInfo(PDRIVE_INFO pDrive);

// Reads the configuration space of the drive's adapter (at most 256 bytes,
// the rest of pConfigSpace stays as given) and its PCI address into
// pPCIInfo. Returns 0, 8 (a PCI tool cannot be run, or ends with a non-zero
// status) or 5 (the host shows no configuration space for the adapter).
QPX_STATUS GetVmwareNVMEPCIInfo(PDRIVE_INFO pDrive, PPCI_INFO pPCIInfo, unsigned char* pConfigSpace);
