// SAS drives: whether a SCSI device is a SAS drive of the maker (or a RAID
// controller's volume, or the maker's USB-attached portable drive), and the
// record of a SAS drive: identity from INQUIRY, capacity, driver facts,
// native maximum address and the health values of its log pages.
#pragma once

#include <string>

#include "base/status.h"
#include "record/drive_info.h"

// Classifies the SCSI device of strDriveId from its INQUIRY data: sets
// eDriveType (SAS or SATA), for SAS drives eModel, and *isSASDrive (1 for a
// SAS drive, else 0). Returns 0, the status of the INQUIRY (nothing else set
// then) or, for the portable drive, of its bridge's info-block read.
QPX_STATUS IsSASDrive(PDRIVE_INFO pDrive, int* isSASDrive);

// The maker's SAS model that a product text names: by a model text within
// it, or by the product code of a part number ("QVFD" and 11 characters on).
// UNSUPPORTED_MODEL when it names none.
DRIVE_MODEL SasModelFromProductText(const std::string& strProduct);
DRIVE_MODEL SasModelFromProductCode(const std::string& strProduct);

// Fills the record of a SAS drive. 6 for a drive that is not SAS; models 0
// and 1 get identity, capacity and driver facts only.
QPX_STATUS GetDriveInfoSAS(PDRIVE_INFO pDrive);

// uiBlockSize and ullTotalCapacity from READ CAPACITY(16) (retried once
// after 1 s when the drive is not ready), else from READ CAPACITY(10).
QPX_STATUS GetCapacity(PDRIVE_INFO pDrive);

// The health values of sSmart from the log pages (a failure of the
// start-stop page alone is only logged).
QPX_STATUS GetSASSMARTData(PDRIVE_INFO pDrive);

// The portable drive's health record into sDask2Smart, and from it the
// percentage used, temperature (Celsius) and power cycles of sSmart.
QPX_STATUS GetDASK2SMARTData(PDRIVE_INFO pDrive);
