// The one path of every SCSI command (and, wrapped in ATA PASS-THROUGH(16),
// of every ATA command) to a SATA or SAS drive: one SG_IO request on the
// drive's disk device.
#pragma once

#include "record/drive_info.h"
#include "transport/device_handle.h"

typedef enum _SCSI_DATA_TRANSFER {
  SCSI_NO_DATA = 0,
  SCSI_DATA_IN = 1,
  SCSI_DATA_OUT = 2,
} SCSI_DATA_TRANSFER;

// Longest command block the transport sends (6, 10, 12 and 16 are used).
#define SCSI_MAX_CDB_LENGTH 16

// Sends one command block. pDriveHandle is an open handle, or null: the drive
// is then opened (and its lock file held) for the one command. The lengths
// are given by pointer and never written back; the time-out is in seconds
// and goes to the host in milliseconds. Returns
//   0  done (for a SATA drive also with a SCSI status but no check
//      condition: the ATA registers in the sense data judge the command)
//   6  bad direction, a command length outside 1..16, a missing buffer or a
//      negative time-out
//   7  the request failed, a check condition was reported, or a SAS drive
//      answered with a non-zero SCSI status
//  33  a check condition whose sense is LOGICAL UNIT NOT READY: the drive
//      is busy and did not run the command
//   and the status of OpenDrive when no handle was given.
int SendSCSICommand(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, SCSI_DATA_TRANSFER DataTransfer,
                    unsigned char* pCdb, unsigned int* pnCdbLength, unsigned char* pBuffer,
                    unsigned int* pnBufferSize, unsigned char* pSenseData,
                    unsigned int* pnSenseDataSize, int nTimeOut);

// SendSCSICommand that also hands back the host's residual count (the data
// bytes not transferred) in *pnResidual, when that is given.
//
// A device that let a command time out is not asked again in this run
// (run_scope.h) unless ForgetDeviceTimeOut lets it: every later command to
// it answers 7 at once, without a request. A command
// that is not a plain read drops the device's kept reads (read_memo.h).
int SendSCSIRequest(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, SCSI_DATA_TRANSFER DataTransfer,
                    unsigned char* pCdb, unsigned int* pnCdbLength, unsigned char* pBuffer,
                    unsigned int* pnBufferSize, unsigned char* pSenseData,
                    unsigned int* pnSenseDataSize, int nTimeOut, unsigned int* pnResidual);

// True when nBytes of sense data (fixed or descriptor format) say NOT READY
// with LOGICAL UNIT NOT READY (sense key 2h, ASC 04h, any ASCQ).
bool IsLogicalUnitNotReady(const unsigned char* pSense, unsigned int nBytes);

// True when a command to the drive's device timed out in this run.
bool HasDeviceTimedOut(const DRIVE_INFO* pDrive);

// Forgets the timed-out devices (at the end of a run).
void ForgetTimedOutDevices();

// Lets commands reach the drive's device again after a time-out, for a
// clean-up that undoes a change this run made to the drive. A new time-out
// marks the device again.
void ForgetDeviceTimeOut(const DRIVE_INFO* pDrive);
