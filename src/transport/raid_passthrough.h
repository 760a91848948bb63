// Commands to drives behind a RAID controller, through the RAID controller
// library: ATA commands over SATA tunneling (STP) with the registers carried
// as SATA register FISes, SCSI commands, and NVMe admin commands
// encapsulated for the controller. What the library cannot do is answered
// here, each case with its own status.
#pragma once

#include "record/drive_info.h"
#include "record/raid_layouts.h"
#include "transport/ata_passthrough.h"
#include "transport/nvme_admin.h"
#include "transport/scsi_passthrough.h"

// The host-to-device register FIS of a command: command, features, count
// 7:0, LBA 23:0 and device from the current registers; count 15:8, LBA 47:24
// and features 15:8 from the previous ones (zero without them).
void ConvertTaskfileToFis(PATA_TASKFILE pTaskFile, PATA_TASKFILE pPreviousTaskFile,
                          REGISTER_HOST_TO_DEVICE_FIS_LBA48* pFis);
// The device-to-host register FIS into the output registers: status, error,
// LBA 23:0 and count 7:0 into the current ones; LBA 47:24 and count 15:8
// into the previous ones (when given).
void ConvertFisResponseToTaskfile(REGISTER_DEVICE_TO_HOST_FIS_LBA48* pFisResp, PATA_TASKFILE pTaskFile,
                                  PATA_TASKFILE pPreviousTaskFile);

// One ATA command to the SATA drive ucRaidDeviceId of controller
// ucRaidCtrlID, with the arguments of SendATACommand (pDriveHandle is not
// used). Returns 0, 6 (bad arguments), 7 (library absent or failing), 16
// (no memory) or the drive's error as CheckATAReturnStatus maps it. Data in
// is copied back within the caller's buffer.
int STPPassthru(PDRIVE_INFO pDrive, void* pDriveHandle, ATA_DATA_TRANSFER DataTransfer, PATA_TASKFILE pTaskFile,
                PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer, int* pnBufferSize, int nTimeOut);
// STPPassthru without a handle: the RAID path of SendATACommand.
int SendATACommandStorelib(PDRIVE_INFO pDrive, void* pDriveHandle, ATA_DATA_TRANSFER DataTransfer,
                           PATA_TASKFILE pTaskFile, PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer,
                           int* pnBufferSize, int nTimeOut);

// One SCSI command to a RAID member, with the arguments of SendSCSICommand.
// Returns 0, 6, 7, 16, 18 (not a RAID member) or 21 (drive not ready). Data
// in is copied back within *pnBufferSize, sense (at most 22 bytes) within
// *pnSenseDataSize, which receives the count copied.
int SendSCSICommandStorelib(PDRIVE_INFO pDrive, void* pDriveHandle, SCSI_DATA_TRANSFER DataTransfer,
                            unsigned char* pCdb, unsigned int* pnCdbLength, unsigned char* pBuffer,
                            unsigned int* pnBufferSize, unsigned char* pSenseData, unsigned int* pnSenseDataSize,
                            int nTimeOut);

// One NVMe admin command to a RAID member. The completion goes into CQE and
// uiReturnCode (status code type * 256 + status code) of the command record.
// Returns 0, 7, 16, or the NVMe status as a status of its own (43-52, 41).
int SendNVMEStorelib(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer, int nBufferSize,
                     int nTimeOut);
