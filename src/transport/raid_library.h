// The RAID controller management library: loaded at run time from its
// configured absolute path, set up once per process, and driven through its
// one entry point with a command packet per request. The controller,
// physical-drive and logical-drive queries and the drive facts read through
// it live here; the pass-through of ATA, SCSI and NVMe commands is in
// raid_passthrough.h.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "record/drive_info.h"
#include "record/raid_layouts.h"

// Opens the library and finds its entry point; 0 or 19.
QPX_STATUS LoadDll();
// Closes the library and forgets the entry point.
void UnloadDLL();

// Loads and initialises the library and reads the controller list, once per
// process (a second call after success sends nothing); 0, or 19 (the load's
// own status when it failed). Registers ExitStorelib to run at exit.
QPX_STATUS InitStorelib();
// Ends the library session when one is open, and unloads it.
void ExitStorelib();
bool IsStorelibInitialized();

// The controllers of the list read by InitStorelib: their count, bounded by
// the list's 64 entries, and the controller number (low byte of the id) of
// entry nIndex.
int StorelibControllerCount();
uint8_t StorelibControllerNumber(int nIndex);

// Sends one packet: cmdType/cmd for the controller, with the reference (may
// be null) and the data record. Returns the library's answer (0 success), or
// -1 without sending when the library is not loaded.
int ProcessStorelibCommand(uint8_t ucCmdType, uint8_t ucCmd, uint32_t uiCtrlId, const SL_REFERENCE_T* pRef,
                           void* pData, uint32_t uiDataSize);

// Queries; each clears its record first and gives 0 or 19 (a library failure).
QPX_STATUS GetCtrlInfo(uint8_t ucCtrlId, MR_CTRL_INFO* pCtrlInfo);
// Allocates the list (freed by the caller with free()); 8 when it cannot be
// allocated, 19 (list freed) when the library fails. count is bounded by the
// list's entries.
QPX_STATUS GetPhysicalDeviceList(uint8_t ucCtrlId, MR_PD_LIST** ppPDList);
QPX_STATUS GetPhysicalDeviceInfo(uint8_t ucCtrlId, uint8_t ucDeviceId, MR_PD_INFO* pPDInfo);
QPX_STATUS GetPCIInfo(uint8_t ucCtrlId, MR_DRV_PCI_INFORMATION* pPCIInfo);
// The logical drives of a controller, and the physical drives of one of them
// (by target id); counts bounded by their arrays.
QPX_STATUS GetLogicalDeviceList(uint8_t ucCtrlId, MR_LD_LIST* pLDList);
QPX_STATUS GetPhysicalDevicesInLD(uint8_t ucCtrlId, uint8_t ucTargetId, SL_PD_IN_LD_T* pPDInLD);

// The OS devices of a controller's logical drives (count bounded to the
// record's 0-300 entries), and the one of logical drive ucLogicalDeviceID
// copied into strLDOSDev (unchanged when it has none).
QPX_STATUS GetLDDistribution(uint8_t ucCtrlId, SL_DRIVE_DISTRIBUTION_T* pDistribution);
void CopyLDOSDevice(const SL_DRIVE_DISTRIBUTION_T& distribution, unsigned char ucLogicalDeviceID,
                    PDRIVE_INFO pDrive);

// Drive facts through the library, for a record with ucRaidCtrlID and
// ucRaidDeviceId set (each after InitStorelib, whose failure is returned).
// The OS device of logical drive ucLogicalDeviceID into strLDOSDev; 0 or 19.
QPX_STATUS GetLDOSDevice(PDRIVE_INFO pDrive, unsigned char ucLogicalDeviceID);
// The controller's driver name and version into sDriver; 0 or 19.
QPX_STATUS GetDriverVersionStorelib(PDRIVE_INFO pDrive);
// eTCGStatus TCG_STATUS_LOCKED when the drive's full-disk encryption is on;
// 0 or 2.
QPX_STATUS GetTCGDetailsStorelib(PDRIVE_INFO pDrive);
// The controller's texts and the RAID level of the drive's logical drive;
// 0 or 24.
QPX_STATUS GetMegaRaidControllerDetails(PDRIVE_INFO pDrive, MR_CTRL_DETAILS* pRaidCtrlInfo);
