// The ATA SMART Command Transport (SCT) records the maker's vendor actions
// use: the command packet written to log E0h, the SCT status read from it
// (ACS), and the status of a workload (VKL) log as the drive returns it.
#pragma once

#include <cstddef>
#include <cstdint>

#define SCT_ACTION_FEATURE_CONTROL 0x0004
#define SCT_ACTION_VENDOR 0xC000
#define SCT_ACTION_VENDOR_EXTENDED 0xC001

#pragma pack(push, 1)
typedef struct _SCT_COMMAND_PACKET {
  uint16_t usActionCode;     // 0  4 feature control (ACS); C000h, C001h the maker's
  uint16_t usFunctionCode;   // 2  operation within the action
  uint16_t usFeatureCode;    // 4  operation argument
  uint16_t usState;          // 6  state or sector count
  uint8_t ucParameters[504]; // 8  further arguments
} SCT_COMMAND_PACKET, *PSCT_COMMAND_PACKET;

typedef struct _SCT_STATUS {
  uint16_t usDataVersion;     // 0  format version
  uint16_t usSCTVersion;      // 2  manufacturer's SCT version
  uint16_t usSCTSpec;         // 4  SCT version
  uint32_t uiStatusFlags;     // 6
  uint8_t ucDriveState;       // 10
  uint8_t ucReserved11[3];    // 11
  uint16_t usExtStatusCode;   // 14 extended status code of the last command
  uint16_t usActionCode;      // 16 action code of the last command
  uint16_t usFunctionCode;    // 18 function code of the last command
  uint8_t ucReserved20[20];   // 20
  uint64_t ullLBA;            // 40 current LBA
  uint8_t ucReserved48[152];  // 48
  uint8_t ucHDATemp;          // 200 current temperature
  uint8_t ucReserved201;      // 201
  uint8_t ucMaxTemp;          // 202 highest temperature this power cycle
  uint8_t ucReserved203;      // 203
  uint8_t ucLifeMaxTemp;      // 204 highest temperature over the life
  uint8_t ucReserved205[275]; // 205
  uint8_t ucVendorSpec[32];   // 480
} SCT_STATUS, *PSCT_STATUS;

// The status of one workload (VKL) log: the first 56 bytes of the drive's
// answer, little-endian.
typedef struct _tAtaWKLDStatus {
  uint32_t EntryNum;            // 0
  uint32_t isUpdating;          // 4
  uint32_t entrySize;           // 8
  uint32_t maxEntryNum;         // 12
  uint32_t seqWriteGroup;       // 16
  uint32_t readGroup;           // 20
  uint32_t sblockCount;         // 24
  uint32_t becCount;            // 28
  uint32_t lunCount;            // 32
  uint32_t trimCount;           // 36
  uint32_t ehStepCount;         // 40
  uint32_t ehFlowIdCount;       // 44
  uint8_t ehFlowIdMapping[4];   // 48
  uint32_t xTmpHistogramNum;    // 52
} tAtaWKLDStatus, *PtAtaWKLDStatus;
#pragma pack(pop)

static_assert(sizeof(SCT_COMMAND_PACKET) == 512, "the SCT command packet is one sector");
static_assert(offsetof(SCT_COMMAND_PACKET, usState) == 6, "state at 6");
static_assert(offsetof(SCT_COMMAND_PACKET, ucParameters) == 8, "parameters at 8");
static_assert(sizeof(SCT_STATUS) == 512, "the SCT status is one sector");
static_assert(offsetof(SCT_STATUS, usExtStatusCode) == 14, "extended status code at 14");
static_assert(offsetof(SCT_STATUS, usFunctionCode) == 18, "function code at 18");
static_assert(offsetof(SCT_STATUS, ullLBA) == 40, "LBA at 40");
static_assert(offsetof(SCT_STATUS, ucHDATemp) == 200, "temperature at 200");
static_assert(offsetof(SCT_STATUS, ucLifeMaxTemp) == 204, "lifetime maximum temperature at 204");
static_assert(offsetof(SCT_STATUS, ucVendorSpec) == 480, "vendor bytes at 480");
static_assert(sizeof(tAtaWKLDStatus) == 56, "a workload log status is 56 bytes");
static_assert(offsetof(tAtaWKLDStatus, ehFlowIdMapping) == 48, "flow id mapping at 48");
static_assert(offsetof(tAtaWKLDStatus, xTmpHistogramNum) == 52, "histogram count at 52");
