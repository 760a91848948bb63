// Vendor-unique taskfile reads of the maker's SATA drives (opcode FAh,
// data-in, a sub-command in the features register); their registers, buffer
// rules and time-outs are rows of vu/sata_vu_catalogue.h. Callers bracket
// them with the unlock and lock of vu/sata_vu_unlock.h where the drive
// requires it.
//
// Every operation returns a status: 0; 11-14 or 10 from the error register
// of an ATA error (some operations refine every failure, a few none: see the
// catalogue); 6 for a buffer size the operation does not accept, without
// sending; 18 with "Command not supported for hard drive" logged for a SATA
// record of model 0 where the catalogue refuses it. A drive that is not SATA
// gets nothing sent and 0 from the transport. Time-outs are in seconds.
#pragma once

#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

// Results read from the first bytes of a 512-byte answer.
int VUGetPowerLimitStatus(PDRIVE_INFO pDrive, unsigned int& uiPowerLimitStatus);  // bytes 0-3 big-endian
int VUGetDeviceTemperature(PDRIVE_INFO pDrive, unsigned int& uiTemperature);     // bytes 0-3 little-endian
int VUGetSingleParameter(PDRIVE_INFO pDrive, unsigned char ucParamId, unsigned int* puiValue);  // big-endian
int VUGetCEPerChannel(PDRIVE_INFO pDrive, unsigned char& ucCEPerChannel);        // byte 0
// Write protection: bIsWriteProtected = (data byte 0 is 1); left unchanged on
// a failure.
int VUGetProtectedStatus(PDRIVE_INFO pDrive, bool& bIsWriteProtected);

// Reads on the caller's register sets and time-out.
int VUGetVaultSQSStatus(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, unsigned char* pBuffer, int nBufferSize,
                        int nTimeout);
int VUGetSystemParameters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, PATA_TASKFILE pCurrentTaskFile,
                          PATA_TASKFILE pPreviousTaskFile, int nTimeout);
int VUGetUserParameters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, PATA_TASKFILE pCurrentTaskFile,
                        PATA_TASKFILE pPreviousTaskFile, int nTimeout);
int VUConfigRead(PDRIVE_INFO pDrive, unsigned char ucSectorNum, unsigned char ucCylinderLow,
                 unsigned char ucCylinderHigh, unsigned char* pBuffer, int nBufferSize,
                 PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout);
int VUGetBadBlockCount(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, PATA_TASKFILE pCurrentTaskFile,
                       PATA_TASKFILE pPreviousTaskFile, int nTimeout);
// ucSectorCount sectors; more than nBufferSize holds gives 6.
int VUScanAllBadBlocks(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char ucSectorCount,
                       unsigned char ucCylinderLow, unsigned char ucCylinderHigh, unsigned char ucPreSectorNo,
                       PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout);
int VUGetSMARTCounters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, PATA_TASKFILE pCurrentTaskFile,
                       PATA_TASKFILE pPreviousTaskFile, int nTimeout);
int VUGetManufactureData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                         PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout);

// Reads into the caller's buffer, of the size the catalogue names.
int VUGetDeviceCENumber(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUReadProgramCounters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUScanVirtualOTP(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUScanFWReserved(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUScanFuseId(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);  // 1,024 or 2,048
// RK710, S3W50 and JV880 only.
int VUGetHwInfo(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUScanOTPBadBlocks(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUScanGrownBadBlocks(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUScanBurnInBadBlocks(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUScanAllBadBlocksReserved(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
// The firmware version block: 12h with 3 sectors on group E (and drives that
// are not SATA), 21h with 2 on groups A and B and JV620 (a buffer of 1,024
// or 2,048 bytes), 12h with 4 on the other SATA models.
int VUGetFirmwareVersion(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUGetONFIParameterData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
// LBA 7:0 = ucCE x 16 + (ucChannel & 0Fh); the buffer a multiple of 512.
int VUGetTrueEraseCountClientDrive(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                                   unsigned char ucChannel, unsigned char ucCE);
int VUGetTrueReadCountClientDrive(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                                  unsigned char ucChannel, unsigned char ucCE);
// ucSectorCnt sectors of *pnBufferSize bytes; more than it holds gives 6.
int VUReadNORSector(PDRIVE_INFO pDrive, unsigned char ucSectorNum, unsigned char ucSectorCnt, unsigned char* pBuffer,
                    int* pnBufferSize);
int VUGetErrorRecoveryStatistics(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUGetBackGroundBECHistogram(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUGetBackGroundScanParameter(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUGetBFEAParameter(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUGetUnifiedLog(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char ucSectoNumber);
int VUGetUnifiedLogPorvell(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char ucSectoNumber);
int VUGetVKLInfoData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUGetVRLCData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned int uiCylinderLow,
                  unsigned int uiCylinderHigh);
