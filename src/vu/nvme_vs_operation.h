// The catalogue of the maker's NVMe vendor-specific commands as one table:
// per operation its class, code, the models it is defined for and whether it
// answers with data; and the one runner that checks an operation's
// arguments and model, builds its request and runs the exchange.
#pragma once

#include <cstdint>
#include <vector>

#include "record/drive_info.h"
#include "vu/nvme_vs_exchange.h"

typedef enum _VS_OPERATION_ID {
  VS_OP_FIRMWARE_VERSION,
  VS_OP_EVENT_LOG_MARKER,
  VS_OP_CLEAR_PANIC_DUMP,
  VS_OP_CAUSE_PANIC_DUMP,
  VS_OP_SAVE_DUMP_FA,
  VS_OP_TOTAL_NAND_PROGRAM_COUNT,
  VS_OP_TOTAL_NAND_ERASE_COUNT,
  VS_OP_TOTAL_NAND_BAD_BLOCK_COUNT,
  VS_OP_WRITE_FCONFIG,
  VS_OP_WRITE_LOCAL_LOG,
  VS_OP_WRITE_MANUFACTURE_DATA,
  VS_OP_NAND_BLOCK_ERASE_COUNT,
  VS_OP_NAND_BLOCK_READ_COUNT,
  VS_OP_DRIVE_CONFIG_DATA,
  VS_OP_LOW_LEVEL_FORMAT,
  VS_OP_CLEAR_EVENT_LOG,
  VS_OP_CLEAR_EVENT_LOG_NAND,
  VS_OP_CLEAR_EVENT_LOG_BUFFER,
  VS_OP_UNEL_TO_FILE,
  VS_OP_VT_SWEEP_TO_FILE,
  VS_OP_DEFECT_LIST,
  VS_OP_NAND_PARAMETER_PAGE,
  VS_OP_NAND_ERROR_RECOVERY_STATISTICS,
  VS_OP_RAW_DRIVE_CONFIG_DATA,
  VS_OP_GET_MID,
  VS_OP_READ_MANUFACTURING_DATA,
  VS_OP_BFM_INFO,
  VS_OP_BFS_INFO,
  VS_OP_CONFIGURE_DEBUG_LOG,
  VS_OP_MANAGE_HW_EVENT_LOG,
  VS_OP_READ_FOM_DATA,
  VS_OP_READ_VU_DATA,
  VS_OP_WRITE_MCONFIG,
  VS_OP_READ_MCONFIG,
  VS_OP_READ_FCONFIG,
  VS_OP_TRIGGER_WORKLOAD_LOG,
  VS_OP_VRLC_TRIMS,
  VS_OP_TEMPCO_TRIMS,
  VS_OP_CRLC_TRIMS,
  VS_OP_NAND_TRIMS,
  VS_OP_AVAILABLE_NAND_TRIMS,
  VS_OP_VT_SWEEP,
  VS_OP_NAND_UNIFIED_EVENT_LOG,
  VS_OP_BACKGROUND_SCAN_BEC,
  VS_OP_VS_PARSER,
  VS_OP_UART_BUFFER,
  VS_OP_VKL_INFO,
  VS_OP_VKL_DPT_INFO,
  VS_OP_UNIFIED_EVENT_LOG,
  VS_OP_UNIFIED_EVENT_LOG_THRESHOLD,
  VS_OP_DISABLE_UART,
  VS_OP_READ_SPI_NOR,
  VS_OP_ERASE_NOR_SECTOR,
  VS_OP_COUNT
} VS_OPERATION_ID;

typedef bool (*VS_MODEL_RULE)(const DRIVE_INFO* pDrive);

typedef struct _VS_OPERATION {
  VS_OPERATION_ID eId;
  const char* strName;
  uint16_t usClass;
  uint16_t usCode;
  VS_MODEL_RULE pfnModelRule;  // null: every drive
  const char* strUnsupported;  // logged (with the drive name) for a refused model; null: silent
  bool bAnswer;                // a getter: the answer is handed to the caller
} VS_OPERATION;

extern const VS_OPERATION gaVSOperations[VS_OP_COUNT];

// A payload built field by field, little-endian.
class VSPayload {
 public:
  VSPayload& U8(uint8_t v) { m_bytes.push_back(v); return *this; }
  VSPayload& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  VSPayload& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  VSPayload& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
  VSPayload& Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); return *this; }
  VSPayload& Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
    return *this;
  }
  const std::vector<uint8_t>& Data() const { return m_bytes; }
  uint8_t* At(size_t n) { return &m_bytes[n]; }

 private:
  std::vector<uint8_t> m_bytes;
};

// How a request differs from the default form (data format 0, reserved 0,
// the table's class and code).
typedef struct _VS_REQUEST_FORM {
  uint8_t ucDataFormat = 0;
  uint16_t usReserved = 0;
  bool bOwnClassCode = false;  // use usClass and usCode below instead of the table's
  uint16_t usClass = 0;
  uint16_t usCode = 0;
} VS_REQUEST_FORM;

// Runs one operation: 6 for a missing drive (or, for a getter, missing
// outputs), 18 for a model the operation is not defined for (logged when the
// table has a line), else the exchange's status. Actions pass null outputs.
int RunVSOperation(VS_OPERATION_ID eId, PDRIVE_INFO pDrive, const VSPayload& payload, unsigned char** ppBuffer,
                   int* pnBufferSize, const VS_REQUEST_FORM& form = VS_REQUEST_FORM());

// The model rules (MODEL_SPAN, IsNvmeModelIn, IsTirnelDrive) are in
// vu/nvme_vs_exchange.h.
