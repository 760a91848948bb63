// The Replay Protected Memory Block of NVMe drives: RPMB data frames
// exchanged with Security Send and Security Receive, security protocol EAh,
// SP-specific field 0001h. Program the authentication key, read the write
// counter, write and read data, read and write the configuration block that
// protects and locks the boot partitions. Authenticated writes carry an
// HMAC-SHA-256 over the frame from byte 223 to the end of the data, keyed
// with the first 32 bytes of the caller's key text; copies of the key are
// wiped after use. Response MACs are not verified. Result lines are printed
// directly on standard output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"

#pragma pack(push, 1)
typedef struct _RPMBDATAFRAME {
  uint8_t strStuffBytes[191];  // 0
  uint8_t strKey_HMAC[32];     // 191 key (programming) or MAC (authenticated writes)
  uint8_t ucRPMBTarget;        // 223
  uint8_t strNonce[16];        // 224
  uint32_t uiWriteCounter;     // 240
  uint32_t ulAddress;          // 244 first sector
  uint32_t uiSectorCount;      // 248 512-byte sectors
  uint16_t usResult;           // 252
  uint16_t usMessageType;      // 254 RPMB_MESSAGE_TYPE
} RPMBDATAFRAME, *PRPMBDATAFRAME;
static_assert(sizeof(RPMBDATAFRAME) == 256, "RPMB frame is 256 bytes");
static_assert(offsetof(RPMBDATAFRAME, strKey_HMAC) == 191, "key / MAC at 191");
static_assert(offsetof(RPMBDATAFRAME, ucRPMBTarget) == 223, "target at 223");
static_assert(offsetof(RPMBDATAFRAME, uiWriteCounter) == 240, "write counter at 240");
static_assert(offsetof(RPMBDATAFRAME, usResult) == 252, "result at 252");
static_assert(offsetof(RPMBDATAFRAME, usMessageType) == 254, "message type at 254");

typedef struct _RPMBCONFIGBLOCK {
  uint8_t ucBPProtection;  // 0 bit 0: boot partition protection enabled
  uint8_t ucBPLock;        // 1 bit 0: boot partition 0 locked, bit 1: boot partition 1 locked
  uint8_t ucReserved2[510];
} RPMBCONFIGBLOCK, *PRPMBCONFIGBLOCK;
static_assert(sizeof(RPMBCONFIGBLOCK) == 512, "configuration block is 512 bytes");
#pragma pack(pop)

#define RPMB_BP_PROTECTION_ENABLED 0x01
#define RPMB_BPID0_LOCKED 0x01
#define RPMB_BPID1_LOCKED 0x02
#define RPMB_SECTOR_BYTES 512
#define RPMB_KEY_BYTES 32
#define RPMB_MAC_FROM 223  // first byte the MAC covers

typedef enum _RPMB_MESSAGE_TYPE : uint16_t {
  RPMB_PROGRAM_KEY = 1,
  RPMB_READ_WRITE_COUNTER = 2,
  RPMB_DATA_WRITE = 3,
  RPMB_DATA_READ = 4,
  RPMB_RESULT_READ = 5,
  RPMB_CONFIG_BLOCK_WRITE = 6,
  RPMB_CONFIG_BLOCK_READ = 7,
} RPMB_MESSAGE_TYPE;

typedef enum _RPMB_OP_STATUS {
  RPMB_OP_SUCCESS = 0,
  RPMB_OP_GENERAL_FAILURE = 1,
  RPMB_OP_AUTH_FAILURE = 2,
  RPMB_OP_COUNTER_FAILURE = 3,
  RPMB_OP_ADDRESS_FAILURE = 4,
  RPMB_OP_WRITE_FAILURE = 5,
  RPMB_OP_READ_FAILURE = 6,
  RPMB_OP_KEY_NOT_PROGRAMMED = 7,
  RPMB_OP_INVALID_CONFIG_BLOCK = 8,
} RPMB_OP_STATUS;

// The status of a response's result (its low byte): 0, 177 general, 178
// authentication, 6 counter or address, 7 write or read, 179 key not
// programmed, 180 invalid configuration block, 181 anything else (write
// counter expired); the counter, address, write and read failures print
// their line.
int GetQPXStatusFromRPMBStatus(uint16_t usResult);

int RPMBProgramAuthKey(PDRIVE_INFO pDrive, uint32_t uiRPMBTarget, const char* strKey);
int RPMBReadWriteCounter(PDRIVE_INFO pDrive, uint32_t uiRPMBTarget, uint32_t* uiOutWriteCounter);
// Writes the whole 512-byte sectors of ulBufferSize bytes from ulRPMBAddr.
int RPMBDataWrite(PDRIVE_INFO pDrive, uint32_t uiRPMBTarget, const char* strKey, uint32_t ulRPMBAddr,
                  const unsigned char* pBuffer, uint32_t ulBufferSize);
// Appends uiSectorCount sectors from ulRPMBAddr to strOutFile.
int RPMBDataRead(PDRIVE_INFO pDrive, uint32_t uiRPMBTarget, uint32_t ulRPMBAddr, uint32_t uiSectorCount,
                 const char* strOutFile);
int RPMBConfigBlockRead(PDRIVE_INFO pDrive, PRPMBCONFIGBLOCK pRPMBConfigBlock, uint32_t* uiOutCBWriteCounter);
int RPMBConfigBlockWrite(PDRIVE_INFO pDrive, uint32_t uiCBWriteCounter, const RPMBCONFIGBLOCK* sRPMBConfigBlock,
                         const char* strKey);
int RPMBConfigEnableBPProtection(PDRIVE_INFO pDrive, const char* strKey);
int RPMBConfigBPLock(PDRIVE_INFO pDrive, uint32_t uiBPID, uint32_t uiLock, const char* strKey);
