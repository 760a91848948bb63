// SATA drive information: the record of one SATA drive — identity from its
// IDENTIFY DEVICE data, security state, driver facts, SMART attributes and
// thresholds, the drive status the listing shows and the native maximum
// address. Enumeration fills every SATA row with it; public operations call
// it again to refresh a record before and after they change a drive.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Fills the record of a SATA drive that discovery or the type determination
// has named (strDriveId, and from discovery eModel and nDriveIndex). Returns
// 0 or a status; on a failure the record keeps what was filled before the
// failing step. 6 for a drive that is not SATA, 17 for a USB-attached drive
// of another maker, 33 (with DRIVE_STATUS_IS_BUSY) for a busy drive.
QPX_STATUS GetDriveInfoClient(PDRIVE_INFO pDrive);

// Reads the SMART threshold sector and copies its 30 entries into
// aSmartThresholds; a failure is logged and returned with the entries left
// as they were.
QPX_STATUS GetSMARTThresholds(PDRIVE_INFO pDrive);
