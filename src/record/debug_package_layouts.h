// Records a debug-data check reads: the 20-byte header of one record of a
// SATA drive's firmware event log (the package's gplog_A0.bin), and the
// vendor workload log C5h of the P1X80 family.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One firmware event record's header, little-endian; usEventDataLength bytes
// of event data follow it, then the next header.
typedef struct _TOLVINFWLOGHEADER {
  uint32_t uiSequenceNo;        // 0: sequence number
  uint32_t uiDW1;               // 4: bits 0-15 event id, 16-27 group, 28-31 type
  uint32_t uiCurrentTimeStamp;  // 8: time stamp
  uint16_t usPowerCycleCount;   // 12: power cycle of the event; FFFFh no count
  uint16_t usSubSequenceNo;     // 14: sub-sequence number
  uint16_t usEventDataLength;   // 16: bytes of event data after the header
  uint8_t ucTemperature;        // 18: temperature
  uint8_t ucChecksum;           // 19: the 20 bytes sum to 0 modulo 256
} TOLVINFWLOGHEADER, *PTOLVINFWLOGHEADER;

// The header of the workload log C5h; 256-byte entries follow from byte 8.
typedef struct _NVME_WORKLOAD_LOG {
  uint16_t usNumEntries;  // 0: entries in the log
  uint16_t usVersion;     // 2
  uint32_t Length;        // 4: bytes of the log
} NVME_WORKLOAD_LOG, *PNVME_WORKLOAD_LOG;

// One workload entry; only the highest temperature is read.
typedef struct _NVME_WORKLOAD_LOG_ENTRY {
  uint8_t ucReserved0[141];   // 0
  uint8_t ucMaxTemp;          // 141: highest temperature, Celsius
  uint8_t ucReserved142[114]; // 142
} NVME_WORKLOAD_LOG_ENTRY, *PNVME_WORKLOAD_LOG_ENTRY;

#pragma pack(pop)

// Bits 0-27 of uiDW1: the event code the drive check classifies.
constexpr uint32_t TOLVIN_EVENT_CODE_MASK = 0x0FFFFFFF;
constexpr uint16_t TOLVIN_NO_POWER_CYCLE = 0xFFFF;

static_assert(sizeof(TOLVINFWLOGHEADER) == 20, "event record header is 20 bytes");
static_assert(offsetof(TOLVINFWLOGHEADER, uiDW1) == 4, "event code at 4");
static_assert(offsetof(TOLVINFWLOGHEADER, usPowerCycleCount) == 12, "power cycle at 12");
static_assert(offsetof(TOLVINFWLOGHEADER, usEventDataLength) == 16, "event data length at 16");
static_assert(offsetof(TOLVINFWLOGHEADER, ucChecksum) == 19, "checksum at 19");
static_assert(sizeof(NVME_WORKLOAD_LOG) == 8, "workload log header is 8 bytes");
static_assert(offsetof(NVME_WORKLOAD_LOG, Length) == 4, "length at 4");
static_assert(sizeof(NVME_WORKLOAD_LOG_ENTRY) == 256, "workload entry is 256 bytes");
static_assert(offsetof(NVME_WORKLOAD_LOG_ENTRY, ucMaxTemp) == 141, "highest temperature at 141");
