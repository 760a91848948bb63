// The OEM customer of a drive variant, which selects customer-specific SMART
// attribute names, list display and firmware-update matching.
#pragma once

#include <cstdint>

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
