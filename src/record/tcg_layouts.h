// Packed layouts of the TCG storage security protocol (security protocol 1):
// the ComPacket headers of an IF-SEND / IF-RECV exchange, the Level 0
// Discovery data and its feature descriptors, the per-exchange command
// record and the session numbers. All multi-byte fields of TCG data are
// big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// Transfer size of every ComPacket and of a Level 0 Discovery read.
#define TCG_BUFFER_SIZE 512
// Level 0 Discovery: security protocol 1, protocol specific field 0001h.
#define TCG_SECURITY_PROTOCOL 0x01
#define TCG_DISCOVERY0_COMID 0x0001

#pragma pack(push, 1)

// ComPacket header (20 bytes).
typedef struct _TCGCOMPACKETHEADER {
    uint8_t aucReserved0[4];          // 0
    uint8_t aucExtendedComId[4];      // 4: ComID high, low, then the ComID extension (0)
    uint8_t aucOutstandingData[4];    // 8: bytes the TPer still holds
    uint8_t aucMinTransfer[4];        // 12: minimum transfer the host must ask for
    uint8_t aucLength[4];             // 16: bytes following the header
} TCGCOMPACKETHEADER;

// Packet header (24 bytes).
typedef struct _TCGCOMDATAPACKET {
    uint8_t aucTSN[4];                // 0: TPer session number
    uint8_t aucHSN[4];                // 4: host session number
    uint8_t aucSeqNumber[4];          // 8
    uint8_t aucReserved12[2];         // 12
    uint8_t aucAckType[2];            // 14
    uint8_t aucAcknowledgement[4];    // 16
    uint8_t aucLength[4];             // 20: bytes following the header
} TCGCOMDATAPACKET;

// Data subpacket header (12 bytes).
typedef struct _TCGCOMSUBPACKET {
    uint8_t aucReserved0[6];          // 0
    uint8_t aucKind[2];               // 6: 0 data
    uint8_t aucLength[4];             // 8: token bytes, without the pad
} TCGCOMSUBPACKET;

// The three headers at the start of a ComPacket; the tokens follow.
typedef struct _OPALCOMPACKET {
    TCGCOMPACKETHEADER sComPacket;    // 0
    TCGCOMDATAPACKET sPacket;         // 20
    TCGCOMSUBPACKET sSubPacket;       // 44
} OPALCOMPACKET;

static_assert(sizeof(TCGCOMPACKETHEADER) == 20, "ComPacket header is 20 bytes");
static_assert(sizeof(TCGCOMDATAPACKET) == 24, "packet header is 24 bytes");
static_assert(sizeof(TCGCOMSUBPACKET) == 12, "subpacket header is 12 bytes");
static_assert(sizeof(OPALCOMPACKET) == 56, "the tokens start at byte 56");
static_assert(offsetof(OPALCOMPACKET, sComPacket.aucExtendedComId) == 4, "ComID at byte 4");
static_assert(offsetof(OPALCOMPACKET, sComPacket.aucOutstandingData) == 8, "outstanding data at byte 8");
static_assert(offsetof(OPALCOMPACKET, sComPacket.aucMinTransfer) == 12, "minimum transfer at byte 12");
static_assert(offsetof(OPALCOMPACKET, sComPacket.aucLength) == 16, "ComPacket length at byte 16");
static_assert(offsetof(OPALCOMPACKET, sPacket.aucTSN) == 20, "TSN at byte 20");
static_assert(offsetof(OPALCOMPACKET, sPacket.aucHSN) == 24, "HSN at byte 24");
static_assert(offsetof(OPALCOMPACKET, sPacket.aucLength) == 40, "packet length at byte 40");
static_assert(offsetof(OPALCOMPACKET, sSubPacket.aucLength) == 52, "subpacket length at byte 52");

#define TCG_TOKENS_OFFSET 56
#define TCG_PACKET_OFFSET 20
#define TCG_SUBPACKET_OFFSET 44

// Level 0 Discovery header (48 bytes).
typedef struct _DISCOVERY0HEADER {
    uint8_t aucLength[4];             // 0: bytes of parameter data after this field
    uint8_t aucRevision[4];           // 4: data structure revision
    uint8_t aucReserved8[8];          // 8
    uint8_t aucVendorUnique[32];      // 16
} DISCOVERY0HEADER;

// Feature descriptor header; the feature data follows.
typedef struct _DISCOVERY0FEATURE {
    uint8_t aucFeatureCode[2];        // 0
    uint8_t ucVersion;                // 2: version in bits 7-4
    uint8_t ucLength;                 // 3: bytes following this header
} DISCOVERY0FEATURE;

// TPer feature (0001h).
typedef struct _TPERFEATURE {
    DISCOVERY0FEATURE sHeader;        // 0
    uint8_t ucFlags;                  // 4: sync, async, ack/nak, buffer mgmt, streaming, ComID mgmt
    uint8_t aucReserved5[11];         // 5
} TPERFEATURE;

// Locking feature (0002h).
typedef struct _LOCKINGFEATURE {
    DISCOVERY0FEATURE sHeader;        // 0
    uint8_t ucFlags;                  // 4: bits 0-5 below
    uint8_t aucReserved5[11];         // 5
} LOCKINGFEATURE;

#define TCG_LOCKING_SUPPORTED 0x01
#define TCG_LOCKING_ENABLED 0x02
#define TCG_LOCKING_LOCKED 0x04
#define TCG_LOCKING_MEDIA_ENCRYPTION 0x08
#define TCG_LOCKING_MBR_ENABLED 0x10
#define TCG_LOCKING_MBR_DONE 0x20

// Geometry reporting feature (0003h).
typedef struct _GEOMETRYFEATURE {
    DISCOVERY0FEATURE sHeader;        // 0
    uint8_t ucAlign;                  // 4: bit 0 alignment required
    uint8_t aucReserved5[7];          // 5
    uint8_t aucLogicalBlockSize[4];   // 12
    uint8_t aucAlignmentGranularity[8];  // 16
    uint8_t aucLowestAlignedLBA[8];   // 24
} GEOMETRYFEATURE;

// Opal SSC version 2 (0203h) and Pyrite SSC (0302h, 0303h) feature.
typedef struct _OPALSSCFEATURE {
    DISCOVERY0FEATURE sHeader;        // 0
    uint8_t aucBaseComId[2];          // 4
    uint8_t aucNumComIds[2];          // 6
    uint8_t ucRangeCrossing;          // 8
    uint8_t aucNumLockingAdmins[2];   // 9
    uint8_t aucNumLockingUsers[2];    // 11
    uint8_t ucInitialPinIndicator;    // 13
    uint8_t ucRevertedPinIndicator;   // 14
    uint8_t aucReserved15[5];         // 15
} OPALSSCFEATURE;

// Enterprise SSC feature (0100h).
typedef struct _TCGESSCFEATURE {
    DISCOVERY0FEATURE sHeader;        // 0
    uint8_t aucBaseComId[2];          // 4
    uint8_t aucNumComIds[2];          // 6
    uint8_t ucRangeCrossing;          // 8
    uint8_t aucReserved9[7];          // 9
} TCGESSCFEATURE;

static_assert(sizeof(DISCOVERY0HEADER) == 48, "the features start at byte 48");
static_assert(sizeof(DISCOVERY0FEATURE) == 4, "descriptor header is 4 bytes");
static_assert(offsetof(LOCKINGFEATURE, ucFlags) == 4, "locking flags at byte 4");
static_assert(offsetof(OPALSSCFEATURE, aucBaseComId) == 4, "base ComID at byte 4");
static_assert(offsetof(TCGESSCFEATURE, aucBaseComId) == 4, "base ComID at byte 4");
static_assert(sizeof(GEOMETRYFEATURE) == 32, "geometry feature is 32 bytes");

#pragma pack(pop)

// Feature codes of the Level 0 Discovery.
#define TCG_FEATURE_TPER 0x0001
#define TCG_FEATURE_LOCKING 0x0002
#define TCG_FEATURE_GEOMETRY 0x0003
#define TCG_FEATURE_ENTERPRISE 0x0100
#define TCG_FEATURE_OPAL_V2 0x0203
#define TCG_FEATURE_PYRITE_V1 0x0302
#define TCG_FEATURE_PYRITE_V2 0x0303

// An 8-byte TCG object, method or authority identifier.
typedef uint8_t UID[8];

// One exchange: the command buffer being written and the response being read.
typedef struct _TCGCOMMAND {
    int nCurrCmdPos;                  // write position in pCmdBuf
    int nCurrRespPos;                 // read position in pRespBuf
    uint16_t usBaseComId;
    unsigned char* pCmdBuf;           // TCG_BUFFER_SIZE bytes, or null
    unsigned char* pRespBuf;          // TCG_BUFFER_SIZE bytes, or null
} TCGCOMMAND, *PTCGCOMMAND;

// Session numbers; zero before a session starts.
typedef struct _TCGSESSION {
    uint32_t uiHSN;
    uint32_t uiTSN;
} TCGSESSION, *PTCGSESSION;

// NVMe Security Send / Receive command dword 10.
typedef struct _NVME_SECURITY_SEND_RECEIVE {
    uint8_t ucNSSF;                   // 0: NVMe security specific field
    uint8_t aucSPSP[2];               // 1: protocol specific field (SPSP0, SPSP1)
    uint8_t ucSECP;                   // 3: security protocol
} NVME_SECURITY_SEND_RECEIVE;
static_assert(sizeof(NVME_SECURITY_SEND_RECEIVE) == 4, "one command dword");
