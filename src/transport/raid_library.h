// The RAID controller library path: ATA commands to SATA drives behind a
// MegaRAID controller.
#pragma once

#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

// ATA pass-through to a RAID member, with the arguments of SendATACommand.
int SendATACommandStorelib(PDRIVE_INFO pDrive, void* pDriveHandle, ATA_DATA_TRANSFER DataTransfer,
                           PATA_TASKFILE pTaskFile, PATA_TASKFILE pPreviousTaskFile,
                           unsigned char* pBuffer, int* pnBufferSize, int nTimeOut);
