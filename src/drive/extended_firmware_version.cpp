/*
 * Reads a SATA drive's IDENTIFY DEVICE data afresh and takes a firmware revision from it. The
 * command's status decides whether the buffer is worth using, the checksum then confirms it where
 * the path to the drive keeps one, and the model selects the words that hold the text. strOut is
 * written only after these steps, so a failure leaves it as it was.
 */
#include "drive/extended_firmware_version.h"

#include <cstring>

#include "base/buffer_utils.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "drive/model_detection_sata_sas.h"
#include "transport/ata_passthrough.h"

namespace {

constexpr int kIdentifyTimeoutSeconds = 5;
constexpr int kExtendedRevisionWord = 129;
constexpr int kExtendedRevisionChars = 10;

// The checksum is not kept by generic SCSI devices nor passed on by the RAID
// library.
bool SkipsChecksum(const DRIVE_INFO* pDrive) {
  return strncmp(pDrive->strDriveId, "/dev/sg", 7) == 0 || pDrive->sAvagoRaidInfo.bIsMegaRAID;
}

}  // namespace

QPX_STATUS GetExtendedFirmwareVersion(PDRIVE_INFO pDrive, char* strOut) {
  if (!pDrive || !strOut) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  unsigned short aIdentify[256] = {};
  unsigned char* pData = reinterpret_cast<unsigned char*>(aIdentify);
  const int nSize = sizeof(aIdentify);
  ATA_TASKFILE taskFile = {};
  QPX_STATUS status =
      static_cast<QPX_STATUS>(SendIdentifyDevice(pDrive, &taskFile, pData, kIdentifyTimeoutSeconds));
  if (status == QPX_STATUS_ATA_ERROR) {
    status = static_cast<QPX_STATUS>(CheckATAReturnStatus(taskFile.output.ucError));
  }
  // This branch checks the sum even for drives that SkipsChecksum exempts, because after an abort
  // the buffer itself is the only evidence that data arrived.
  if (status == QPX_STATUS_ATA_ERROR_CMD_ABORTED) {
    // An aborted IDENTIFY may still have delivered the data.
    if (ValidateChecksum(pData, nSize) != 0 || CheckEmptyBuffer(pData, nSize) != 0) return status;
  } else if (status != QPX_STATUS_SUCCESS) {
    return status;
  } else if (!SkipsChecksum(pDrive)) {
    QPX_STATUS checksum = static_cast<QPX_STATUS>(ValidateChecksum(pData, nSize));
    if (checksum != QPX_STATUS_SUCCESS) return checksum;
  }

  // The range relies on the order of the enum: a model inserted between K260 and JV310 would be
  // read from words 129-133 too.
  bool bExtended = pDrive->eModel >= K260 && pDrive->eModel <= JV310;
  char strRevision[kExtendedRevisionChars + 1] = {};
  if (bExtended) {
    CopyIdentifyString(aIdentify, kExtendedRevisionWord, kExtendedRevisionChars, strRevision);
  } else {
    CopyIdentifyString(aIdentify, IDD_FIRMWARE_REV_WORD, IDD_FIRMWARE_REV_CHARS, strRevision);
  }
  TrimStartingAndTrailingWhiteSpaces(strRevision);
  RemoveNonAlphaNumericCharacters(strRevision);
  // strRevision holds at most 10 characters and a terminator, which fits the 11 bytes the caller
  // must provide.
  strcpy(strOut, strRevision);
  if (bExtended) {
    LogMessage(__func__, LOGLEVEL_ERROR, "GetExtendedFirmwareVersion DriveName=%s,FWVersion=%s",
               pDrive->strDriveId, strOut);
  }
  return QPX_STATUS_SUCCESS;
}
