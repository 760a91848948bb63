// The partner vendor's admin commands on the drives built on its controller
// and firmware (FAh read, FDh write, FCh action without data, F0h log
// marker), and two functions of the Drevik controller (FCh 29h, C4h 69h).
// Each zeroes a command record, fills it, sends it with a time-out of 10 s
// and returns the transport's status; where a failure message is given it is
// logged at error level. The hello, the power-throttle set and disable judge
// the completion too (24 for a rejected command). Fields that share a dword
// are combined without masking: callers keep each argument within its field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"

#pragma pack(push, 1)
// The answer of the partner's hello (512 bytes).
typedef struct _HOLVENARK_HELLO_DATA {
  uint8_t ucNonce[32];       // 0
  uint8_t ucPublicKey[256];  // 32
  uint8_t ucMID[16];         // 288
  uint8_t resvd[208];        // 304
} HOLVENARK_HELLO_DATA, *PHOLVENARK_HELLO_DATA;
static_assert(sizeof(HOLVENARK_HELLO_DATA) == 512, "hello answer is 512 bytes");
static_assert(offsetof(HOLVENARK_HELLO_DATA, ucMID) == 288, "MID at 288");

// Fast cRLC (read-level calibration) settings, from bit 0 upward.
typedef union _CRLC_CMD {
  uint32_t uiDW;
  struct {
    uint8_t ucOp;      // bits 7:0
    uint8_t ucDebug;   // bits 15:8
    uint8_t ucEnable;  // bits 23:16
    uint8_t ucMode;    // bits 31:24
  };
} CRLC_CMD;
static_assert(sizeof(CRLC_CMD) == 4, "CRLC_CMD is one dword");

typedef struct _CRLC_PARAM_CDW13 {
  uint32_t uiHoldOffTime : 16;
  uint32_t uiHoldOffUpdates : 8;
  uint32_t uiIterationMax : 8;
} CRLC_PARAM_CDW13;
typedef struct _CRLC_PARAM_CDW14 {
  uint32_t uiSampleRate : 16;
  uint32_t uiRestartUpdateRate : 16;
} CRLC_PARAM_CDW14;
typedef struct _CRLC_PARAM_CDW15 {
  uint32_t uiEnable : 8;
  uint32_t uiEnDebug : 8;
  uint32_t uiMode : 8;
  uint32_t uiOp : 8;
} CRLC_PARAM_CDW15;
typedef struct _CRLC_PARAMS {
  CRLC_PARAM_CDW13 sCdw13;  // 0
  CRLC_PARAM_CDW14 sCdw14;  // 4
  CRLC_PARAM_CDW15 sCdw15;  // 8
} CRLC_PARAMS;
static_assert(sizeof(CRLC_PARAMS) == 12, "CRLC_PARAMS is 12 bytes");
#pragma pack(pop)

// Bytes of the direct-read answer whose zero bits are counted.
#define SOLVARIN_READ_DIRECT_BYTES 18592

// Reached by the program's commands.
int VUHolvenarkSetPowerThrottle(PDRIVE_INFO pDrive, unsigned long ulPowerStateValue);
int VUHolvenarkDisablePowerThrottle(PDRIVE_INFO pDrive);
int VUSolvarinLogMarker(PDRIVE_INFO pDrive);

// The rest of the partner's catalogue.
int VUHelloNVMESolvarin(PDRIVE_INFO pDrive, PHOLVENARK_HELLO_DATA pHelloData);
int VUSetHolvenarkSerialNumber(PDRIVE_INFO pDrive, unsigned char* pBuffer);  // 20 bytes
int VUSetHolvenarkModelNumber(PDRIVE_INFO pDrive, unsigned char* pBuffer);   // 40 bytes
int VUGetHolvenarkSerialNumber(PDRIVE_INFO pDrive, unsigned char* pBuffer);  // 20 bytes
int VUGetHolvenarkModelNumber(PDRIVE_INFO pDrive, unsigned char* pBuffer);   // 40 bytes
int VUSolvarinSetFastCRLC(PDRIVE_INFO pDrive);
int VUSolvarinClearFastCRLC(PDRIVE_INFO pDrive, int nSampleRate);
// On success *mode = uiMode of the third dword, *sampleRate = the second dword.
int VUSolvarinGetFastCRLC(PDRIVE_INFO pDrive, int* mode, int* sampleRate);
int VUSolvarinGetConfig(PDRIVE_INFO pDrive, unsigned char* pBuffer);  // 6,372 bytes
int VUSolvarinDisableBG(PDRIVE_INFO pDrive);
int VUSolvarinGetFlashFeature(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffSize, int nChannel, int nFlag,
                              int nFeatAddr, int nLun, int nFeatureType);
int VUSolvarinGetEraseCount(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffSize, int nChannel, int nBlock,
                            int nLun);
int VUSolvarinFlashSetFeature(PDRIVE_INFO pDrive, int nChannel, int nFlag, int nFeatAddr, int nLun,
                              int nSetFeatType, int nVal);
int VUSolvarinGetTrim(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nChannel, int nFlag, int nLSB, int nMSB,
                      int nLunInfo, int nReset);
int VUSolvarinSetTrim(PDRIVE_INFO pDrive, int nChannel, int nFlag, int nLSB, int nMSB, int nLunInfo,
                      int nTrimValue, int nReset);
// *pZero = the number of 0 bits in the 18,592-byte answer (0 on a failed
// read); 16 when the scratch buffer cannot be had.
int VUSolvarinReadDirect(PDRIVE_INFO pDrive, uint32_t* pZero, int nChannel, int nLun, int nBlock, int nPage,
                         int nCodeWord, int nOption);
int VUDrevikEnableBG(PDRIVE_INFO pDrive);
int VUDrevikAccessI2c(PDRIVE_INFO pDrive, int nAddress, int nOffset, int nValue, unsigned char* pValue);
