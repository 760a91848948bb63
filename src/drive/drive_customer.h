// The OEM customer of a drive variant, which selects customer-specific SMART
// attribute names, list display and firmware-update matching. Decided on
// demand from the drive's model, model number and firmware type; not stored
// in the drive record.
#pragma once

#include <cstdint>

#include "drive/drive_info.h"

typedef enum _DRIVE_CUSTOMER : int32_t {
    UNKNOWN = -1,     // no customer decided
    QUVERA = 0,       // the maker's own variant
    UZR = 1,
    BELLWIN = 2,      // the maker's consumer brand
    VARN = 3,
    UZA = 4,
    JX = 5,
    TREVALSEN = 6,
    ZORVEK = 7,
    JXI = 8,          // a division of JX
    JXE = 9,          // a division of JX
    JXA = 10,         // a division of JX
} DRIVE_CUSTOMER;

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
