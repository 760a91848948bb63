/*
 * Sends ATA commands by packing the registers into a SCSI pass-through command block and unpacking
 * the drive's answer from the sense data. SendATACommandClientDrive is the centre: it hands
 * MegaRAID drives to the RAID library path, and for others checks the arguments, builds the block
 * with SetTransferFields and ConvertTaskFileToCdb, sends it, and decodes the sense with
 * SenseInfoToTaskFile. The task file is both input and output, so the answer overwrites the
 * command. The final status is settled in steps, where a later check may replace an earlier
 * result. The IDENTIFY DEVICE functions sit on top and use the read memo.
 */
#include "transport/ata_passthrough.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "transport/raid_passthrough.h"
#include "transport/read_memo.h"
#include "transport/scsi_passthrough.h"

namespace {

// Directly attached SATA drives appear under this name; for them a few read
// commands go out without Ck_Cond.
constexpr const char* kDirectSataPrefix = "/vmfs/devices/disks/t10.ATA";

bool IsCommandWithoutCkCond(uint8_t ucCommand) {
  switch (ucCommand) {
    case 0xEC:  // IDENTIFY DEVICE
    case 0xB0:  // SMART
    case 0x2F:  // READ LOG EXT
    case 0x5C:  // TRUSTED RECEIVE
      return true;
    default:
      return false;
  }
}

// False only when both hold: the path contains the direct SATA name and the command is in the
// list. If such a command comes back with the sense buffer still all zero, it decodes as status 0
// and error 0 and so counts as no ATA error.
bool NeedsCkCond(const DRIVE_INFO* pDrive, uint8_t ucCommand) {
  return !(strstr(pDrive->strDriveId, kDirectSataPrefix) != nullptr && IsCommandWithoutCkCond(ucCommand));
}

// The protocol and transfer bits of bytes 1 and 2 by direction.
void SetTransferFields(ATA_DATA_TRANSFER DataTransfer, PATA_PASSTHROUGH16 pCdb) {
  // Needs a zeroed block: T_Dir stays 0 for data out, and the length fields stay 0 for no data.
  // Extend is set for each direction, so commands without a previous record carry it too, with
  // zeros in their 15:8 bytes.
  pCdb->Extend = 1;
  switch (DataTransfer) {
    case ATA_DATA_IN:
      pCdb->Protocol = ATA_PROTOCOL_PIO_DATA_IN;
      pCdb->T_Length = ATA_T_LENGTH_IN_SECTOR_COUNT;
      pCdb->Byt_Blok = 1;
      pCdb->T_Dir = 1;
      break;
    case ATA_DATA_OUT:
      pCdb->Protocol = ATA_PROTOCOL_PIO_DATA_OUT;
      pCdb->T_Length = ATA_T_LENGTH_IN_SECTOR_COUNT;
      pCdb->Byt_Blok = 1;
      break;
    default:
      pCdb->Protocol = ATA_PROTOCOL_NON_DATA;
      break;
  }
}

// A descriptor-format answer must carry exactly one ATA Status Return
// descriptor.
bool IsMalformedAtaReturn(const SENSE_DATA& sense) {
  // Response codes other than 72h pass, among them fixed format and the 0 of an untouched buffer.
  return sense.ResponseCode == SENSE_RESPONSE_DESCRIPTOR &&
         (sense.AdditionalLength != SENSE_ATA_RETURN_ADDITIONAL_LENGTH ||
          sense.DescriptorCode != SENSE_ATA_RETURN_DESCRIPTOR_CODE ||
          sense.DescriptorLength != SENSE_ATA_RETURN_DESCRIPTOR_LENGTH);
}

// LOGICAL UNIT NOT READY: the drive did not run the command (it is busy);
// the sense then carries no ATA registers.
bool IsNotReadyAnswer(const SENSE_DATA& sense) {
  return IsLogicalUnitNotReady(reinterpret_cast<const unsigned char*>(&sense), sizeof sense);
}

}  // namespace

int SendATACommand(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, ATA_DATA_TRANSFER DataTransfer,
                   PATA_TASKFILE pTaskFile, PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer,
                   int* pnBufferSize, int nTimeOut) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA) return QPX_STATUS_SUCCESS;
  return SendATACommandClientDrive(pDrive, pDriveHandle, DataTransfer, pTaskFile, pPreviousTaskFile,
                                   pBuffer, pnBufferSize, nTimeOut);
}

int SendATACommandClientDrive(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle,
                              ATA_DATA_TRANSFER DataTransfer, PATA_TASKFILE pTaskFile,
                              PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer,
                              int* pnBufferSize, int nTimeOut) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->sAvagoRaidInfo.bIsMegaRAID) {
    return SendATACommandStorelib(pDrive, pDriveHandle, DataTransfer, pTaskFile, pPreviousTaskFile,
                                  pBuffer, pnBufferSize, nTimeOut);
  }

  const bool bHasData = DataTransfer == ATA_DATA_IN || DataTransfer == ATA_DATA_OUT;
  if (DataTransfer != ATA_NO_DATA && !bHasData) return QPX_STATUS_INVALID_PARAMETER;
  if (pTaskFile == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // A data command needs a buffer and a size that is not negative (0 is accepted); a command
  // without data must pass neither.
  if (bHasData ? (pBuffer == nullptr || pnBufferSize == nullptr || *pnBufferSize < 0)
               : (pBuffer != nullptr || pnBufferSize != nullptr)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }

  const uint8_t ucCommand = pTaskFile->input.ucCommand;  // the registers are overwritten by the answer
  ATA_PASSTHROUGH16 cdb;
  memset(&cdb, 0, sizeof cdb);
  SENSE_DATA sense;
  memset(&sense, 0, sizeof sense);
  if (NeedsCkCond(pDrive, pTaskFile->input.ucCommand)) cdb.Ck_Cond = 1;
  SetTransferFields(DataTransfer, &cdb);
  ConvertTaskFileToCdb(pTaskFile, pPreviousTaskFile, &cdb);

  unsigned int nCdbLength = sizeof cdb;
  unsigned int nBufferSize = bHasData ? static_cast<unsigned int>(*pnBufferSize) : 0;
  unsigned int nSenseSize = sizeof sense;
  unsigned int nResidual = 0;
  int nStatus = SendSCSIRequest(pDrive, pDriveHandle, static_cast<SCSI_DATA_TRANSFER>(DataTransfer),
                                reinterpret_cast<unsigned char*>(&cdb), &nCdbLength,
                                bHasData ? pBuffer : nullptr, bHasData ? &nBufferSize : nullptr,
                                reinterpret_cast<unsigned char*>(&sense), &nSenseSize, nTimeOut, &nResidual);
  // On this return and the busy one below, pTaskFile still holds the command, so its output view
  // must not be read as an answer.
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  if (IsNotReadyAnswer(sense)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is not ready (busy), ATA command %02Xh not run\n",
               pDrive->strDriveId, ucCommand);
    return QPX_STATUS_DRIVE_IS_BUSY;
  }

  SenseInfoToTaskFile(&sense, pTaskFile, pPreviousTaskFile);

  // Skipped for a drive whose record names a RAID controller. The registers are still evaluated
  // after a malformed answer, so an ATA error found below replaces this I/O error.
  if (pDrive->SataDriveInfo.eRAIDController == NONE && IsMalformedAtaReturn(sense)) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Error detected in SCSI sense data from %s (%s): 0x%X 0x%X 0x%X 0x%X\n",
               pDrive->strDriveId, pDrive->strSerialNumber, sense.ResponseCode,
               sense.AdditionalLength, sense.DescriptorCode, sense.DescriptorLength);
    nStatus = QPX_STATUS_IO_ERROR;
  }

  const uint8_t ucError = pTaskFile->output.ucError;
  const uint8_t ucAtaStatus = pTaskFile->output.ucStatus;
  // Either sign of failure leads in. Status 51h with error 04h ends as aborted. Status 50h with
  // error 04h is first mapped to aborted and then put back to success below, while status 51h with
  // error 00h gives the general QPX_STATUS_ATA_ERROR.
  if (ucError != 0 || (ucAtaStatus & ATA_STATUS_ERR)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "ATA Command Failed. ATA Status = %02X Error = %02X",
               ucAtaStatus, ucError);
    nStatus = CheckATAReturnStatus(ucError);
  }
  // Ready and seek complete with ERR clear: the error register carries no
  // error, whatever it holds.
  if (ucAtaStatus == ATA_STATUS_READY_SEEK_COMPLETE && ucError != 0) nStatus = QPX_STATUS_SUCCESS;
  // A data-in command that moved no data at all has not answered, whatever
  // its registers say.
  if (DataTransfer == ATA_DATA_IN && nBufferSize != 0 && nResidual >= nBufferSize &&
      nStatus == QPX_STATUS_SUCCESS) {
    // For example 512 bytes asked and a residual of 512; with a residual of 511 the success
    // stands. Only a success is replaced, so an ATA error found above keeps its own code.
    LogMessage(__func__, LOGLEVEL_ERROR, "ATA command %02Xh to %s returned no data (%u bytes asked)\n",
               ucCommand, pDrive->strDriveId, nBufferSize);
    nStatus = QPX_STATUS_IO_ERROR;
  }

  LogMessage(__func__, LOGLEVEL_DEBUG, "\nOUT Taskfile = %02X %02X %02X %02X %02X %02X %02X\n", ucError,
             pTaskFile->output.ucSectorCount, pTaskFile->output.ucSectorNumber,
             pTaskFile->output.ucCylinderLow, pTaskFile->output.ucCylinderHigh,
             pTaskFile->output.ucDevice_Head, ucAtaStatus);
  return nStatus;
}

// Splits a 48-bit address over two records. LBA 010203040506h has 06h, 05h, 04h in the low, mid
// and high registers of pTaskFile and 03h, 02h, 01h in those of pPreviousTaskFile. Apart from
// Extend it leaves bytes 1 and 2 alone, so the direction bits from SetTransferFields survive.
void ConvertTaskFileToCdb(const ATA_TASKFILE* pTaskFile, const ATA_TASKFILE* pPreviousTaskFile,
                          PATA_PASSTHROUGH16 pCdb) {
  pCdb->Opcode = ATA_PASSTHROUGH16_OPCODE;
  if (pPreviousTaskFile != nullptr) {
    pCdb->Extend = 1;
    pCdb->Features15_8 = pPreviousTaskFile->input.ucFeatures;
    pCdb->SectorCount15_8 = pPreviousTaskFile->input.ucSectorCount;
    pCdb->LbaLow15_8 = pPreviousTaskFile->input.ucSectorNumber;
    pCdb->LbaMid15_8 = pPreviousTaskFile->input.ucCylinderLow;
    pCdb->LbaHigh15_8 = pPreviousTaskFile->input.ucCylinderHigh;
  } else {
    pCdb->Features15_8 = 0;
    pCdb->SectorCount15_8 = 0;
    pCdb->LbaLow15_8 = 0;
    pCdb->LbaMid15_8 = 0;
    pCdb->LbaHigh15_8 = 0;
  }
  pCdb->Features7_0 = pTaskFile->input.ucFeatures;
  pCdb->SectorCount7_0 = pTaskFile->input.ucSectorCount;
  pCdb->LbaLow7_0 = pTaskFile->input.ucSectorNumber;
  pCdb->LbaMid7_0 = pTaskFile->input.ucCylinderLow;
  pCdb->LbaHigh7_0 = pTaskFile->input.ucCylinderHigh;
  pCdb->Device = pTaskFile->input.ucDevice_Head;
  pCdb->Command = pTaskFile->input.ucCommand;
}

// Picks the layout by response code: whatever is not fixed format is read as a descriptor, a
// zeroed buffer included. With fixed format pPreviousTaskFile is not touched and still holds what
// the caller sent.
void SenseInfoToTaskFile(const SENSE_DATA* pSenseData, PATA_TASKFILE pTaskFile,
                         PATA_TASKFILE pPreviousTaskFile) {
  if (pSenseData->ResponseCode == SENSE_RESPONSE_FIXED) {
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pSenseData);
    pTaskFile->output.ucError = pBytes[SENSE_FIXED_ERROR];
    pTaskFile->output.ucStatus = pBytes[SENSE_FIXED_STATUS];
    pTaskFile->output.ucDevice_Head = pBytes[SENSE_FIXED_DEVICE];
    pTaskFile->output.ucSectorCount = pBytes[SENSE_FIXED_SECTOR_COUNT];
    pTaskFile->output.ucSectorNumber = pBytes[SENSE_FIXED_LBA_7_0];
    pTaskFile->output.ucCylinderLow = pBytes[SENSE_FIXED_LBA_15_8];
    pTaskFile->output.ucCylinderHigh = pBytes[SENSE_FIXED_LBA_23_16];
    return;
  }
  pTaskFile->output.ucError = pSenseData->Error;
  pTaskFile->output.ucSectorCount = pSenseData->SectorCount7_0;
  pTaskFile->output.ucSectorNumber = pSenseData->LbaLow7_0;
  pTaskFile->output.ucCylinderLow = pSenseData->LbaMid7_0;
  pTaskFile->output.ucCylinderHigh = pSenseData->LbaHigh7_0;
  pTaskFile->output.ucDevice_Head = pSenseData->Device;
  pTaskFile->output.ucStatus = pSenseData->Status;
  // Four of its bytes are replaced; byte 0 keeps the high features byte of the command, so it is
  // not an error value.
  if (pPreviousTaskFile != nullptr) {
    pPreviousTaskFile->output.ucSectorCount = pSenseData->SectorCount15_8;
    pPreviousTaskFile->output.ucSectorNumber = pSenseData->LbaLow15_8;
    pPreviousTaskFile->output.ucCylinderLow = pSenseData->LbaMid15_8;
    pPreviousTaskFile->output.ucCylinderHigh = pSenseData->LbaHigh15_8;
  }
}

// The first matching test decides when several bits are set: 44h gives uncorrectable rather than
// aborted, and 14h gives aborted rather than ID not found. With none of the four set, 00h
// included, the result is the general error.
int CheckATAReturnStatus(uint8_t ucError) {
  if (ucError & ATA_ERROR_UNCORRECTABLE) return QPX_STATUS_ATA_ERROR_UNCORRECTABLE;
  if (ucError & ATA_ERROR_ABORT) return QPX_STATUS_ATA_ERROR_CMD_ABORTED;
  if (ucError & ATA_ERROR_ID_NOT_FOUND) return QPX_STATUS_ATA_ERROR_ID_NOT_FOUND;
  if (ucError & ATA_ERROR_INTERFACE_CRC) return QPX_STATUS_ATA_ERROR_INTERFACE_CRC;
  return QPX_STATUS_ATA_ERROR;
}

int GetIdentifyDeviceDataClientDrive(PDRIVE_INFO pDrive, unsigned char* pIDD) {
  if (pDrive == nullptr || pIDD == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  memset(pIDD, 0, ATA_IDENTIFY_DATA_SIZE);
  ATA_TASKFILE taskFile;
  int nStatus = SendIdentifyDevice(pDrive, &taskFile, pIDD, ATA_IDENTIFY_TIMEOUT_S);
  if (nStatus == QPX_STATUS_ATA_ERROR) nStatus = CheckATAReturnStatus(taskFile.output.ucError);
  return nStatus;
}

int SendIdentifyDevice(PDRIVE_INFO pDrive, PATA_TASKFILE pTaskFile, unsigned char* pIDD, int nTimeOut) {
  if (pDrive == nullptr || pTaskFile == nullptr || pIDD == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // Comes before the memo lookup so that the registers are zero on a hit too;
  // GetIdentifyDeviceDataClientDrive passes in an uninitialised record.
  memset(pTaskFile, 0, sizeof *pTaskFile);
  if (RecallDriveRead(pDrive, DRIVE_READ_ATA_IDENTIFY, 0, pIDD, ATA_IDENTIFY_DATA_SIZE)) return QPX_STATUS_SUCCESS;
  pTaskFile->input.ucSectorCount = 1;
  pTaskFile->input.ucCommand = ATA_IDENTIFY_DEVICE;
  int nSize = ATA_IDENTIFY_DATA_SIZE;
  const int nStatus =
      SendATACommandClientDrive(pDrive, nullptr, ATA_DATA_IN, pTaskFile, nullptr, pIDD, &nSize, nTimeOut);
  // Failures are not kept, so the next call sends the command again.
  if (nStatus == QPX_STATUS_SUCCESS) KeepDriveRead(pDrive, DRIVE_READ_ATA_IDENTIFY, 0, pIDD, ATA_IDENTIFY_DATA_SIZE);
  return nStatus;
}
