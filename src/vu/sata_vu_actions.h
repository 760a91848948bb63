// Vendor-unique taskfile writes (opcode FBh, data-out) and actions (FCh,
// no data) of the maker's SATA drives, and the standard sanitize commands
// the maker's tools send (SANITIZE DEVICE, B4h). Registers, time-outs and
// result rules are rows of vu/sata_vu_catalogue.h; the return values are as
// in vu/sata_vu_commands.h. Operations on the caller's register sets clear
// them and leave the drive's answer in them.
#pragma once

#include "cmdset/ata_sanitize.h"
#include "record/drive_info.h"
#include "transport/ata_passthrough.h"
#include "transport/device_handle.h"

// ---- Writes ------------------------------------------------------------------

// uiValue little-endian in bytes 0-3 of one sector; every failure refined
// and logged.
int VUWriteSingleParameter(PDRIVE_INFO pDrive, unsigned char ucParamId, unsigned int uiValue);
int VUWriteSystemParameters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                            PATA_TASKFILE pCurrentTaskFile, int nTimeout);
int VUWriteUserParameters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                          PATA_TASKFILE pCurrentTaskFile, int nTimeout);
int VUConfigWrite(PDRIVE_INFO pDrive, unsigned char ucSectorNum, unsigned char ucCylinderLow,
                  unsigned char ucCylinderHigh, unsigned char* pBuffer, int nBufferSize,
                  PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout);
// SATA only, not behind a RAID controller; the buffer a multiple of 512.
int VULowLevelFormatWithBIBBInput(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                                  PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout);
int VUWriteManufactureData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                           PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout);
// ucSectorCnt sectors of *pnBufferSize bytes; more than it holds gives 6.
int VUWriteNORSector(PDRIVE_INFO pDrive, unsigned char ucSectorNum, unsigned char ucSectorCnt, unsigned char* pBuffer,
                     int* pnBufferSize);

// ---- Actions -------------------------------------------------------------------

int VUSaveParameterData(PDRIVE_INFO pDrive, int nFunctionValue);
int VUSetTemperatureThrottle(PDRIVE_INFO pDrive, unsigned char ucTempMin, unsigned char ucTempMax,
                             unsigned char ucOperation, unsigned char ucEventLog, PATA_TASKFILE pCurrentTaskFile,
                             PATA_TASKFILE pPreviousTaskFile, int nTimeout);
int VURestartFirmware(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                      int nTimeout);
// nStateFlag 0 disables (LBA 7:0 FFh).
int VUEnableDisableVaultSQS(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, int nStateFlag, int nTimeout);
int VUSanitizeFreezeLock(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                         int nTimeout);
// Not behind a RAID controller.
int VULowLevelFormat(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                     int nTimeout);
int VUHighLevelFormat(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                      int nTimeout);
int VUSanitizeAbort(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                    int nTimeout);
int VUEraseAllFTLBlocks(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                        int nTimeout);
int VUEraseAllLogData(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                      int nTimeout);
int VUClearEventandErrorLogs(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                             int nTimeout);
int VUClearSMARTLogs(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                     int nTimeout);
int VUEraseSmartData(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                     int nTimeout);
int VUSOCReset(PDRIVE_INFO pDrive);
int VUEnableDisableImageTypeCheck(PDRIVE_INFO pDrive, bool bEnable);
int VUClearErrorLog(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, int nTimeout);
// Not for G620E, groups A and B, JV620 or drives that are not SATA.
int VUEraseNORSector(PDRIVE_INFO pDrive, unsigned char ucSectorNumber, int nTimeout);
int VUShipDrivePreparation(PDRIVE_INFO pDrive);
// The maker's write protection: the SCT drive status on group E (and for a
// drive that is not SATA, which it refuses), FAh/60h and 61h on groups A and
// B and JV620, FCh/01h and 02h on the other SATA models.
int VUSetWriteProtect(PDRIVE_INFO pDrive);
int VUClearWriteProtect(PDRIVE_INFO pDrive);

// ---- Standard sanitize commands ------------------------------------------------

// SANITIZE DEVICE, BLOCK ERASE EXT with its signature, on the caller's open
// handle, 720 s. A failure is logged and returned.
int VUSanitizeBlockErase(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle);
// SANITIZE STATUS EXT on the caller's handle (or none), 20 s: a SATA drive
// not known to support sanitize is asked first (18 when it does not, 0 and
// nothing sent while it is security-locked). A progress indicator (LBA
// 15:0) without an FFh byte means a sanitize in progress at
// indicator x 100 / 65,536 percent. A failed command is returned, its
// registers still looked at.
int VUGetSanitizeStatus(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, PSANITIZEPROGRESS pSanitizeProgress);
