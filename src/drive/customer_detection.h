// Deciding the OEM customer of a drive variant on demand from the drive's
// model, model number and firmware type; not stored in the drive record.
#pragma once

#include "record/drive_customer.h"
#include "record/drive_info.h"

// Decides the customer of a drive from its model, model number, firmware
// revision and (for some models) its firmware type, which it reads; always
// writes *customer. A drive of model 0 gives UNKNOWN without any command; a
// firmware type that cannot be read leaves the maker's own variant.
void GetDriveCustomer(PDRIVE_INFO pDrive, DRIVE_CUSTOMER* customer);

// True when the customer of the drive depends on its firmware type.
bool IsFirmwareTypeNeededForCustomer(const DRIVE_INFO* pDrive);

// The customer of the drive given its firmware type (as read, any case);
// strFirmwareType is null when the type could not be read.
DRIVE_CUSTOMER GetCustomerFromFirmwareType(const DRIVE_INFO* pDrive, const char* strFirmwareType);
