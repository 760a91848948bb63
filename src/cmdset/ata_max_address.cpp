/*
 * Reads and sets the highest address a SATA drive offers. Two command families do the same job,
 * and the caller picks one with bUseAMAX; both carry the 48-bit address in a current and a
 * previous register set. The native maximum ends up in the drive record, while the accessible one
 * is worked out from fresh identify data and handed back to the caller.
 */
#include "cmdset/ata_max_address.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_identify_read.h"

namespace {
constexpr int kWordMaxLba = 100;  // words 100-103: number of user addressable sectors
}  // namespace

int AtaGetNativeMaxAddress(PDRIVE_INFO pDrive, void* pDriveHandle, bool bUseAMAX) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  ATA_TASKFILE tf, previous;
  memset(&tf, 0, sizeof(tf));
  memset(&previous, 0, sizeof(previous));
  // The value is 0, so it can be set for both commands; only 78h uses it to select the function.
  tf.input.ucFeatures = ATA_AMAX_GET_NATIVE;
  tf.input.ucCommand = bUseAMAX ? ATA_ACCESSIBLE_MAX_ADDRESS : ATA_READ_NATIVE_MAX_EXT;
  const int nStatus = SendATACommand(pDrive, static_cast<PDRIVEHANDLE>(pDriveHandle), ATA_NO_DATA, &tf, &previous,
                                     nullptr, nullptr, ATA_MAX_ADDRESS_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get native max address from %s", pDrive->strDriveId);
    // The record keeps its former ullNativeMaxAddress. The status is passed on without
    // RefineATAStatus, so an ATA error stays the general 10.
    return nStatus;
  }
  GetLBAFromTaskFile(tf, previous, pDrive);
  return QPX_STATUS_SUCCESS;
}

int AtaSetAccessibleMaxAddress(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned long long ullMaxAddress,
                               bool bUseAMAX) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  ATA_TASKFILE tf, previous;
  memset(&tf, 0, sizeof(tf));
  memset(&previous, 0, sizeof(previous));
  tf.input.ucFeatures = bUseAMAX ? ATA_AMAX_SET_ACCESSIBLE : 0;
  tf.input.ucSectorCount = bUseAMAX ? 0 : 1;
  tf.input.ucCommand = bUseAMAX ? ATA_ACCESSIBLE_MAX_ADDRESS : ATA_SET_MAX_ADDRESS_EXT;
  // Fills only the LBA registers, after the clearing above; bits 47:24 go into the previous set.
  SetLBAInTaskFile(&tf, &previous, ullMaxAddress);
  const int nStatus = SendATACommand(pDrive, static_cast<PDRIVEHANDLE>(pDriveHandle), ATA_NO_DATA, &tf, &previous,
                                     nullptr, nullptr, ATA_MAX_ADDRESS_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to set accessible max address on %s", pDrive->strDriveId);
  return nStatus;
}

int GetMaxAccessibleLBA(PDRIVE_INFO pDrive, long long* llMaxLBA) {
  if (!pDrive || !llMaxLBA) return QPX_STATUS_INVALID_PARAMETER;
  *llMaxLBA = 0;
  unsigned short ausIdentify[ATA_IDENTIFY_DATA_SIZE / 2];
  const int nStatus = ReadIdentifyWords(pDrive, ausIdentify);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  unsigned long long ullSectors = 0;
  // Word 103 is the highest, so the loop runs downwards: words 100-103 of 0, 1, 0, 0 give 65536
  // sectors and a maximum LBA of 65535. Four zero words give -1.
  for (int i = 3; i >= 0; --i) ullSectors = ullSectors << 16 | IdentifyWordAt(ausIdentify, kWordMaxLba + i);
  *llMaxLBA = static_cast<long long>(ullSectors) - 1;
  return QPX_STATUS_SUCCESS;
}
