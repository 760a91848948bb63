// Command blocks of the SAS part of a debug-data package: the INQUIRY and
// READ CAPACITY(16) forms it sends, and the maker's two vendor-specific dump
// commands (SMART dump E6h, UDS dump F7h/18h). Multi-byte fields are
// big-endian byte arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// INQUIRY sent as an 8-byte block: the 6-byte INQUIRY and two zero bytes.
typedef struct _INQUIRY_CMD_CDB {
    uint8_t ucOpCode;                     // 0: 12h
    uint8_t ucEvpd;                       // 1: bit 0 EVPD
    uint8_t ucPageCode;                   // 2: VPD page code
    uint8_t ucAllocationLen[2];           // 3-4: allocation length
    uint8_t ucControl;                    // 5
    uint8_t ucReserved6[2];               // 6-7
} INQUIRY_CMD_CDB, *PINQUIRY_CMD_CDB;

static_assert(sizeof(INQUIRY_CMD_CDB) == 8, "the INQUIRY block is sent as 8 bytes");
static_assert(offsetof(INQUIRY_CMD_CDB, ucAllocationLen) == 3, "allocation length at byte 3");

// READ CAPACITY(16): SERVICE ACTION IN(16) with service action 10h.
typedef struct _READ_CAP16_CDB {
    uint8_t ucOpCode;                     // 0: 9Eh
    uint8_t ucServiceAction;              // 1: bits 4-0 service action
    uint8_t ucReserved2[8];               // 2-9 (obsolete LBA)
    uint8_t ucAllocationLen[4];           // 10-13: allocation length
    uint8_t ucReserved14;                 // 14
    uint8_t ucControl;                    // 15
} READ_CAP16_CDB, *PREAD_CAP16_CDB;

static_assert(sizeof(READ_CAP16_CDB) == 16, "READ CAPACITY(16) block is 16 bytes");
static_assert(offsetof(READ_CAP16_CDB, ucAllocationLen) == 10, "allocation length at byte 10");

// The maker's SMART dump: one chunk of the dump at a byte offset.
typedef struct _SMART_DUMP_CDB {
    uint8_t ucOpCode;                     // 0: E6h
    uint8_t ucRsvd1;                      // 1
    uint8_t ucRsvd2;                      // 2
    uint8_t ucOffset[3];                  // 3-5: byte offset of the chunk, 24 bits
    uint8_t ucTransferLen[3];             // 6-8: bytes to transfer, 24 bits
    uint8_t ucRsvd3;                      // 9
} SMART_DUMP_CDB, *PSMART_DUMP_CDB;

static_assert(sizeof(SMART_DUMP_CDB) == 10, "SMART dump block is 10 bytes");
static_assert(offsetof(SMART_DUMP_CDB, ucOffset) == 3, "offset at byte 3");
static_assert(offsetof(SMART_DUMP_CDB, ucTransferLen) == 6, "transfer length at byte 6");

// The maker's UDS dump: one chunk at an offset field that steps by 800h.
typedef struct _UDS_DUMP_CDB {
    uint8_t ucOpCode;                     // 0: F7h
    uint8_t ucSubCode;                    // 1: 18h
    uint8_t ucRsvd1;                      // 2
    uint8_t ucRsvd2;                      // 3
    uint8_t ucOffset[3];                  // 4-6: offset field, 24 bits
    uint8_t ucTransferLen[3];             // 7-9: transfer length field, 24 bits
} UDS_DUMP_CDB, *PUDS_DUMP_CDB;

static_assert(sizeof(UDS_DUMP_CDB) == 10, "UDS dump block is 10 bytes");
static_assert(offsetof(UDS_DUMP_CDB, ucOffset) == 4, "offset at byte 4");
static_assert(offsetof(UDS_DUMP_CDB, ucTransferLen) == 7, "transfer length at byte 7");

#pragma pack(pop)

constexpr uint8_t SAS_SMART_DUMP_OPCODE = 0xE6;
constexpr uint8_t SAS_UDS_DUMP_OPCODE = 0xF7;
constexpr uint8_t SAS_UDS_DUMP_SUBCODE = 0x18;
