#include "transport/raid_library.h"

#include "base/status.h"

// The RAID controller library path is not built yet: until it is, commands
// for RAID members are refused as not supported.
int SendATACommandStorelib(PDRIVE_INFO pDrive, void* pDriveHandle, ATA_DATA_TRANSFER DataTransfer,
                           PATA_TASKFILE pTaskFile, PATA_TASKFILE pPreviousTaskFile,
                           unsigned char* pBuffer, int* pnBufferSize, int nTimeOut) {
  (void)pDrive;
  (void)pDriveHandle;
  (void)DataTransfer;
  (void)pTaskFile;
  (void)pPreviousTaskFile;
  (void)pBuffer;
  (void)pnBufferSize;
  (void)nTimeOut;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}
