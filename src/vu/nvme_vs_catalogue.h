// Vendor-specific commands of the maker's NVMe drives, each a request and a
// response of the vendor-specific protocol (vu/nvme_vs_exchange.h).
//
// Getters hand the answer over in a new buffer (*ppBuffer, freed by the
// caller with free; followed by a zero byte its size *pnBufferSize does not
// count); a missing drive or output gives 6. An answer without data leaves
// both outputs untouched. A model an operation is not defined for gives 18
// (QPX_STATUS_COMMAND_NOT_SUPPORTED) with nothing sent. Every status of the
// exchange can come back (162-176, 201, 202 included).
#pragma once

#include <cstdint>

#include "record/drive_info.h"
#include "vu/nvme_vs_layouts.h"

// ---- Operations the program's commands reach ----------------------------------

// The drive's version information as text (class 3, code 18h; a JSON
// document). Y3 and R7 answer with VUGetPellwickFirmwareVersion instead.
int GetFirmwareVersionNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
// Admin opcode D2h: the 8-byte firmware revision of Y3 and R7.
int VUGetPellwickFirmwareVersion(PDRIVE_INFO pDrive, unsigned char** ppOutputBuffer, int* pnBufferSize);
// Writes a text marker (at most 247 characters, longer texts are cut) into
// one vendor log.
int SetEventLogMarkerNVME(PDRIVE_INFO pDrive, QUVERA_NVME_VS_LOG eNVMEVendorLogPage, const char* strMessage);
int ClearPanicDumpNVME(PDRIVE_INFO pDrive);
int VUCausePanicDump(PDRIVE_INFO pDrive);
int VUSaveDumpFA(PDRIVE_INFO pDrive);

// ---- Catalogue -----------------------------------------------------------------

int GetTotalNandProgramCountNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int GetTotalNandEraseCountNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int GetTotalNandBadBlockCountNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUWriteFConfigData(PDRIVE_INFO pDrive, const unsigned char* pDataBuffer, int nBufferSize);
int VUWriteLocalLog(PDRIVE_INFO pDrive, const NVME_MIRO_VS_WRITE_LOCAL_LOG* pLogRequest);
int VUWriteManufactureDataNVME(PDRIVE_INFO pDrive, const unsigned char* pDataBuffer, int nBufferSize);
int GetNandBlockEraseCountNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                               uint16_t usBlockCount, unsigned char** ppBuffer, int* pnBufferSize);
int GetNandBlockReadCountNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                              uint16_t usBlockCount, unsigned char** ppBuffer, int* pnBufferSize);
int GetDriveConfigDataNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
// The partner vendor's drives take admin opcode C4h instead (1,200 s).
int LowLevelFormatNVME(PDRIVE_INFO pDrive, uint64_t ullOptions);
int ClearEventLogNVME(PDRIVE_INFO pDrive);
int ClearEventLogNANDNVME(PDRIVE_INFO pDrive);
int ClearEventLogBufferNVME(PDRIVE_INFO pDrive);
// Append the answer to the file Outfile (8 when it cannot be opened or
// written).
int GetUNELNVME(PDRIVE_INFO pDrive, const char* Outfile);
int GetVTSweepNVME(PDRIVE_INFO pDrive, uint8_t ucCH, uint8_t ucCE, uint8_t ucLUN, uint16_t Nandblk, uint16_t page,
                   uint16_t Stepsize, uint16_t VTstop, uint8_t BlkType, const char* Outfile);
int GetDefectListNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN, unsigned char** ppBuffer,
                      int* pnBufferSize);
int GetNANDParameterPageNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                             unsigned char** ppBuffer, int* pnBufferSize);
int GetNANDErrorRecoveryStatisticsNVME(PDRIVE_INFO pDrive, uint32_t uiSeqHandle, unsigned char** ppBuffer,
                                       int* pnBufferSize);
int GetRawDriveConfigDataNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUGetMIDNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUReadManufacturingDataNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUGetBFMInfoNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize, uint32_t uiProcessObj);
int VUGetBFSInfoNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize, uint32_t uiProcessObj);
int VUConfigureDebugLog(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize, uint32_t nValue);
// pHwEventRegValue: 15 register values.
int VUManageHwEventLog(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize,
                       const uint32_t* pHwEventRegValue);
int VUReadFoMDataNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int ReadNvmeVUData(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize, uint16_t usCmdClass,
                   uint16_t usCmdCode, uint8_t ucCH, uint8_t ucCE, uint8_t ucLun);
int VUWriteMConfigData(PDRIVE_INFO pDrive, const unsigned char* pDataBuffer, int nBufferSize);
int VUReadMConfigDataNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUReadFConfigDataNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int TriggerMirovelleWorkloadLogRecord(PDRIVE_INFO pDrive);

// NAND trims: 15 addresses of a table per call, window nItr (6 for an
// iteration past the table's end).
int VUGetUlmarvRLCNandTrimsNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                                unsigned char** ppBuffer, int* pnBufferSize, int nItr);
int VUGetUlmarNandTempcoTrimsNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                                  unsigned char** ppBuffer, int* pnBufferSize, int nItr);
int VUGetTirnelCRLCNANDTrimsNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                                 unsigned char** ppBuffer, int* pnBufferSize, int nItr);
int VUGetTirnelNANDTrimsNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                             unsigned char** ppBuffer, int* pnBufferSize, int nItr);
// nTrimCnt (1-15) consecutive addresses of the NAND trim table from
// nStartOffset (6 outside the table).
int GetAvailableTirnelNANDTrims(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                                unsigned char** ppBuffer, int* pnBufferSize, int nStartOffset, int nTrimCnt);

int VUGetVTSweepNVME(PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN, uint16_t usPage,
                     unsigned char** ppBuffer, int* pnBufferSize);
int VUGetNANDUnifiedEventLog(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUGetBackgroundScanBEC(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize, uint16_t usCmdCode);
int VUGetVSParser(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUGetUARTBuffer(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUGetVKLInfo(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUGetVKLDPTInfo(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
// pnInputPayload: optional 32-bit payload.
int VUGetUnifiedEventLog(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize,
                         const uint32_t* pnInputPayload);
int VUGetUnifiedEventLogThreshold(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
int VUDisableUART(PDRIVE_INFO pDrive);

// Reads nPageNum pages of 256 bytes of the SPI NOR flash from nStartPage, in
// chunks of up to 128 pages, into one new buffer of at most 2 MiB (more than
// 8,192 pages: 6 before anything is sent; none: an empty result).
int VUReadSPINOR(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize, int nStartPage, int nPageNum);
// Erases sectors nStartSector to nStartSector + nOffset - 1, one request
// each; the first failure ends it.
int VUEraseNORSectorNVME(PDRIVE_INFO pDrive, int nStartSector, int nOffset);

// A request built by the caller.
typedef struct _NVME_VS_PARAM {
  int nParamSize;
  const void* pData;
} NVME_VS_PARAM;

typedef struct _NVME_VS_CMD {
  uint16_t usCmdClass;
  uint16_t usCmdCode;
  uint32_t uiPayloadSize;
  unsigned char* pDataBuffer;  // in: the payload (optional); out: the answer (freed by the caller)
  int nOutputBufferSize;       // out: the answer's length
} NVME_VS_CMD;

typedef struct _NVME_VS_CMD_INPUT {
  NVME_VS_CMD sCmd;
  int nParameterCount;          // without pDataBuffer: parameters concatenated as the payload
  const NVME_VS_PARAM* pParams;
} NVME_VS_CMD_INPUT;

int NVMERequestVUCmd(PDRIVE_INFO pDrive, NVME_VS_CMD_INPUT* sInput);
