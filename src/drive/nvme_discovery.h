// Host discovery of NVMe drives: an NVMe drive is one adapter of the host's
// NVMe driver ("vmhba" and a number); the host's PCI device list tells which
// adapters are drives of the maker.
#pragma once

#include <cstddef>

#include "base/status.h"
#include "record/drive_info.h"

// Appends a row (name and nDriveIndex from the adapter) for each adapter of
// the driver's list whose line of the host's PCI device list ("lspci -n")
// carries one of the maker's accepted PCI identities, up to 64 rows; with a
// type filter other than 0 and 3 none. Always returns 0.
QPX_STATUS GetAllNVMEDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType);

// Validity of a named adapter: the name is lower-cased in place, must be
// "vmhba" and a number of 0 to 64 (at most 7 characters; the number becomes
// nDriveIndex) and must be in the driver's adapter list. Returns 0, 6 (name)
// or 2 (not listed, or the list cannot be read).
QPX_STATUS CheckIsDriveValidNVME(PDRIVE_INFO pDrive);

// The number of PCI functions in the host's "lspci -p" list that carry one
// of the maker's counted NVMe identities. Returns 0, 6 (no count) or 5 (the
// list cannot be read).
QPX_STATUS GetActualDriveCountNVME(int* pnDriveCount);

// The number of adapters in the NVMe driver's list; 0 when the list cannot
// be read (no driver loaded, or no NVMe drive).
int GetDriveCountNVME();

// The adapter name ("vmhba<n>") of a device name "/dev/nvme<dddd><bb><ss><f>"
// (the function's PCI address in hexadecimal), from the first line of the
// host's "lspci -n" list that carries that address. Returns 0, 6 (no buffer,
// or a name of another form) or 5 (the list cannot be read, or no line names
// an adapter for the address).
QPX_STATUS GetVMwareHBAName(const char* strDeviceName, char* strHBAName, size_t nBufferSize);

// No drive needs a rescan on this host after format or erase: 0.
QPX_STATUS RefreshDrive(PDRIVE_INFO pDrive);

// Not offered on this host: 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED).
QPX_STATUS PrepareToRemoveDriveNVME(PDRIVE_INFO pDrive);
// Dataset management (attribute 4: deallocate) of the ranges in pBuffer.
QPX_STATUS NVMEDataSetMgmt(PDRIVE_INFO pDrive, unsigned int uiRangeCount, unsigned char* pBuffer,
                           unsigned int uiBufferSize, unsigned int uiAttributes);
