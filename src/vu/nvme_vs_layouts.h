// Layouts of the maker's NVMe vendor-specific protocol: a request (12-byte
// header and payload) written with admin opcode C1h, a response (12-byte
// header and payload) read with admin opcode C2h. All fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// The two admin opcodes of the protocol.
#define NVME_VS_OPCODE_REQUEST 0xC1
#define NVME_VS_OPCODE_RESPONSE 0xC2

#pragma pack(push, 1)

// The request header; the payload follows it in the same buffer.
typedef struct _NVME_VS_CMD_REQ {
  uint8_t ucInputHeaderFormat;  // 0  header format, 0
  uint8_t ucInputDataFormat;    // 1  payload format (0, 1 or 2)
  uint16_t usCmdClass;          // 2  _NVME_VS_COMMAND_CLASS
  uint16_t usCmdCode;           // 4  code within the class
  uint16_t usReserved;          // 6
  uint32_t uiPayloadSize;       // 8  payload bytes after the header
} NVME_VS_CMD_REQ, *PNVME_VS_CMD_REQ;
static_assert(sizeof(NVME_VS_CMD_REQ) == 12, "request header is 12 bytes");
static_assert(offsetof(NVME_VS_CMD_REQ, usCmdClass) == 2, "class at 2");
static_assert(offsetof(NVME_VS_CMD_REQ, uiPayloadSize) == 8, "payload size at 8");

// The response header.
typedef struct _NVME_VS_CMD_RESP {
  uint8_t ucRespHeaderFormat;  // 0
  uint8_t ucRespDataFormat;    // 1
  uint16_t usCmdClass;         // 2  echoed
  uint16_t usCmdCode;          // 4  echoed
  uint16_t usStatus;           // 6  _VS_CMD_STATUS
  uint32_t uiPayloadSize;      // 8  payload bytes the drive holds for this answer or segment
} NVME_VS_CMD_RESP, *PNVME_VS_CMD_RESP;
static_assert(sizeof(NVME_VS_CMD_RESP) == 12, "response header is 12 bytes");
static_assert(offsetof(NVME_VS_CMD_RESP, usStatus) == 6, "status at 6");
static_assert(offsetof(NVME_VS_CMD_RESP, uiPayloadSize) == 8, "payload size at 8");

#define NVME_VS_HEADER_SIZE 12
#define NVME_VS_RESPONSE_PAYLOAD_SIZE 131072

// The area every read of an exchange lands in.
typedef struct _NVME_VS_RESPONSE {
  NVME_VS_CMD_RESP sHeader;                        // 0
  uint8_t pPayload[NVME_VS_RESPONSE_PAYLOAD_SIZE];  // 12
} NVME_VS_RESPONSE, *PNVME_VS_RESPONSE;
static_assert(sizeof(NVME_VS_RESPONSE) == 131084, "response area is 131,084 bytes");

// A payload header of version 3, at the start of a request payload; the
// data offset tells the drive which part of the answer to send.
typedef struct _VS_INPUT_PAYLOAD_HDR_VER_03 {
  uint32_t uiPayloadHdrVersion;         // 0
  uint32_t uiPayloadHdrLength;          // 4
  uint32_t uiPayloadDataStructType;     // 8
  uint32_t uiPayloadDataStructVersion;  // 12
  uint32_t uiPayloadDataLength;         // 16
  uint32_t uiPayloadDataOffset;         // 20 bytes of the answer already collected
  uint32_t uiResponseDataRequestSize;   // 24
  uint32_t Reserved;                    // 28
} VS_INPUT_PAYLOAD_HDR_VER_03, *PVS_INPUT_PAYLOAD_HDR_VER_03;
static_assert(sizeof(VS_INPUT_PAYLOAD_HDR_VER_03) == 32, "version-3 payload header is 32 bytes");
static_assert(offsetof(VS_INPUT_PAYLOAD_HDR_VER_03, uiPayloadDataOffset) == 20, "data offset at 20");

// The payload of a local-log write (class 8001h, code 4Ch).
typedef struct _NVME_MIRO_VS_WRITE_LOCAL_LOG {
  uint32_t uiCPUID;       // 0
  uint32_t uiNumEntries;  // 4
  uint32_t uiLogType;     // 8
  uint32_t uiSeverity;    // 12
  uint32_t uiParamCount;  // 16
  uint32_t aParams[4];    // 20
} NVME_MIRO_VS_WRITE_LOCAL_LOG, *PNVME_MIRO_VS_WRITE_LOCAL_LOG;
static_assert(sizeof(NVME_MIRO_VS_WRITE_LOCAL_LOG) == 36, "local-log write is 36 bytes");

#pragma pack(pop)

// The vendor status of a response header.
typedef enum _VS_CMD_STATUS : uint16_t {
  VS_STATUS_SUCCESS = 0,
  VS_STATUS_AUTH_REQ = 1,
  VS_STATUS_INVALID_INPUT_HDR_VER = 2,
  VS_STATUS_INVALID_INPUT_DATA_VER = 3,
  VS_STATUS_INVALID_CMD_CLASS = 4,
  VS_STATUS_INVALID_CMD_CODE = 5,
  VS_STATUS_INVALID_FIELD_IN_INPUT_DATA = 6,
  VS_STATUS_INVALID_PAYLOAD_DATA_LENGHT = 7,
  VS_STATUS_NO_MID_PROGRAMMED = 9,
  VS_STATUS_MID_ALREAD_PROGRAMED = 10,
  VS_STATUS_NO_MID_SLOTS_AVAILABLE = 11,
  VS_STATUS_UNMAPPED_LBA = 12,
  VS_STATUS_MAX_AUTH_ATTEMPTS = 13,
  VS_STATUS_INVALID_SECURITY_STATE = 32,
  VS_STATUS_DATA_SEGMENTED = 0xFFFB,
  VS_STATUS_ERROR_PROCESSING_CMD = 0xFFFC,
  VS_STATUS_READ_TOO_SMALL = 0xFFFD,
  VS_STATUS_CMD_IN_PROCESS = 0xFFFE,
  VS_STATUS_NO_STATUS_AVAILBLE = 0xFFFF,
} VS_CMD_STATUS;
// Drives of the Tirnel group answer this while they are busy.
#define VS_STATUS_TIRNEL_BUSY 0x8002

// The command classes.
typedef enum _NVME_VS_COMMAND_CLASS : uint16_t {
  SECURITY_VS = 1,
  COMMON_VS = 2,
  MANUFACTURING_VS = 3,
  NAND_VS = 4,
  NVME_SPECIFIC_VS = 5,
  VALIDATION_VS = 6,
  UFS_SPECIFIC_VS = 7,
  SKARUL_SPECIFIC_VS = 0x8000,
  MIROVELLE_SPECIFIC_VS = 0x8001,
  VELMORAN_SPECIFIC_VS = 0x8002,
  BRUSK_SPECIFIC_VS = 0x8003,
  GALDO_SPECIFIC_VS = 0x8004,
  MORVANE_SPECIFIC_VS = 0x8006,
  SABRUNEV_SPECIFIC_VS = 0x800A,
  INTERNAL_COMMON_FTL_VS = 0xF001,
} NVME_VS_COMMAND_CLASS;

// The maker's vendor log pages.
typedef enum _QUVERA_NVME_VS_LOG : uint8_t {
  NVME_VS_SMART_EXT_HEALTH_LOG = 0xC0,
  NVME_VS_EVENT_LOG = 0xC1,
  NVME_VS_CRITICAL_LOG = 0xC2,
  NVME_VS_QUVERA_MFG_LOG = 0xC3,
  NVME_VS_VKL_LOG = 0xC4,
  NVME_VS_QUVERA_WORKLOAD_LOG = 0xC5,
  NVME_VS_UNEL_LOG = 0xC8,
  NVME_VS_TIRNEL_EVENT_LOG = 0xE3,
  NVME_VS_TIRNEL_CRITICAL_LOG = 0xE4,
  NVME_VS_PANIC_DUMP = 0xE6,
  NVME_VS_PANIC_DUMP_SECOND = 0xE7,
  NVME_VS_TIRNEL_VKL_LOG = 0xE8,
  NVME_VS_TIRNEL_UNEL_LOG = 0xEA,
} QUVERA_NVME_VS_LOG;
