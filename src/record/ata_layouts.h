// Packed byte layouts of the ATA command set (ACS): the entries of the SMART
// READ DATA and SMART READ THRESHOLDS sectors, and the record of one tripped
// attribute. Layouts only; the commands that read them live beside them in
// this folder. Multi-byte fields are little-endian, as the drive sends them.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One attribute entry of the SMART READ DATA sector (12 bytes; the sector
// holds 30 of them at bytes 2-361).
typedef struct _SATA_SMART_ATTRIBUTE {
    uint8_t ucAttributeId;    // 0: attribute id, 0 for an unused entry
    uint16_t usFlag;          // 1: status flags
    uint8_t ucValue;          // 3: normalized value
    uint8_t ucWorst;          // 4: worst normalized value
    uint16_t nDataValue[3];   // 5: 48-bit raw value, low word first
    uint8_t resvd;            // 11: vendor specific
} SATA_SMART_ATTRIBUTE, *PSATA_SMART_ATTRIBUTE;

static_assert(sizeof(SATA_SMART_ATTRIBUTE) == 12, "SMART attribute entry is 12 bytes");
static_assert(offsetof(SATA_SMART_ATTRIBUTE, usFlag) == 1, "flags at byte 1");
static_assert(offsetof(SATA_SMART_ATTRIBUTE, ucValue) == 3, "value at byte 3");
static_assert(offsetof(SATA_SMART_ATTRIBUTE, ucWorst) == 4, "worst at byte 4");
static_assert(offsetof(SATA_SMART_ATTRIBUTE, nDataValue) == 5, "raw value at byte 5");
static_assert(offsetof(SATA_SMART_ATTRIBUTE, resvd) == 11, "reserved byte at 11");

// One threshold entry of the SMART READ THRESHOLDS sector (12 bytes; the
// sector holds 30 of them at bytes 2-361).
typedef struct _SATA_SMART_ATTRIBUTE_THRESHOLD {
    uint8_t ucAttributeId;    // 0: attribute id
    uint8_t ucThreshold;      // 1: threshold of the normalized value
    uint8_t ucReserved[10];   // 2: reserved
} SATA_SMART_ATTRIBUTE_THRESHOLD, *PSATA_SMART_ATTRIBUTE_THRESHOLD;

static_assert(sizeof(SATA_SMART_ATTRIBUTE_THRESHOLD) == 12, "SMART threshold entry is 12 bytes");
static_assert(offsetof(SATA_SMART_ATTRIBUTE_THRESHOLD, ucThreshold) == 1, "threshold at byte 1");

// Offset of the first attribute (and threshold) entry in its 512-byte sector,
// and the number of entries the sector holds.
constexpr size_t SATA_SMART_ENTRY_OFFSET = 2;
constexpr int SATA_SMART_ENTRY_COUNT = 30;

// One attribute found at or below its threshold.
typedef struct _SMART_TRIP {
    uint8_t ucAttributeID;    // attribute id
    uint8_t ucThreshold;      // its threshold
    uint8_t ucValue;          // the value that tripped
    uint8_t ucReserved;
} SMART_TRIP, *PSMART_TRIP;

static_assert(sizeof(SMART_TRIP) == 4, "trip record is 4 bytes");

#pragma pack(pop)

// ---- Sectors and logs read by the ATA command set --------------------------

#pragma pack(push, 1)

// Bytes 362-376 of the SMART READ DATA sector: off-line data collection and
// self-test facts. All multi-byte fields little-endian, so the 16-bit
// extended self-test polling time has its low byte at sector byte 375.
typedef struct _SMARTDATA {
    uint8_t ucOfflineData;                    // 362: off-line data collection status
    uint8_t ucSelfTestStatus;                 // 363: bits 7-4 status, 3-0 remaining (tens of percent)
    uint16_t usTotalTimeForOfflineCollection; // 364: seconds
    uint8_t ucReserved366;                    // 366: vendor specific
    uint8_t ucOfflineCapability;              // 367: bit 4 self-test, 5 conveyance, 6 selective
    uint16_t usSMARTCapability;               // 368
    uint8_t ucErrorLoggingCapability;         // 370: bit 0 error logging supported
    uint8_t ucReserved371;                    // 371: vendor specific
    uint8_t ucShortSelfTestTime;              // 372: short self-test polling time, minutes
    uint8_t ucExtendedSelfTestTime;           // 373: extended polling time, minutes (FFh: see 375)
    uint8_t ucConveyanceSelfTestTime;         // 374: conveyance polling time, minutes
    uint16_t usExtendedSelfTestTime;          // 375: extended polling time, minutes (16-bit)
} SMARTDATA, *PSMARTDATA;

static_assert(sizeof(SMARTDATA) == 15, "SMART data facts are bytes 362-376");
static_assert(offsetof(SMARTDATA, ucOfflineCapability) == 367 - 362, "off-line capability at 367");
static_assert(offsetof(SMARTDATA, ucShortSelfTestTime) == 372 - 362, "short polling time at 372");
static_assert(offsetof(SMARTDATA, usExtendedSelfTestTime) == 375 - 362, "extended polling word at 375");

// Off-line capability bits (ucOfflineCapability).
constexpr uint8_t ATA_SMART_SELF_TEST_SUPPORTED = 0x10;
constexpr uint8_t ATA_SMART_CONVEYANCE_SUPPORTED = 0x20;
constexpr uint8_t ATA_SMART_SELECTIVE_SUPPORTED = 0x40;

// The SMART READ DATA sector (512 bytes; byte 511 makes the sum zero).
typedef struct _ATA_SMART_DATA {
    uint16_t usRevision;                                         // 0
    SATA_SMART_ATTRIBUTE aAttributes[SATA_SMART_ENTRY_COUNT];    // 2
    SMARTDATA sSmartData;                                        // 362
    uint8_t ucReserved377[9];                                    // 377-385
    uint8_t ucVendorSpecific[125];                               // 386-510
    uint8_t ucChecksum;                                          // 511
} ATA_SMART_DATA, *PATA_SMART_DATA;

static_assert(sizeof(ATA_SMART_DATA) == 512, "SMART data sector is 512 bytes");
static_assert(offsetof(ATA_SMART_DATA, aAttributes) == SATA_SMART_ENTRY_OFFSET, "attributes at 2");
static_assert(offsetof(ATA_SMART_DATA, sSmartData) == 362, "self-test facts at 362");
static_assert(offsetof(ATA_SMART_DATA, ucChecksum) == 511, "checksum at 511");

// The SMART READ THRESHOLDS sector (512 bytes; byte 511 makes the sum zero).
typedef struct _ATA_SMART_THRESHOLDS {
    uint16_t usRevision;                                                  // 0
    SATA_SMART_ATTRIBUTE_THRESHOLD aThresholds[SATA_SMART_ENTRY_COUNT];   // 2
    uint8_t ucReserved362[149];                                           // 362-510
    uint8_t ucChecksum;                                                   // 511
} ATA_SMART_THRESHOLDS, *PATA_SMART_THRESHOLDS;

static_assert(sizeof(ATA_SMART_THRESHOLDS) == 512, "SMART threshold sector is 512 bytes");
static_assert(offsetof(ATA_SMART_THRESHOLDS, aThresholds) == SATA_SMART_ENTRY_OFFSET, "thresholds at 2");
static_assert(offsetof(ATA_SMART_THRESHOLDS, ucChecksum) == 511, "checksum at 511");

// The drive-check record the tool keeps in host vendor log 99h (512 bytes).
typedef struct _DRIVE_CHECK_RECORD {
    int64_t llCheckTime;                      // 0: seconds since 1970; 0 = no record
    uint8_t ucResult;                         // 8: 1 = passed
    uint8_t ucReserved[503];                  // 9-511
} DRIVE_CHECK_RECORD, *PDRIVE_CHECK_RECORD;

static_assert(sizeof(DRIVE_CHECK_RECORD) == 512, "drive-check record is one page");
static_assert(offsetof(DRIVE_CHECK_RECORD, ucResult) == 8, "result at byte 8");

#pragma pack(pop)
