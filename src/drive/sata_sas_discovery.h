// Host discovery of SATA and SAS drives: the host's storage device list
// ("esxcli storage core device list") turned into drive-table rows, and the
// validity checks of one named SATA or SAS device.
//
// Devices are paths under "/vmfs/devices/disks/": directly attached SATA
// drives under names beginning "t10.ATA", SAS drives and SATA drives behind
// SAS adapters under names beginning "naa.".
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Append the SATA rows (t10.ATA and naa. devices that answer IDENTIFY
// DEVICE; another maker's drive only with filter 0; a busy drive with 33)
// and the SAS rows (naa. devices that answer as SAS), up to 64 rows. The
// nDriveIndex of a row is its position in the table, so that every listed
// drive can be opened. Return 0, or 7 when the SATA listing cannot be run.
// While one exists, the SATA and SAS passes keep each device's SAS probe and
// ask a device only once; the discovery sequence holds one for its length.
struct DISCOVERY_PROBE_SCOPE {
  DISCOVERY_PROBE_SCOPE();
  ~DISCOVERY_PROBE_SCOPE();
  DISCOVERY_PROBE_SCOPE(const DISCOVERY_PROBE_SCOPE&) = delete;
  DISCOVERY_PROBE_SCOPE& operator=(const DISCOVERY_PROBE_SCOPE&) = delete;
};

QPX_STATUS GetAllSataDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType);
QPX_STATUS GetAllSASDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType);

// Validity of a named SATA device: a plain device name directly under
// "/vmfs/devices/disks/" ("t10.ATA..." as given, otherwise lower-cased in
// place and "naa..."), an index of 0 to 64, a device that exists and answers
// IDENTIFY DEVICE. Sets eModel. Returns 0, 6 (name or index), 2 (no such
// device), 33 (busy) or 17 (no answer; with bOnlySupported also a drive of
// another maker).
QPX_STATUS CheckIsDriveValidClientDrive(PDRIVE_INFO pDrive, bool bOnlySupported);

// Validity of a named SAS device: the same name and index rules, a device
// that exists and answers as SAS. Returns 0, 6, 2, 33 or 17 (not SAS, or no
// answer).
QPX_STATUS CheckIsDriveValidSASDrive(PDRIVE_INFO pDrive);

// Counts of the "naa." devices of the host's list: those that are not SAS
// and answer IDENTIFY DEVICE (also busy ones; with a type filter other than
// 0 not another maker's), and those that answer as SAS. Return 0, or 7 when
// the listing cannot be run.
QPX_STATUS GetClientDriveCount(int* pnDrivesFound, DRIVE_TYPE eType);
QPX_STATUS GetSASDriveCount(int* pnDrivesFound, DRIVE_TYPE eType);

// No drive holds the host's boot device on this host: *pbIsBootDrive false, 0.
QPX_STATUS IsBootDrive(PDRIVE_INFO pDrive, int nNamespaceId, bool* pbIsBootDrive);
