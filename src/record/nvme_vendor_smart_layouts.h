// Packed byte layouts of the maker's NVMe vendor extended SMART logs (Get Log
// Page C4h, CAh and D0h) and of the Varesk vendor SMART record. Drive
// formats: little-endian, offsets from the start of the log page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/nvme_layouts.h"

#pragma pack(push, 1)

// ---- C4h: one attribute of the Vormel log, 16 bytes -------------------------
typedef struct _NVME_VU_EXT_SMART_VORMEL {
    // The members fill the 16 bytes with no gaps. This type is the repeating unit of the Vormel
    // record below, so any change in its size shifts every attribute after the first. A reserved
    // byte that gains a meaning must keep its width.
    uint8_t AttributeNumber;         // 0
    uint8_t ucReserved1;             // 1
    uint16_t SmartStatus;            // 2
    uint8_t NominalValue;            // 4
    uint8_t LifetimeWorstValue;      // 5
    uint16_t usReserved6;            // 6
    // The raw value is 48 bits wide and split over two members, low part first. After widening to
    // 64 bits, it is Raw0_3 + (RawHigh[0] << 32) + (RawHigh[1] << 40): Raw0_3 = 5 with RawHigh =
    // {1, 0} gives 4294967301, while Raw0_3 alone gives 5. An 8-byte load from here would also
    // pull in usReserved14 as its top two bytes.
    uint32_t Raw0_3;                 // 8: raw value bytes 0-3
    uint8_t RawHigh[2];              // 12: raw value bytes 4-5
    uint16_t usReserved14;           // 14
} NVME_VU_EXT_SMART_VORMEL, *PNVME_VU_EXT_SMART_VORMEL;

static_assert(sizeof(NVME_VU_EXT_SMART_VORMEL) == 16, "Vormel attribute is 16 bytes");
// The size check would still pass if two members traded places, so the start of the raw value is
// pinned separately.
static_assert(offsetof(NVME_VU_EXT_SMART_VORMEL, Raw0_3) == 8, "raw bytes 0-3 at 8");

// The Vormel log: 514-byte record of which the read fills the first 512.
typedef struct _NVME_VU_EXT_SMART_VORMEL_DATA {
    // These two bytes place attribute n (counting from 0) at 2 + 16 * n. Without one-byte packing,
    // the 4-byte alignment of Raw0_3 would push the first attribute to 4. As packed, each Raw0_3
    // lands at 10 + 16 * n, which is not a multiple of 4, so read it through the struct or with
    // memcpy, not through a plain uint32_t pointer.
    uint16_t ucReserved;                                   // 0
    NVME_VU_EXT_SMART_VORMEL SOFT_READ_ERROR_RATE;         // 2
    NVME_VU_EXT_SMART_VORMEL REALLOCATED_SECTOR_COUNT;     // 18
    NVME_VU_EXT_SMART_VORMEL POWER_ON_HOURS;               // 34
    NVME_VU_EXT_SMART_VORMEL POWER_FAIL_EVENT_COUNT;       // 50
    NVME_VU_EXT_SMART_VORMEL DEVICE_POWER_CYCLE_COUNT;     // 66
    NVME_VU_EXT_SMART_VORMEL FLASH_GB_ERASED;              // 82
    NVME_VU_EXT_SMART_VORMEL LIFETIME_DEV_SLEEP_EXIT_COUNT;// 98
    NVME_VU_EXT_SMART_VORMEL LIFETIME_ENTERING_PS4_COUNT;  // 114
    NVME_VU_EXT_SMART_VORMEL LIFETIME_ENTERING_PS3_COUNT;  // 130
    NVME_VU_EXT_SMART_VORMEL GROWN_BAD_BLOCK_COUNT;        // 146
    NVME_VU_EXT_SMART_VORMEL PROGRAM_FAILURE_COUNT;        // 162
    NVME_VU_EXT_SMART_VORMEL ERASE_FAIL_COUNT;             // 178
    NVME_VU_EXT_SMART_VORMEL AVERAGE_PROG_OR_ERASE_COUNT;  // 194
    NVME_VU_EXT_SMART_VORMEL UNEXPECTED_POWER_LOSS_COUNT;  // 210
    NVME_VU_EXT_SMART_VORMEL WEAR_RANGE_DELTA;             // 226
    NVME_VU_EXT_SMART_VORMEL PCIE_INTF_DOWNSHIFT_COUNT;    // 242
    NVME_VU_EXT_SMART_VORMEL E2E_CRC_ERROR_COUNT;          // 258
    NVME_VU_EXT_SMART_VORMEL UNCORRECTABLE_ECC_COUNT;      // 274
    NVME_VU_EXT_SMART_VORMEL PRIMARY_TEMPERATURE;          // 290
    NVME_VU_EXT_SMART_VORMEL RAIS_ECC_CORRECT_ERR_COUNT;   // 306
    NVME_VU_EXT_SMART_VORMEL UNCORRECT_READ_ERR_COUNT;     // 322
    NVME_VU_EXT_SMART_VORMEL SATA_CRC_ERROR_COUNT;         // 338
    NVME_VU_EXT_SMART_VORMEL DRIVE_LIFE_PROTECTION_STATUS; // 354
    NVME_VU_EXT_SMART_VORMEL REMAINING_SSD_LIFE;           // 370
    NVME_VU_EXT_SMART_VORMEL AVAILABLE_RESERVED_SPACE;     // 386
    // Attribute 25: 2 + 16 * 25 = 402, which puts its six raw bytes at 410-415. The host write
    // attribute that follows has its raw bytes 16 further on, at 426-431.
    NVME_VU_EXT_SMART_VORMEL LIFETIME_WRITES_TO_FLASH;     // 402
    NVME_VU_EXT_SMART_VORMEL LIFETIME_WRITE_FROM_HOST;     // 418
    NVME_VU_EXT_SMART_VORMEL LIFETIME_READS_TO_HOST;       // 434
    NVME_VU_EXT_SMART_VORMEL FREE_SPACE;                   // 450
    // The two trim attributes are complete 16-byte entries, each with its own status and raw
    // value. Their raw bytes are not adjacent (474-479 and 490-495), so no single load covers
    // both.
    NVME_VU_EXT_SMART_VORMEL TRIM_COUNT_LSB;               // 466
    NVME_VU_EXT_SMART_VORMEL TRIM_COUNT_MSB;               // 482
    // Attribute 31 spans 498-513 and so runs two bytes past a 512-byte read. The bytes cut off are
    // its usReserved14; the raw value at 506-511 still arrives whole. An attribute appended after
    // this one would lie wholly outside the read.
    NVME_VU_EXT_SMART_VORMEL OVER_PROVISIONING;            // 498
} NVME_VU_EXT_SMART_VORMEL_DATA, *PNVME_VU_EXT_SMART_VORMEL_DATA;

// 2 + 32 * 16 = 514. Because this exceeds the 512 bytes read, sizeof of this type must not be used
// as the length of a copy out of a 512-byte buffer: it would run two bytes past the end.
static_assert(sizeof(NVME_VU_EXT_SMART_VORMEL_DATA) == 514, "Vormel record is 514 bytes");
// All attributes share one type, so swapping two of them leaves the size unchanged. The offset
// checks catch a move of the three attributes they name; a swap between two others still compiles
// and makes readers take the wrong counter.
static_assert(offsetof(NVME_VU_EXT_SMART_VORMEL_DATA, LIFETIME_WRITES_TO_FLASH) == 402, "flash writes at 402");
static_assert(offsetof(NVME_VU_EXT_SMART_VORMEL_DATA, LIFETIME_WRITE_FROM_HOST) == 418, "host writes at 418");
static_assert(offsetof(NVME_VU_EXT_SMART_VORMEL_DATA, OVER_PROVISIONING) == 498, "last attribute at 498");

// ---- CAh: the Tosk log, 512 bytes --------------------------------------------
// Eight attributes of 12 bytes: a 3-byte leading field, a 2-byte normalized
// value and a 7-byte raw value.
typedef struct _NVME_VU_EXT_SMART_TOSK {
    // Group g (counting from 0) starts at 12 * g, with its normalized value at +3 and its raw
    // value at +5. The 3- and 7-byte fields match no standard integer width, so everything is a
    // byte array and values have to be assembled low byte first: a normalized value of {0x64,
    // 0x00} is 100.
    uint8_t ucNANDWrites1GiB[3];     // 0
    uint8_t ucNANDWriteNorm[2];      // 3
    // Seven bytes make a 56-bit number. An 8-byte load starting here would reach offset 12 and
    // take the first byte of the next group as its top byte, so combine exactly seven bytes or
    // mask the result.
    uint8_t ucNANDWriteRaw[7];       // 5
    uint8_t ucNANDReads1GiB[3];      // 12
    uint8_t ucNANDReadNorm[2];       // 15
    uint8_t ucNANDReadRaw[7];        // 17
    uint8_t ucThermThrottle[3];      // 24
    uint8_t ucThermThrotNorm[2];     // 27
    uint8_t ucThermThrotRaw[7];      // 29
    uint8_t ucTemperature[3];        // 36
    uint8_t ucTemperatureNorm[2];    // 39
    uint8_t ucTemperatureRaw[7];     // 41
    uint8_t ucPower[3];              // 48
    uint8_t ucPowerNorm[2];          // 51
    uint8_t ucPowerRaw[7];           // 53
    uint8_t ucPowerLossProt[3];      // 60
    uint8_t ucPowerLossNorm[2];      // 63
    uint8_t ucPowerLossRaw[7];       // 65
    uint8_t ucWearLevelCount[3];     // 72
    uint8_t ucWearLevelNorm[2];      // 75
    uint8_t ucWearLevelRaw[7];       // 77
    uint8_t ucWearHostWrites[3];     // 84
    uint8_t ucHostWritesNorm[2];     // 87
    uint8_t ucHostWritesRaw[7];      // 89
    // Eight groups of 12 end at 96, and 96 + 416 = 512. Defining a ninth group here means cutting
    // this array to 404 so that the total holds.
    uint8_t ucResvered[416];         // 96-511
} NVME_VU_EXT_SMART_TOSK, *PNVME_VU_EXT_SMART_TOSK;

static_assert(sizeof(NVME_VU_EXT_SMART_TOSK) == 512, "Tosk log is 512 bytes");
static_assert(offsetof(NVME_VU_EXT_SMART_TOSK, ucNANDReadRaw) == 17, "NAND read raw at 17");
static_assert(offsetof(NVME_VU_EXT_SMART_TOSK, ucThermThrotRaw) == 29, "throttle raw at 29");
static_assert(offsetof(NVME_VU_EXT_SMART_TOSK, ucTemperatureRaw) == 41, "temperature raw at 41");
static_assert(offsetof(NVME_VU_EXT_SMART_TOSK, ucPowerRaw) == 53, "power raw at 53");
// This check pins a normalized value, 12 * 5 + 3 = 63, where the other offset checks for this log
// pin raw values. The matching raw value follows at 65.
static_assert(offsetof(NVME_VU_EXT_SMART_TOSK, ucPowerLossNorm) == 63, "power loss norm at 63");
static_assert(offsetof(NVME_VU_EXT_SMART_TOSK, ucWearLevelRaw) == 77, "wear level raw at 77");
static_assert(offsetof(NVME_VU_EXT_SMART_TOSK, ucHostWritesRaw) == 89, "host writes raw at 89");

// ---- D0h: the Mirovelle log, 5376-byte record (the read fills 512) ----------
typedef struct _MIROVELLE_EXTENDED_SMART_LOG {
    // Four different layouts in this header belong to page D0h, so the page number does not say
    // which one a buffer holds. The drive's family has to be settled before the buffer is viewed
    // as any of them: the 32-bit word at offset 12 is the grown bad block count here but an SRAM
    // error count in the Galdo log.
    uint8_t ucCriticalWarning;                           // 0
    uint8_t ucWriteProtectProgress;                      // 1
    uint8_t ucWriteSpeedLimited;                         // 2
    uint8_t ucRsvd[5];                                   // 3
    uint32_t uiTimeToCompleteRebuild;                    // 8
    uint32_t uiGrownBadBlockCount;                       // 12
    uint32_t uiPerBlockMaxEraseCount;                    // 16
    uint32_t uiPowerOnMinutes;                           // 20
    uint32_t uiTotalDRAMSBECount;                        // 24
    uint32_t uiTotalDRAMDBECount;                        // 28
    uint32_t uiTotalSRAMSBECount;                        // 32
    uint32_t uiTotalSRAMDBECount;                        // 36
    uint32_t uiSRAMSBEBufferInvalidated;                 // 40
    uint32_t uiSRAMDBEBufferInvalidated;                 // 44
    uint32_t uiWriteProtectReason;                       // 48
    uint8_t ucRsvd1[12];                                 // 52
    uint64_t ullDeviceCapacity;                          // 64
    uint64_t ullUserCapacity;                            // 72
    uint64_t ullTotalEraseCount;                         // 80
    uint64_t ullLifetimeUseRate;                         // 88
    uint64_t ullEraseFailCount;                          // 96
    uint64_t ullOutstandingCommands;                     // 104
    uint64_t ullReportedUCErrors;                        // 112
    uint64_t ullOfflineSurfaceScan;                      // 120
    // Despite the ull prefix, the five members from here to ullECCCorrections are 16 bytes each
    // and fill 128-207. Narrowing one to 64 bits drops its upper half.
    NVME_SMART_ATTRIBUTE_128BIT ullRawReadErrorRate;     // 128
    NVME_SMART_ATTRIBUTE_128BIT ullProgramFailCounts;    // 144
    NVME_SMART_ATTRIBUTE_128BIT ullTotalBytesRead;       // 160
    NVME_SMART_ATTRIBUTE_128BIT ullTotalBytesWritten;    // 176
    NVME_SMART_ATTRIBUTE_128BIT ullECCCorrections;       // 192
    uint32_t uiTUSize;                                   // 208
    uint32_t uiTotalBlockStripeCount;                    // 212
    uint32_t uiFreeBlockStripeCount;                     // 216
    // Offset 220 is not a multiple of 8. With natural 8-byte alignment this member would move to
    // 224 and drag the erase counts after it along, so the layout depends on the pack(1) above.
    uint64_t ullBlockStripeSize;                         // 220
    uint64_t ullBlockStripeSizeSLC;                      // 228
    uint32_t uiTotalBlockStripeCountSLC;                 // 236
    uint32_t uiFreeBlockStripeCountSLC;                  // 240
    uint32_t uiUserBlockMinEraseCount;                   // 244
    uint32_t uiUserBlockAvgEraseCount;                   // 248
    uint32_t uiUserBlockMaxEraseCount;                   // 252
    // A 512-byte read reaches only the first 256 bytes of this array (offsets 256-511); the other
    // 4864 hold nothing from the drive. The members before it all end by 256 and are fully
    // covered.
    uint8_t ucLogicalSaturationDescriptors[5120];        // 256
} MIROVELLE_EXTENDED_SMART_LOG, *PMIROVELLE_EXTENDED_SMART_LOG;

// As with the Vormel record, this size is larger than the data read, here by 4864 bytes, so it is
// no measure of how many bytes are valid.
static_assert(sizeof(MIROVELLE_EXTENDED_SMART_LOG) == 5376, "Mirovelle record is 5376 bytes");
static_assert(offsetof(MIROVELLE_EXTENDED_SMART_LOG, uiGrownBadBlockCount) == 12, "grown bad blocks at 12");
static_assert(offsetof(MIROVELLE_EXTENDED_SMART_LOG, ullEraseFailCount) == 96, "erase fails at 96");
static_assert(offsetof(MIROVELLE_EXTENDED_SMART_LOG, ullProgramFailCounts) == 144, "program fails at 144");
static_assert(offsetof(MIROVELLE_EXTENDED_SMART_LOG, ullTotalBytesWritten) == 176, "bytes written at 176");
static_assert(offsetof(MIROVELLE_EXTENDED_SMART_LOG, ullBlockStripeSize) == 220, "stripe size at 220");
static_assert(offsetof(MIROVELLE_EXTENDED_SMART_LOG, uiUserBlockMinEraseCount) == 244, "min erase at 244");
static_assert(offsetof(MIROVELLE_EXTENDED_SMART_LOG, uiUserBlockMaxEraseCount) == 252, "max erase at 252");

// ---- D0h: the Galdo log, 144 bytes ------------------------------------------
typedef struct _GALDO_EXTENDED_SMART_LOG {
    // This layout shares page D0h with the Mirovelle log but not its offsets: a count and a
    // version come first, and the grown bad block count sits at 4 instead of 12.
    uint16_t usNumberofEntries;                  // 0
    uint16_t usVersion;                          // 2
    uint32_t uiGrownBadBlockCount;               // 4
    uint32_t uiTotalSRAMSBECount;                // 8
    uint32_t uiTotalSRAMDBECount;                // 12
    uint32_t uiWriteProtectReason;               // 16
    uint32_t uiTotalEraseCount;                  // 20
    // Erase and program failures are 32-bit here, against 64 and 128 bits in the other D0h
    // layouts, so code common to them should widen each value after reading it through its own
    // type.
    uint32_t uiEraseFailCount;                   // 24
    uint32_t uiProgramFailCounts;                // 28
    uint64_t ullTotalBytesRead;                  // 32
    uint64_t ullTotalBytesWritten;               // 40
    uint64_t ullTotalBytesWrittenCacheEnabled;   // 48
    uint64_t ullTotalBytesWrittenCacheDisabled;  // 56
    uint32_t uiAsyncPowerCycleNoWrites;          // 64
    uint32_t uiAsyncPowerCycleNANDCorrupted;     // 68
    uint32_t uiTotalPlnPwCycle;                  // 72
    uint32_t uiPlnAssertCnt;                     // 76
    uint32_t uiPlnDeassertCnt;                   // 80
    uint32_t uiPlaAssertCnt;                     // 84
    uint32_t uiPlaDeassertCnt;                   // 88
    uint32_t uiECCCorrections;                   // 92
    uint32_t uiUECCCs;                           // 96
    uint32_t uiSuperBlockMinEraseCount;          // 100
    uint32_t uiSuperBlockAvgEraseCount;          // 104
    uint32_t uiSuperBlockMaxEraseCount;          // 108
    uint16_t usMinASICTempRecorded;              // 112
    uint16_t usMaxASICTempRecorded;              // 114
    uint16_t usMinNANDTempRecorded;              // 116
    uint16_t usMaxNANDTempRecorded;              // 118
    uint32_t uiSLCSuperBlockMinEraseCount;       // 120
    uint32_t uiSLCSuperBlockAvgEraseCount;       // 124
    uint32_t uiSLCSuperBlockMaxEraseCount;       // 128
    // The two 16-bit members together fill 132-135, which lets the 64-bit count after them start
    // at 136, a multiple of 8.
    uint16_t usSLCLifetimeUsed;                  // 132
    uint16_t usTLCLifetimeUsed;                  // 134
    uint64_t ullUnmappedLBACount;                // 136
} GALDO_EXTENDED_SMART_LOG, *PGALDO_EXTENDED_SMART_LOG;

static_assert(sizeof(GALDO_EXTENDED_SMART_LOG) == 144, "Galdo log is 144 bytes");
static_assert(offsetof(GALDO_EXTENDED_SMART_LOG, uiEraseFailCount) == 24, "erase fails at 24");
static_assert(offsetof(GALDO_EXTENDED_SMART_LOG, ullTotalBytesRead) == 32, "bytes read at 32");
static_assert(offsetof(GALDO_EXTENDED_SMART_LOG, uiSuperBlockMinEraseCount) == 100, "min erase at 100");
static_assert(offsetof(GALDO_EXTENDED_SMART_LOG, usSLCLifetimeUsed) == 132, "SLC life at 132");
static_assert(offsetof(GALDO_EXTENDED_SMART_LOG, ullUnmappedLBACount) == 136, "unmapped LBAs at 136");

// ---- D0h: the Pellwick2 log, 256 bytes --------------------------------------
typedef struct _PELLWICK2OMRA_EXTENDED_SMART {
    // The named members sit at the same offsets, with the same widths, as their namesakes in the
    // Mirovelle log; the reserved arrays blank out the rest. Resizing one of those arrays shifts
    // every counter behind it.
    uint8_t ucReserved1[12];                             // 0
    uint32_t uiGrownBadBlockCount;                       // 12
    uint8_t ucReserved2[80];                             // 16
    uint64_t ullEraseFailCount;                          // 96
    uint8_t ucReserved3[40];                             // 104
    NVME_SMART_ATTRIBUTE_128BIT ullProgramFailCounts;    // 144
    uint8_t ucReserved4[16];                             // 160
    NVME_SMART_ATTRIBUTE_128BIT ullTotalBytesWritten;    // 176
    // 192 + 52 = 244, which brings the three erase counts to the end of the 256 bytes.
    uint8_t ucReserved5[52];                             // 192
    uint32_t uiUserBlockMinEraseCount;                   // 244
    uint32_t uiUserBlockAvgEraseCount;                   // 248
    uint32_t uiUserBlockMaxEraseCount;                   // 252
} PELLWICK2OMRA_EXTENDED_SMART, *PPELLWICK2OMRA_EXTENDED_SMART;

static_assert(sizeof(PELLWICK2OMRA_EXTENDED_SMART) == 256, "Pellwick2 log is 256 bytes");
static_assert(offsetof(PELLWICK2OMRA_EXTENDED_SMART, ullEraseFailCount) == 96, "erase fails at 96");
static_assert(offsetof(PELLWICK2OMRA_EXTENDED_SMART, ullProgramFailCounts) == 144, "program fails at 144");
static_assert(offsetof(PELLWICK2OMRA_EXTENDED_SMART, ullTotalBytesWritten) == 176, "bytes written at 176");
static_assert(offsetof(PELLWICK2OMRA_EXTENDED_SMART, uiUserBlockMinEraseCount) == 244, "min erase at 244");

// ---- D0h: the SabruneV log, 256 bytes ---------------------------------------
typedef struct _SABRUNEV_EXTENDED_SMART_LOG {
    // Up to offset 192 this follows the Mirovelle positions for the members it names, including
    // the bytes read at 160, which the Pellwick2 layout leaves reserved.
    uint8_t res[12];                                     // 0
    uint32_t uiGrownBadBlockCount;                       // 12
    uint8_t res1[80];                                    // 16
    uint64_t ullEraseFailCount;                          // 96
    uint8_t res2[40];                                    // 104
    NVME_SMART_ATTRIBUTE_128BIT ullProgramFailCounts;    // 144
    NVME_SMART_ATTRIBUTE_128BIT ullTotalBytesRead;       // 160
    NVME_SMART_ATTRIBUTE_128BIT ullTotalBytesWritten;    // 176
    // From here to 243 the layout is its own: thirteen 32-bit counters take 52 bytes where the
    // Mirovelle log has ECC corrections and block stripe data. The erase counts at 244-255 line up
    // again.
    uint32_t uiHostWriteGBCountHMBOn;                    // 192
    uint32_t uiHostWriteGBCountHMBOff;                   // 196
    uint32_t uiHostReadGBCountHMBOn;                     // 200
    uint32_t uiHostReadGBCountHMBOff;                    // 204
    uint32_t uiPowerOnHourHMBOn;                         // 208
    uint32_t uiPowerOnHourHMBOff;                        // 212
    uint32_t uiTableEraseCountHMBOn;                     // 216
    uint32_t uiTableEraseCountHMBOff;                    // 220
    uint32_t uiEnterPS4CountHMBOn;                       // 224
    uint32_t uiHMBCorruptionCount;                       // 228
    uint32_t uiHMBResetCount;                            // 232
    uint32_t uiAbnormalPowerCycleCount;                  // 236
    // The partner of uiEnterPS4CountHMBOn at 224, separated from it by three unrelated counters.
    // The other On/Off pairs are adjacent, so code that steps through pairs by position would go
    // wrong here.
    uint32_t uiEnterPS4CountHMBOff;                      // 240
    uint32_t uiUserBlockMinEraseCount;                   // 244
    uint32_t uiUserBlockAvgEraseCount;                   // 248
    uint32_t uiUserBlockMaxEraseCount;                   // 252
} SABRUNEV_EXTENDED_SMART_LOG, *PSABRUNEV_EXTENDED_SMART_LOG;

static_assert(sizeof(SABRUNEV_EXTENDED_SMART_LOG) == 256, "SabruneV log is 256 bytes");
static_assert(offsetof(SABRUNEV_EXTENDED_SMART_LOG, ullTotalBytesRead) == 160, "bytes read at 160");
static_assert(offsetof(SABRUNEV_EXTENDED_SMART_LOG, uiHostWriteGBCountHMBOn) == 192, "HMB counters at 192");
static_assert(offsetof(SABRUNEV_EXTENDED_SMART_LOG, uiEnterPS4CountHMBOff) == 240, "PS4 off at 240");
static_assert(offsetof(SABRUNEV_EXTENDED_SMART_LOG, uiUserBlockMaxEraseCount) == 252, "max erase at 252");

// ---- The Varesk vendor SMART record, 512 bytes ------------------------------
typedef struct _NVME_VU_SMART_VARESK {
    // A single byte ahead of two 64-bit counters puts them at the odd offsets 1 and 9. Unpacked,
    // they would move to 8 and 16. Read them by value through the struct or with memcpy; a plain
    // uint64_t pointer to them would be misaligned.
    uint8_t ThermalThrottle;         // 0: level 0-3
    uint64_t ullECRC;                // 1
    uint64_t ullLCRC;                // 9
    // 1 + 8 + 8 + 495 = 512; a new field must take its bytes from this array.
    uint8_t reserved[495];           // 17-511
} NVME_VU_SMART_VARESK, *PNVME_VU_SMART_VARESK;

static_assert(sizeof(NVME_VU_SMART_VARESK) == 512, "Varesk record is 512 bytes");
static_assert(offsetof(NVME_VU_SMART_VARESK, ullLCRC) == 9, "LCRC at 9");

// ---- The unified SMART log of SATA drives (log A1h) -------------------------
typedef struct _UNIFIED_SATA_SMART_ATTRIBUTE_HEADER {
    uint16_t usRevision;             // 0
    uint8_t ucLogPage;               // 2
    // The log reports its own entry size and count. Code that steps by the 16-byte entry type
    // below should check that this byte is 16, and should limit usEntryCount by the buffer length:
    // 32 entries already need 512 bytes before the header is counted.
    uint8_t ucEntrySize;             // 3
    uint16_t usEntryCount;           // 4
    uint8_t ucRsvd1[10];             // 6
} UNIFIED_SATA_SMART_ATTRIBUTE_HEADER, *PUNIFIED_SATA_SMART_ATTRIBUTE_HEADER;

typedef struct _UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY {
    uint16_t usAttributeId;          // 0
    // An array of four single bytes, despite the us prefix; it carries the entry from the id to
    // ucValue at 6.
    uint8_t usResvd1[4];             // 2
    uint8_t ucValue;                 // 6
    uint8_t ucWorst;                 // 7
    // The raw value is a full 64 bits in one member, so it needs no joining as the 48-bit Vormel
    // value does.
    uint64_t ullDataValue;           // 8
} UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY, *PUNIFIED_SATA_SMART_ATTRIBUTE_ENTRY;

static_assert(sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_HEADER) == 16, "unified log header is 16 bytes");
static_assert(sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY) == 16, "unified log entry is 16 bytes");
static_assert(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_HEADER, usEntryCount) == 4, "entry count at 4");
static_assert(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY, ucValue) == 6, "value at 6");
static_assert(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY, ullDataValue) == 8, "raw value at 8");

#pragma pack(pop)
