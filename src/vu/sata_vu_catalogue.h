// The catalogue of the maker's SATA vendor-unique taskfile commands: one row
// per command (and per model variant of a command) with its opcode,
// sub-command, sector count, registers, buffer rule, time-out, refusal and
// result rule, and the one function that sends a row. The operations of
// sata_vu_commands.h choose a row by model and fill in their arguments.
#pragma once

#include <cstdint>

#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

#define SATA_VU_WRITE_OPCODE 0xFB
#define SATA_VU_ACTION_OPCODE 0xFC

// The rows, in the order of kSataVuCommands.
typedef enum _SATA_VU_OP {
  // Reads (FAh, data-in).
  VU_OP_GET_POWER_LIMIT_STATUS,
  VU_OP_GET_DEVICE_TEMPERATURE,
  VU_OP_GET_SINGLE_PARAMETER,
  VU_OP_GET_VAULT_SQS_STATUS,
  VU_OP_GET_SYSTEM_PARAMETERS,
  VU_OP_GET_USER_PARAMETERS,
  VU_OP_CONFIG_READ,
  VU_OP_GET_DEVICE_CE_NUMBER,
  VU_OP_GET_BAD_BLOCK_COUNT,
  VU_OP_SCAN_ALL_BAD_BLOCKS,
  VU_OP_GET_SMART_COUNTERS,
  VU_OP_GET_MANUFACTURE_DATA,
  VU_OP_GET_MANUFACTURE_DATA_CONSUMER,
  VU_OP_READ_PROGRAM_COUNTERS,
  VU_OP_SCAN_VIRTUAL_OTP,
  VU_OP_SCAN_FW_RESERVED,
  VU_OP_SCAN_FUSE_ID,
  VU_OP_GET_HW_INFO,
  VU_OP_SCAN_OTP_BAD_BLOCKS,
  VU_OP_SCAN_GROWN_BAD_BLOCKS,
  VU_OP_SCAN_BURN_IN_BAD_BLOCKS,
  VU_OP_SCAN_ALL_BAD_BLOCKS_RESERVED,
  VU_OP_GET_FIRMWARE_VERSION_GROUP_E,
  VU_OP_GET_FIRMWARE_VERSION_CONSUMER,
  VU_OP_GET_FIRMWARE_VERSION_OTHER,
  VU_OP_GET_ONFI_PARAMETER_DATA,
  VU_OP_GET_TRUE_ERASE_COUNT,
  VU_OP_GET_TRUE_ERASE_COUNT_JV62X,
  VU_OP_GET_TRUE_READ_COUNT,
  VU_OP_GET_PROTECTED_STATUS,
  VU_OP_GET_PROTECTED_STATUS_CONSUMER,
  VU_OP_GET_PROTECTED_STATUS_RK593,
  VU_OP_GET_CE_PER_CHANNEL,
  VU_OP_READ_NOR_SECTOR,
  VU_OP_GET_ERROR_RECOVERY_STATISTICS,
  VU_OP_GET_ERROR_RECOVERY_STATISTICS_JV624,
  VU_OP_GET_BACKGROUND_BEC_HISTOGRAM,
  VU_OP_GET_BACKGROUND_BEC_HISTOGRAM_JV624,
  VU_OP_GET_BACKGROUND_SCAN_PARAMETER,
  VU_OP_GET_BFEA_PARAMETER,
  VU_OP_GET_UNIFIED_LOG,
  VU_OP_GET_UNIFIED_LOG_PORVELL,
  VU_OP_GET_VKL_INFO_DATA,
  VU_OP_GET_VRLC_DATA,
  // Writes (FBh, data-out).
  VU_OP_WRITE_SINGLE_PARAMETER,
  VU_OP_WRITE_SYSTEM_PARAMETERS,
  VU_OP_WRITE_USER_PARAMETERS,
  VU_OP_CONFIG_WRITE,
  VU_OP_LOW_LEVEL_FORMAT_BIBB,
  VU_OP_WRITE_MANUFACTURE_DATA,
  VU_OP_WRITE_MANUFACTURE_DATA_CONSUMER,
  VU_OP_WRITE_NOR_SECTOR,
  // Actions (FCh unless noted, no data).
  VU_OP_SAVE_PARAMETER_DATA,
  VU_OP_SET_TEMPERATURE_THROTTLE,
  VU_OP_RESTART_FIRMWARE,
  VU_OP_ENABLE_DISABLE_VAULT_SQS,
  VU_OP_SANITIZE_FREEZE_LOCK,
  VU_OP_LOW_LEVEL_FORMAT,
  VU_OP_LOW_LEVEL_FORMAT_CONSUMER,
  VU_OP_HIGH_LEVEL_FORMAT,
  VU_OP_SANITIZE_ABORT,
  VU_OP_ERASE_ALL_FTL_BLOCKS,
  VU_OP_ERASE_ALL_LOG_DATA,
  VU_OP_CLEAR_EVENT_AND_ERROR_LOGS,
  VU_OP_CLEAR_SMART_LOGS,
  VU_OP_ERASE_SMART_DATA,
  VU_OP_SOC_RESET,
  VU_OP_ENABLE_DISABLE_IMAGE_TYPE_CHECK,
  VU_OP_ENABLE_DISABLE_IMAGE_TYPE_CHECK_RK593,
  VU_OP_CLEAR_ERROR_LOG,
  VU_OP_ERASE_NOR_SECTOR,
  VU_OP_SHIP_DRIVE_PREPARATION,
  VU_OP_SET_WRITE_PROTECT,
  VU_OP_CLEAR_WRITE_PROTECT,
  VU_OP_SET_WRITE_PROTECT_CONSUMER,
  VU_OP_CLEAR_WRITE_PROTECT_CONSUMER,
  VU_OP_SET_WRITE_PROTECT_RK593,
  VU_OP_CLEAR_WRITE_PROTECT_RK593,
  // Standard sanitize commands (B4h).
  VU_OP_SANITIZE_BLOCK_ERASE,
  VU_OP_SANITIZE_STATUS,
  VU_OP_COUNT,
} SATA_VU_OP;

// Where the sector count comes from.
typedef enum _SATA_VU_COUNT_RULE {
  VU_COUNT_FIXED,           // ucCount of the row
  VU_COUNT_BUFFER_SECTORS,  // the buffer size / 512
  VU_COUNT_CALLER,          // the call's count
} SATA_VU_COUNT_RULE;

// What the previous (15:8) register set carries.
typedef enum _SATA_VU_PREVIOUS {
  VU_PREVIOUS_NONE,     // a 28-bit command, no previous set
  VU_PREVIOUS_CLEARED,  // sent all zero
  VU_PREVIOUS_GUARD,    // the guard pair in LBA mid and high
  VU_PREVIOUS_CALL,     // the call's previous LBA low and mid
} SATA_VU_PREVIOUS;

// The sizes of buffer a row accepts; a size that breaks it gives 6 without
// sending.
typedef enum _SATA_VU_BUFFER_RULE {
  VU_BUFFER_NONE,             // no data phase
  VU_BUFFER_ANY,              // the caller's buffer and size
  VU_BUFFER_ANY_CLEARED,      // the caller's, cleared before the read
  VU_BUFFER_EXACT,            // exactly nBufferBytes
  VU_BUFFER_ONE_OF_TWO,       // nBufferBytes or nBufferBytes2
  VU_BUFFER_SECTOR_MULTIPLE,  // a non-zero multiple of 512
  VU_BUFFER_INTERNAL,         // exactly nBufferBytes, the operation's own, cleared first
} SATA_VU_BUFFER_RULE;

typedef enum _SATA_VU_REFUSAL {
  VU_REFUSE_NONE,
  VU_REFUSE_HARD_DRIVE,  // a SATA record of model 0: logged, 18
} SATA_VU_REFUSAL;

typedef enum _SATA_VU_RESULT_RULE {
  VU_RESULT_ATA_ERROR_REFINED,    // 10 becomes the error register's status
  VU_RESULT_ANY_FAILURE_REFINED,  // every failure becomes the error register's status
  VU_RESULT_UNREFINED,            // the transport's status as it came
} SATA_VU_RESULT_RULE;

typedef struct _SATA_VU_COMMAND {
  SATA_VU_OP eOp;
  const char* strOperation;  // the name its logs go under
  uint8_t ucOpcode;
  uint16_t usSubCommand;  // features 7:0 (15:8 for the sanitize commands)
  SATA_VU_COUNT_RULE eCount;
  uint8_t ucCount;
  uint8_t ucDevice;
  SATA_VU_PREVIOUS ePrevious;
  ATA_DATA_TRANSFER eDirection;
  SATA_VU_BUFFER_RULE eBuffer;
  int nBufferBytes;
  int nBufferBytes2;
  int nTimeoutS;  // 0: the caller's
  SATA_VU_REFUSAL eRefusal;
  SATA_VU_RESULT_RULE eResult;
} SATA_VU_COMMAND;

extern const SATA_VU_COMMAND kSataVuCommands[VU_OP_COUNT];

// The arguments of one call of a row.
typedef struct _SATA_VU_CALL {
  uint8_t ucCount;                   // VU_COUNT_CALLER
  uint8_t ucLbaLow, ucLbaMid, ucLbaHigh;  // LBA 7:0, 15:8, 23:16
  uint8_t ucPreviousLbaLow, ucPreviousLbaMid;  // LBA 31:24, 39:32 (VU_PREVIOUS_CALL)
  unsigned char* pBuffer;            // the data buffer (none for rows without data)
  int nBufferSize;
  PATA_TASKFILE pCurrentTaskFile;    // the caller's sets (cleared, the answer left in them), or null
  PATA_TASKFILE pPreviousTaskFile;
  PDRIVEHANDLE pDriveHandle;         // an open handle, or null
  int nTimeout;                      // the caller's time-out (rows with nTimeoutS 0)
} SATA_VU_CALL;

// Sends one row: refusal, buffer rule, registers, the data phase with the
// buffer size as its length, and the result rule. A count the caller gives
// that asks more sectors than the buffer holds gives 6 without sending.
int SendSataVUCommand(PDRIVE_INFO pDrive, SATA_VU_OP eOp, SATA_VU_CALL& call);
// Sends a row whose call carries no more than a buffer (or none), the caller's
// register sets and time-out.
int SendSataVUWithSets(PDRIVE_INFO pDrive, SATA_VU_OP eOp, unsigned char* pBuffer, int nBufferSize,
                       PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout);
