/*
 * Sends two ATA commands that transfer no data, both with a null drive handle; SET FEATURES uses a
 * pair of taskfiles to make room for a 48-bit LBA, while STANDBY IMMEDIATE needs only one.
 */
#include "cmdset/ata_set_features.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"

int AtaSetFeatures(PDRIVE_INFO pDrive, unsigned char ucFeatureCode, unsigned char ucSectorCount,
                   unsigned long long ullLBA) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  ATA_TASKFILE tf, previous;
  memset(&tf, 0, sizeof(tf));
  memset(&previous, 0, sizeof(previous));
  tf.input.ucFeatures = ucFeatureCode;
  tf.input.ucSectorCount = ucSectorCount;
  tf.input.ucCommand = ATA_SET_FEATURES;
  // The LBA has to be set after both taskfiles are zeroed, or the clearing would wipe it out.
  SetLBAInTaskFile(&tf, &previous, ullLBA);
  const int nStatus =
      SendATACommand(pDrive, nullptr, ATA_NO_DATA, &tf, &previous, nullptr, nullptr, ATA_SET_FEATURES_TIMEOUT_S);
  // A failure is logged with all the arguments and still returned, so the caller decides whether
  // it matters.
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Set Features command failed on %s for feature 0x%02X (Count = 0x%02X LBA=0x%llX)\n",
               pDrive->strDriveId, ucFeatureCode, ucSectorCount, ullLBA);
  }
  return nStatus;
}

int StandbyImmediate(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof(tf));
  tf.input.ucCommand = ATA_STANDBY_IMMEDIATE;
  return RefineATAStatus(
      SendATACommand(pDrive, nullptr, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, ATA_STANDBY_TIMEOUT_S), tf);
}
