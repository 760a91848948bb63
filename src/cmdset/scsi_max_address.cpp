/*
 * Resizes a SAS drive by a read-modify-write of its mode data: ReadResizeModeData fetches it,
 * WriteResizeModeData overwrites the block count and perhaps the block length, then selects it.
 * SetNewMaxAddressSAS runs the pair and checks the range between them, so a rejected value never
 * reaches the drive.
 */
#include "cmdset/scsi_max_address.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/scsi_commands.h"

int ReadResizeModeData(PDRIVE_INFO pDrive, PMODE_PARAM_OP pModeData) {
  memset(pModeData, 0, sizeof(*pModeData));
  // The descriptor must be present and in long LBA form, since WriteResizeModeData stores an
  // 8-byte block count in it.
  int nStatus = ModeSense10(pDrive, true, false, 0, 0, 0, sizeof(*pModeData),
                            reinterpret_cast<unsigned char*>(pModeData));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Mode sense command failed with status %d!\n", nStatus);
    return nStatus;
  }
  // Both are reserved in the parameter list of MODE SELECT.
  memset(pModeData->sHeader.ucModeDataLength, 0, sizeof(pModeData->sHeader.ucModeDataLength));
  pModeData->sHeader.ucDeviceSpecific = 0;
  return QPX_STATUS_SUCCESS;
}

int WriteResizeModeData(PDRIVE_INFO pDrive, PMODE_PARAM_OP pModeData, uint64_t ullNumBlocks,
                        uint32_t uiBlockSize) {
  ScsiPutBigEndian(pModeData->sBlockDesc.ucNumberOfBlocks, 8, ullNumBlocks);
  // With 0 the length read from the drive stays in the buffer and is sent back unchanged.
  if (uiBlockSize != 0) ScsiPutBigEndian(pModeData->sBlockDesc.ucBlockLength, 4, uiBlockSize);
  int nStatus = ModeSelect10(pDrive, true, true, sizeof(*pModeData),
                             reinterpret_cast<unsigned char*>(pModeData));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Mode Select command failed with status %d!\n", nStatus);
  }
  return nStatus;
}

int SetNewMaxAddressSAS(PDRIVE_INFO pDrive, unsigned long long ullNewMaxLBA) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  MODE_PARAM_OP modeData;
  int nStatus = ReadResizeModeData(pDrive, &modeData);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  const unsigned long long ullNativeMax = pDrive->SASDriveInfo.ullNativeMaxAddress;
  // A value equal to the native maximum passes. The mode data was read first, so a failed read is
  // reported before a bad range.
  if (ullNewMaxLBA > ullNativeMax) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Target max address (%llu) is larger than native max (%llu) for %s\n", ullNewMaxLBA,
               ullNativeMax, pDrive->strDriveId);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return WriteResizeModeData(pDrive, &modeData, ullNewMaxLBA, 0);
}
