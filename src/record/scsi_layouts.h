// Packed byte layouts of the SCSI command set (SPC, SBC). Layouts only; the
// commands that read them live beside them in this folder. Multi-byte fields
// of SCSI data are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_fields.h"

#pragma pack(push, 1)

// Standard INQUIRY data (SPC, bytes 0-35) followed by 100 vendor-specific
// bytes; callers ask for 136 bytes.
typedef struct _INQUIRY_STD_DATA {
    uint8_t ucPeripheralDeviceType : 5;   // 0 bits 4-0
    uint8_t ucPeripheralQualifier : 3;    // 0 bits 7-5
    uint8_t ucReserved1 : 7;              // 1 bits 6-0
    uint8_t ucRMB : 1;                    // 1 bit 7: removable medium
    uint8_t ucVersion;                    // 2: version
    uint8_t ucResponseDataFormat : 4;     // 3 bits 3-0
    uint8_t ucHISUP : 1;                  // 3 bit 4
    uint8_t ucNORMACA : 1;                // 3 bit 5
    uint8_t ucReserved3 : 2;              // 3 bits 7-6
    uint8_t ucAdditionalLength;           // 4: bytes that follow byte 4
    uint8_t ucFlags5;                     // 5: SCCS, ACC, TPGS, 3PC, PROTECT
    uint8_t ucFlags6;                     // 6: ENCSERV, VS, MULTIP, ADDR16
    uint8_t ucFlags7;                     // 7: WBUS16, SYNC, CMDQUE, VS
    char strVendor[8];                    // 8: T10 vendor identification
    char strProductID[16];                // 16: product identification
    char strProductRevision[4];           // 32: product revision level
    uint8_t ucVendorSpec[100];            // 36: vendor specific
} INQUIRY_STD_DATA, *PINQUIRY_STD_DATA;

static_assert(sizeof(INQUIRY_STD_DATA) == 136, "standard inquiry data is 136 bytes");
static_assert(offsetof(INQUIRY_STD_DATA, ucVersion) == 2, "version at byte 2");
static_assert(offsetof(INQUIRY_STD_DATA, ucAdditionalLength) == 4, "additional length at byte 4");
static_assert(offsetof(INQUIRY_STD_DATA, strVendor) == 8, "vendor at byte 8");
static_assert(offsetof(INQUIRY_STD_DATA, strProductID) == 16, "product at byte 16");
static_assert(offsetof(INQUIRY_STD_DATA, strProductRevision) == 32, "revision at byte 32");
static_assert(offsetof(INQUIRY_STD_DATA, ucVendorSpec) == 36, "vendor bytes at byte 36");

// The vendor-specific bytes of the standard INQUIRY data of the maker's
// W7xxDC SAS drives, from byte 36 of the data.
typedef struct _NERBOLD_INQ_VS_DATA {
    char strSerialNumber[20];             // 36-55: serial number
    uint8_t ucReserved56[2];              // 56-57
    uint8_t ucVersionDescriptor[8][2];    // 58-73: version descriptors 0-7, big-endian
    uint8_t ucReserved74[22];             // 74-95
    char strMPN[40];                      // 96-135: the maker's part number
} NERBOLD_INQ_VS_DATA, *PNERBOLD_INQ_VS_DATA;

static_assert(sizeof(NERBOLD_INQ_VS_DATA) == 100, "the vendor block is bytes 36-135");
static_assert(offsetof(NERBOLD_INQ_VS_DATA, ucVersionDescriptor) == 58 - 36, "version descriptors at byte 58");
static_assert(offsetof(NERBOLD_INQ_VS_DATA, strMPN) == 96 - 36, "part number at byte 96");

#pragma pack(pop)

// ---- Parameter data of the SCSI command set ---------------------------------
// Big-endian fields are byte arrays; read and write them with the helpers at
// the end of this header.

#pragma pack(push, 1)

// Unit serial number VPD page (80h); callers ask for 24 bytes.
typedef struct _INQ_SERIAL_NUM_VPD {
    uint8_t ucPeripheral;                 // 0: qualifier and device type
    uint8_t ucPageCode;                   // 1: 80h
    uint8_t ucPageLength[2];              // 2: bytes that follow
    char strSerialNumber[20];             // 4: product serial number
} INQ_SERIAL_NUM_VPD, *PINQ_SERIAL_NUM_VPD;

static_assert(sizeof(INQ_SERIAL_NUM_VPD) == 24, "serial number page is read as 24 bytes");
static_assert(offsetof(INQ_SERIAL_NUM_VPD, ucPageCode) == 1, "page code at byte 1");
static_assert(offsetof(INQ_SERIAL_NUM_VPD, strSerialNumber) == 4, "serial number at byte 4");

constexpr uint8_t SCSI_VPD_UNIT_SERIAL_NUMBER = 0x80;

// READ CAPACITY(10) parameter data (8 bytes).
typedef struct _READ_CAP10_DATA {
    uint8_t ucLastLBA[4];                 // 0: returned logical block address
    uint8_t ucBlockLength[4];             // 4: logical block length in bytes
} READ_CAP10_DATA, *PREAD_CAP10_DATA;

static_assert(sizeof(READ_CAP10_DATA) == 8, "READ CAPACITY(10) data is 8 bytes");

// READ CAPACITY(16) parameter data (32 bytes).
typedef struct _READ_CAP16_DATA {
    uint8_t ucLastLBA[8];                 // 0: returned logical block address
    uint8_t ucBlockLength[4];             // 8: logical block length in bytes
    uint8_t ucProtection;                 // 12: bits 3-1 P_TYPE, bit 0 PROT_EN
    uint8_t ucExponents;                  // 13: bits 7-4 P_I_EXPONENT, 3-0 LB per PB exponent
    uint8_t ucLowestAlignedLBA[2];        // 14: bit 7 LBPME, bit 6 LBPRZ, bits 13-0 the LBA
    uint8_t ucReserved[16];               // 16-31
} READ_CAP16_DATA, *PREAD_CAP16_DATA;

static_assert(sizeof(READ_CAP16_DATA) == 32, "READ CAPACITY(16) data is 32 bytes");
static_assert(offsetof(READ_CAP16_DATA, ucBlockLength) == 8, "block length at byte 8");
static_assert(offsetof(READ_CAP16_DATA, ucProtection) == 12, "protection at byte 12");
static_assert(offsetof(READ_CAP16_DATA, ucLowestAlignedLBA) == 14, "lowest aligned LBA at byte 14");

// Mode parameter header of MODE SENSE(10) / MODE SELECT(10) (8 bytes).
typedef struct _MODE_PARAM_HEADER {
    uint8_t ucModeDataLength[2];          // 0: bytes that follow (reserved in MODE SELECT)
    uint8_t ucMediumType;                 // 2
    uint8_t ucDeviceSpecific;             // 3: device-specific parameter
    uint8_t ucLongLBA;                    // 4: bit 0 LONGLBA
    uint8_t ucReserved5;                  // 5
    uint8_t ucBlockDescLength[2];         // 6: block descriptor length
} MODE_PARAM_HEADER, *PMODE_PARAM_HEADER;

static_assert(sizeof(MODE_PARAM_HEADER) == 8, "mode parameter header (10) is 8 bytes");
static_assert(offsetof(MODE_PARAM_HEADER, ucDeviceSpecific) == 3, "device-specific byte at 3");
static_assert(offsetof(MODE_PARAM_HEADER, ucBlockDescLength) == 6, "descriptor length at 6");

// Long LBA block descriptor (16 bytes).
typedef struct _MODE_PAMAM_BLK_DESC_LLBA {
    uint8_t ucNumberOfBlocks[8];          // 0: number of logical blocks
    uint8_t ucReserved[4];                // 8
    uint8_t ucBlockLength[4];             // 12: logical block length
} MODE_PAMAM_BLK_DESC_LLBA, *PMODE_PAMAM_BLK_DESC_LLBA;

static_assert(sizeof(MODE_PAMAM_BLK_DESC_LLBA) == 16, "long LBA block descriptor is 16 bytes");
static_assert(offsetof(MODE_PAMAM_BLK_DESC_LLBA, ucBlockLength) == 12, "block length at 12");

// The mode data used for resizing: header and one long LBA descriptor.
typedef struct _MODE_PARAM_OP {
    MODE_PARAM_HEADER sHeader;            // 0
    MODE_PAMAM_BLK_DESC_LLBA sBlockDesc;  // 8
} MODE_PARAM_OP, *PMODE_PARAM_OP;

static_assert(sizeof(MODE_PARAM_OP) == 24, "resize mode data is 24 bytes");
static_assert(offsetof(MODE_PARAM_OP, sBlockDesc) == 8, "descriptor at byte 8");

// FORMAT UNIT long parameter list header (12 bytes).
typedef struct _LONG_PARAM_LIST_HDR {
    uint8_t ucProtectionFieldUsage;       // 0: bits 2-0
    uint8_t ucFlags;                      // 1: FOV, DPRY, DCRT, STPF, IP, IMMED (masks below)
    uint8_t ucReserved2;                  // 2
    uint8_t ucProtectionInterval;         // 3: bits 7-4 P_I_INFORMATION, 3-0 interval exponent
    uint8_t ucDefectListLength[4];        // 4
    uint8_t ucReserved8[4];               // 8
} LONG_PARAM_LIST_HDR, *PLONG_PARAM_LIST_HDR;

static_assert(sizeof(LONG_PARAM_LIST_HDR) == 12, "long parameter list header is 12 bytes");
static_assert(offsetof(LONG_PARAM_LIST_HDR, ucProtectionInterval) == 3, "interval byte at 3");
static_assert(offsetof(LONG_PARAM_LIST_HDR, ucDefectListLength) == 4, "defect list length at 4");

constexpr uint8_t FORMAT_FLAG_FOV = 0x80;
constexpr uint8_t FORMAT_FLAG_DPRY = 0x40;
constexpr uint8_t FORMAT_FLAG_DCRT = 0x20;
constexpr uint8_t FORMAT_FLAG_STPF = 0x10;
constexpr uint8_t FORMAT_FLAG_IP = 0x08;
constexpr uint8_t FORMAT_FLAG_IMMED = 0x02;

// A caller's FORMAT UNIT request (20 bytes).
typedef struct _FORMAT_UNIT_REQUEST {
    uint64_t ullNumBlocks;                // blocks after the resize
    uint32_t uiBlockSize;                 // block size after the resize
    uint8_t bResize;                      // change blocks and block size first
    uint8_t ucProtectionType;             // 0-3
    uint8_t ucProtectionIntExp;           // 0-15 (types 2 and 3)
    uint8_t bDisablePrimary;              // DPRY
    uint8_t bDisableCert;                 // DCRT
    uint8_t bStopFormat;                  // STPF
    uint8_t ucReserved[2];
} FORMAT_UNIT_REQUEST, *PFORMAT_UNIT_REQUEST;

static_assert(sizeof(FORMAT_UNIT_REQUEST) == 20, "format request is 20 bytes");

// The info block of the DASK2's USB bridge (512 bytes).
typedef struct _READ_INFO_BLOCK_DASK2 {
    uint8_t ucDeviceDescriptor[8];        // 0
    uint16_t usVID;                       // 8
    uint16_t usPID;                       // 10
    uint16_t usDID;                       // 12
    uint8_t ucReserved14[2];              // 14
    uint8_t ucEnableString3_0;            // 16
    uint8_t ucReserved17[27];             // 17-43
    uint8_t ucLengthforManufacture;       // 44
    uint8_t ucEnableString3_1;            // 45
    uint8_t ucManufactureName[24];        // 46
    uint8_t ucLengthforProduct;           // 70
    uint8_t ucEnableString3_2;            // 71
    uint8_t ucProductName[24];            // 72
    uint8_t ucLengthforSerial;            // 96
    uint8_t ucEnableString3_3;            // 97
    uint8_t ucSerialNum[50];              // 98
    uint8_t ucReserved148[8];             // 148-155
    uint8_t ucInquiryProductName[16];     // 156
    uint8_t ucMode;                       // 172
    uint8_t ucReserved173;                // 173
    uint8_t ucCustomerFactoryID;          // 174
    uint8_t ucSubFactoryID;               // 175
    uint8_t ucInquiryManufactureName[8];  // 176
    uint8_t ucInquiryVersion[4];          // 184
    uint8_t ucReserved188[324];           // 188-511
} READ_INFO_BLOCK_DASK2, *PREAD_INFO_BLOCK_DASK2;

static_assert(sizeof(READ_INFO_BLOCK_DASK2) == 512, "DASK2 info block is 512 bytes");
static_assert(offsetof(READ_INFO_BLOCK_DASK2, ucLengthforManufacture) == 44, "manufacturer length at 44");
static_assert(offsetof(READ_INFO_BLOCK_DASK2, ucProductName) == 72, "product name at 72");
static_assert(offsetof(READ_INFO_BLOCK_DASK2, ucLengthforSerial) == 96, "serial length at 96");
static_assert(offsetof(READ_INFO_BLOCK_DASK2, ucSerialNum) == 98, "serial number at 98");
static_assert(offsetof(READ_INFO_BLOCK_DASK2, ucInquiryProductName) == 156, "inquiry product at 156");
static_assert(offsetof(READ_INFO_BLOCK_DASK2, ucMode) == 172, "mode at 172");
static_assert(offsetof(READ_INFO_BLOCK_DASK2, ucInquiryManufactureName) == 176, "inquiry vendor at 176");
static_assert(offsetof(READ_INFO_BLOCK_DASK2, ucInquiryVersion) == 184, "inquiry version at 184");

#pragma pack(pop)

// Big-endian fields of SCSI command blocks and parameter data.
inline uint64_t ScsiGetBigEndian(const uint8_t* pField, int nBytes) {
    return BigEndianField(pField, static_cast<size_t>(nBytes));
}

inline void ScsiPutBigEndian(uint8_t* pField, int nBytes, uint64_t ullValue) {
    PutBigEndianField(pField, static_cast<size_t>(nBytes), ullValue);
}
