/*
 * Sends one ATA, SCSI or NVMe admin command to a drive behind a RAID controller and turns the
 * answer into a status of this program. The three senders follow one path: check the arguments,
 * set the library up if needed, build a zeroed byte record of header plus data, and send it with
 * ProcessStorelibCommand. The library answers in that same record, so the header is read out again
 * afterwards before registers, sense, completion or data go back to the caller. A failure of the
 * library itself is told apart from an error the drive reports, and only the latter is decoded.
 * The record lives only for the call; the state that outlasts it is the library session and the
 * reads kept in read_memo.
 */
#include "transport/raid_passthrough.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/log.h"
#include "transport/raid_library.h"
#include "transport/read_memo.h"

namespace {

constexpr const char kModule[] = "Storelib";
constexpr uint16_t kMaxTimeout = 0xFFFF;

// A vendor opcode that carries data to the drive although its transfer bits
// say otherwise.
constexpr uint8_t kNvmeVendorWrite = 0x81;

// The NVMe status (SCT * 256 + SC) of an error → our status.
const struct {
  // The key joins both codes in one number: 0x106 is status code type 1 with status code 06h.
  // NvmeErrorStatus searches row by row for an exact match, so the order of rows is free but a key
  // must not appear twice, since the first row wins.
  uint32_t uiNvmeStatus;
  int nStatus;
} kNvmeStatusTable[] = {
    {0x001, QPX_STATUS_NVME_ERROR_INVALID_OPCODE},
    {0x002, QPX_STATUS_NVME_ERROR_INVALID_FIELD},
    {0x004, QPX_STATUS_NVME_ERROR_DATA_TRANSFER_ERROR},
    {0x005, QPX_STATUS_NVME_ERROR_POWER_LOSS_ABORT},
    {0x006, QPX_STATUS_NVME_ERROR_INTERNAL_DEV_ERROR},
    {0x007, QPX_STATUS_NVME_ERROR_COMMAND_ABORT},
    {0x00B, QPX_STATUS_NVME_ERROR_INVALID_NAMESPACE},
    {0x106, QPX_STATUS_INVALID_FIRMWARE_SLOT},
    {0x107, QPX_STATUS_NVME_ERROR_INVALID_FIRMWARE_IMAGE},
    {0x109, QPX_STATUS_NVME_ERROR_INVALID_LOG_PAGE},
    {0x10A, QPX_STATUS_NVME_ERROR_INVALID_FORMAT},
};

// Looks for an exact match, and gives a value without a row the general I/O error: 0x10A becomes
// QPX_STATUS_NVME_ERROR_INVALID_FORMAT, while 0x003 has no row and becomes QPX_STATUS_IO_ERROR.
// Success (0) has no row either, so the caller must test for it first.
int NvmeErrorStatus(uint32_t uiStatusField) {
  for (const auto& row : kNvmeStatusTable) {
    if (row.uiNvmeStatus == uiStatusField) return row.nStatus;
  }
  return QPX_STATUS_IO_ERROR;
}

// Clamps instead of casting, because a plain cast would wrap: 65536 would become 0 and 70000 would
// become 4464. Here both give 65535, and a negative value gives 0.
uint16_t TimeoutField(int nTimeOut) {
  if (nTimeOut < 0) return 0;
  return nTimeOut > kMaxTimeout ? kMaxTimeout : static_cast<uint16_t>(nTimeOut);
}

// The library is set up on first use; without it nothing is sent.
bool LibraryReady() {
  if (IsStorelibInitialized()) return true;
  const QPX_STATUS eStatus = InitStorelib();
  if (eStatus == QPX_STATUS_SUCCESS) return true;
  LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to load storelib API, return status of %d.", eStatus);
  return false;
}

// Bytes of a data area that may be copied back: what the caller's buffer
// holds, what was asked for, and what the record holds after nOffset.
size_t CopyBackLength(size_t nCallerSize, size_t nAnswered, size_t nRecordSize, size_t nOffset) {
  // Tested before the subtraction, which is unsigned and would wrap to a huge length for an offset
  // past the end.
  if (nOffset >= nRecordSize) return 0;
  size_t n = nRecordSize - nOffset;
  if (nAnswered < n) n = nAnswered;
  if (nCallerSize < n) n = nCallerSize;
  return n;
}

// A zeroed record of nSize bytes, or false when it cannot be allocated.
bool AllocateRecord(std::vector<unsigned char>* pRecord, size_t nSize) {
  try {
    pRecord->assign(nSize, 0);
  } catch (const std::bad_alloc&) {
    LogMessage(kModule, LOGLEVEL_DEBUG, "Memory allocation failed\n");
    return false;
  }
  return true;
}

}  // namespace

// The previous registers hold the high byte of each pair. For LBA 0x123456789A the current sector
// number, cylinder low and cylinder high are 9A, 78 and 56, and the previous ones are 34, 12 and
// 00.
void ConvertTaskfileToFis(PATA_TASKFILE pTaskFile, PATA_TASKFILE pPreviousTaskFile,
                          REGISTER_HOST_TO_DEVICE_FIS_LBA48* pFis) {
  // Clears the fields not set below, and also the high bytes when the function returns early
  // without previous registers.
  memset(pFis, 0, sizeof *pFis);
  pFis->ucFisType = FIS_TYPE_REGISTER_H2D;
  // Marks the FIS as carrying a command; without this bit a register FIS is taken as a device
  // control update.
  pFis->ucFlags = FIS_H2D_COMMAND_BIT;
  pFis->ucCommand = pTaskFile->input.ucCommand;
  pFis->ucFeatures = pTaskFile->input.ucFeatures;
  pFis->ucCount = pTaskFile->input.ucSectorCount;
  pFis->ucLbaLow = pTaskFile->input.ucSectorNumber;
  pFis->ucLbaMid = pTaskFile->input.ucCylinderLow;
  pFis->ucLbaHigh = pTaskFile->input.ucCylinderHigh;
  pFis->ucDevice = pTaskFile->input.ucDevice_Head;
  if (pPreviousTaskFile == nullptr) return;
  pFis->ucCountExp = pPreviousTaskFile->input.ucSectorCount;
  pFis->ucLbaLowExp = pPreviousTaskFile->input.ucSectorNumber;
  pFis->ucLbaMidExp = pPreviousTaskFile->input.ucCylinderLow;
  pFis->ucLbaHighExp = pPreviousTaskFile->input.ucCylinderHigh;
  pFis->ucFeaturesExp = pPreviousTaskFile->input.ucFeatures;
}

// The reverse of ConvertTaskfileToFis for the answer. Without previous registers the high bytes of
// LBA and count are dropped, so a caller that needs a 48-bit result must pass them. The device
// register is not handed back.
void ConvertFisResponseToTaskfile(REGISTER_DEVICE_TO_HOST_FIS_LBA48* pFisResp, PATA_TASKFILE pTaskFile,
                                  PATA_TASKFILE pPreviousTaskFile) {
  pTaskFile->output.ucStatus = pFisResp->ucStatus;
  pTaskFile->output.ucError = pFisResp->ucError;
  pTaskFile->output.ucSectorNumber = pFisResp->ucLbaLow;
  pTaskFile->output.ucCylinderLow = pFisResp->ucLbaMid;
  pTaskFile->output.ucCylinderHigh = pFisResp->ucLbaHigh;
  pTaskFile->output.ucSectorCount = pFisResp->ucCount;
  if (pPreviousTaskFile == nullptr) return;
  pPreviousTaskFile->output.ucSectorNumber = pFisResp->ucLbaLowExp;
  pPreviousTaskFile->output.ucCylinderLow = pFisResp->ucLbaMidExp;
  pPreviousTaskFile->output.ucCylinderHigh = pFisResp->ucLbaHighExp;
  pPreviousTaskFile->output.ucSectorCount = pFisResp->ucCountExp;
}

int STPPassthru(PDRIVE_INFO pDrive, void* pDriveHandle, ATA_DATA_TRANSFER DataTransfer, PATA_TASKFILE pTaskFile,
                PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer, int* pnBufferSize, int nTimeOut) {
  (void)pDriveHandle;
  // Directions other than in, out and none are refused below. A data command needs both pointers
  // even for length 0, which then sends the header alone.
  const bool bHasData = DataTransfer == ATA_DATA_IN || DataTransfer == ATA_DATA_OUT;
  if (pDrive == nullptr || pTaskFile == nullptr || (DataTransfer != ATA_NO_DATA && !bHasData)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (bHasData && (pBuffer == nullptr || pnBufferSize == nullptr || *pnBufferSize < 0)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (!LibraryReady()) return QPX_STATUS_IO_ERROR;

  const size_t nDataLength = bHasData ? static_cast<size_t>(*pnBufferSize) : 0;
  std::vector<unsigned char> record;
  if (!AllocateRecord(&record, sizeof(SL_STP_PASSTHRU_T) + nDataLength)) return QPX_STATUS_MALLOC_FAILED;
  // The header is filled in a local and copied into the byte record, and copied out again after
  // the call, so the bytes are never accessed through a struct pointer.
  SL_STP_PASSTHRU_T header;
  memset(&header, 0, sizeof header);
  header.targetId = pDrive->sAvagoRaidInfo.ucRaidDeviceId;
  header.dir = DataTransfer == ATA_DATA_IN ? SL_DIR_READ : DataTransfer == ATA_DATA_OUT ? SL_DIR_WRITE : SL_DIR_NONE;
  header.timeout = TimeoutField(nTimeOut);
  header.stpFlags = DataTransfer == ATA_DATA_IN    ? SL_STP_FLAGS_DATA_IN
                    : DataTransfer == ATA_DATA_OUT ? SL_STP_FLAGS_DATA_OUT
                                                   : SL_STP_FLAGS_NO_DATA;
  ConvertTaskfileToFis(pTaskFile, pPreviousTaskFile, &header.fis);
  // Announces room for one register FIS. The field is read again after the call, when it helps to
  // locate the data.
  header.fisResponseLen = sizeof(REGISTER_DEVICE_TO_HOST_FIS_LBA48);
  header.dataLen = static_cast<uint32_t>(nDataLength);
  memcpy(record.data(), &header, sizeof header);
  if (DataTransfer == ATA_DATA_OUT && nDataLength != 0) {
    memcpy(record.data() + sizeof header, pBuffer, nDataLength);
  }

  // A command that may change the drive drops the reads kept for it.
  ATA_PASSTHROUGH16 cdb;
  // This block is not sent. IsReadOnlyCommandBlock judges command blocks, so the registers are put
  // into that form just for the test. SMART (B0h) with feature D0h, for example, counts as a read,
  // while feature D8h does not.
  memset(&cdb, 0, sizeof cdb);
  ConvertTaskFileToCdb(pTaskFile, pPreviousTaskFile, &cdb);
  if (!IsReadOnlyCommandBlock(reinterpret_cast<const unsigned char*>(&cdb), sizeof cdb)) {
    // Done before sending, so the kept reads are gone even when the command then fails, as the
    // drive may have changed all the same.
    ForgetDriveReads(pDrive->strDriveId);
  }

  // The controller is chosen by this call's argument, the drive by targetId inside the record. The
  // size covers header and data together.
  const int nResult = ProcessStorelibCommand(SL_CMD_TYPE_PASSTHRU, SL_STP_PASSTHRU, pDrive->sAvagoRaidInfo.ucRaidCtrlID,
                                             nullptr, record.data(), static_cast<uint32_t>(record.size()));
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_DEBUG, "STPPassthru : ProcessLibCommandCall failed for %02X/%02X; rval = 0x%X\n",
               pTaskFile->input.ucCommand, pTaskFile->input.ucFeatures, static_cast<unsigned int>(nResult));
    // The caller's registers and buffer are still untouched at this point.
    return QPX_STATUS_IO_ERROR;
  }

  memcpy(&header, record.data(), sizeof header);
  // Runs before the error test, so the caller gets the status and error registers of a failed
  // command too.
  ConvertFisResponseToTaskfile(&header.fisResponse, pTaskFile, pPreviousTaskFile);
  int nStatus = QPX_STATUS_SUCCESS;
  // ERR ends the command in error, whatever the other status bits say.
  if (header.fisResponse.ucStatus & ATA_STATUS_ERR) {
    LogMessage(kModule, LOGLEVEL_ERROR, "ATA Command Failed. ATA Status = %02X Error = %02X",
               header.fisResponse.ucStatus, header.fisResponse.ucError);
    nStatus = CheckATAReturnStatus(header.fisResponse.ucError);
  }
  if (DataTransfer == ATA_DATA_IN) {
    // The data starts after the response, whose length is taken from the returned header. An
    // offset past the end of the record makes CopyBackLength give 0, and nothing is copied. This
    // step also runs after a drive error, so the caller can receive data together with a failure
    // status. *pnBufferSize is left as it was.
    const size_t nOffset = offsetof(SL_STP_PASSTHRU_T, fisResponse) + header.fisResponseLen;
    const size_t nCopy = CopyBackLength(nDataLength, header.dataLen, record.size(), nOffset);
    if (nCopy != 0) memcpy(pBuffer, record.data() + nOffset, nCopy);
  }
  return nStatus;
}

int SendATACommandStorelib(PDRIVE_INFO pDrive, void* pDriveHandle, ATA_DATA_TRANSFER DataTransfer,
                           PATA_TASKFILE pTaskFile, PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer,
                           int* pnBufferSize, int nTimeOut) {
  (void)pDriveHandle;
  return STPPassthru(pDrive, nullptr, DataTransfer, pTaskFile, pPreviousTaskFile, pBuffer, pnBufferSize, nTimeOut);
}

int SendSCSICommandStorelib(PDRIVE_INFO pDrive, void* pDriveHandle, SCSI_DATA_TRANSFER DataTransfer,
                            unsigned char* pCdb, unsigned int* pnCdbLength, unsigned char* pBuffer,
                            unsigned int* pnBufferSize, unsigned char* pSenseData, unsigned int* pnSenseDataSize,
                            int nTimeOut) {
  (void)pDriveHandle;
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // Of the three senders, only this one tests the flag; STPPassthru and SendNVMEStorelib leave
  // that choice to their caller.
  if (!pDrive->sAvagoRaidInfo.bIsMegaRAID) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const bool bHasData = DataTransfer == SCSI_DATA_IN || DataTransfer == SCSI_DATA_OUT;
  // The upper limit on the CDB length must hold before the copy into header.cdb below, which uses
  // the caller's length as it is.
  if (pCdb == nullptr || pnCdbLength == nullptr || *pnCdbLength == 0 || *pnCdbLength > SCSI_MAX_CDB_LENGTH ||
      (DataTransfer != SCSI_NO_DATA && !bHasData) || (bHasData && (pBuffer == nullptr || pnBufferSize == nullptr))) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (!LibraryReady()) return QPX_STATUS_IO_ERROR;

  const size_t nDataLength = bHasData ? *pnBufferSize : 0;
  std::vector<unsigned char> record;
  if (!AllocateRecord(&record, sizeof(SL_SCSI_PASSTHRU_T) + nDataLength)) return QPX_STATUS_MALLOC_FAILED;
  SL_SCSI_PASSTHRU_T header;
  memset(&header, 0, sizeof header);
  header.targetId = pDrive->sAvagoRaidInfo.ucRaidDeviceId;
  header.cmd = SL_SCSI_CMD_PD;
  header.lun = 0;
  header.dir = DataTransfer == SCSI_DATA_IN ? SL_DIR_READ : DataTransfer == SCSI_DATA_OUT ? SL_DIR_WRITE : SL_DIR_NONE;
  header.timeout = TimeoutField(nTimeOut);
  header.cdbLength = static_cast<uint8_t>(*pnCdbLength);
  memcpy(header.cdb, pCdb, *pnCdbLength);
  header.dataSize = static_cast<uint32_t>(nDataLength);
  memcpy(record.data(), &header, sizeof header);
  if (DataTransfer == SCSI_DATA_OUT && nDataLength != 0) memcpy(record.data() + sizeof header, pBuffer, nDataLength);

  const int nResult = ProcessStorelibCommand(SL_CMD_TYPE_PASSTHRU, SL_SCSI_PASSTHRU, pDrive->sAvagoRaidInfo.ucRaidCtrlID,
                                             nullptr, record.data(), static_cast<uint32_t>(record.size()));
  // Tested ahead of the general failure, which would otherwise turn a drive that is not ready into
  // a plain I/O error.
  if (nResult == SL_STATUS_DEVICE_NOT_READY) return QPX_STATUS_DEVICE_NOT_READY;
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "ProcessLibCommandCall failed!! retVal 0x%X\n",
               static_cast<unsigned int>(nResult));
    return QPX_STATUS_IO_ERROR;
  }
  memcpy(&header, record.data(), sizeof header);
  if (DataTransfer == SCSI_DATA_IN) {
    const size_t nCopy = CopyBackLength(nDataLength, header.dataSize, record.size(), sizeof header);
    if (nCopy != 0) memcpy(pBuffer, record.data() + sizeof header, nCopy);
  }
  if (pSenseData != nullptr && pnSenseDataSize != nullptr) {
    // The smaller count wins: room for 64 bytes gives 22, room for 10 gives 10. Sense is copied
    // only when the library answered 0; on the failure returns above, the caller's sense buffer
    // and its size stay as they were.
    const unsigned int nSense = *pnSenseDataSize < SL_SCSI_SENSE_COPIED ? *pnSenseDataSize : SL_SCSI_SENSE_COPIED;
    memcpy(pSenseData, header.senseData, nSense);
    *pnSenseDataSize = nSense;
  }
  return QPX_STATUS_SUCCESS;
}

int SendNVMEStorelib(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer, int nBufferSize,
                     int nTimeOut) {
  // A null buffer is accepted with size 0, for commands that carry no data.
  if (pDrive == nullptr || pCommand == nullptr || nBufferSize < 0 || (nBufferSize > 0 && pBuffer == nullptr)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (!LibraryReady()) return QPX_STATUS_IO_ERROR;

  const uint8_t ucOpcode = pCommand->ucOpcode;
  // The low two opcode bits give the direction: Set Features (09h) ends in 01 and writes, Identify
  // (06h) ends in 10 and reads. Other endings, such as Firmware Commit (10h) with 00, are sent as
  // both, so a buffer given with them is copied in before the call and may be copied back after
  // it.
  const uint8_t ucDir = ((ucOpcode & 0x03) == 0x01 || ucOpcode == kNvmeVendorWrite) ? SL_DIR_WRITE
                        : (ucOpcode & 0x03) == 0x02                                  ? SL_DIR_READ
                                                                                     : SL_DIR_BOTH;
  const size_t nDataLength = static_cast<size_t>(nBufferSize);
  std::vector<unsigned char> record;
  if (!AllocateRecord(&record, sizeof(SL_NVME_ENCAPSULATION_T) + nDataLength)) return QPX_STATUS_MALLOC_FAILED;
  SL_NVME_ENCAPSULATION_T header;
  memset(&header, 0, sizeof header);
  header.targetId = pDrive->sAvagoRaidInfo.ucRaidDeviceId;
  header.dir = ucDir;
  header.timeout = TimeoutField(nTimeOut);
  header.encapsulatedCmdLength = SL_NVME_ENCAP_CMD_LENGTH;
  static_assert(sizeof(NVME_ADMIN_COMMAND) == SL_NVME_ENCAP_CMD_LENGTH, "the whole command record is encapsulated");
  // The length is that of the whole command record, so CQE and uiReturnCode travel along as the
  // caller left them.
  memcpy(header.encapsulatedCmd, pCommand, SL_NVME_ENCAP_CMD_LENGTH);
  header.encapsulatedNVMeFlags = SL_NVME_ENCAP_FLAGS;
  header.errorResponseAllocationLength = SL_NVME_ERROR_RESPONSE_LENGTH;
  header.dataSize = static_cast<uint32_t>(nDataLength);
  memcpy(record.data(), &header, sizeof header);
  if (ucDir != SL_DIR_READ && nDataLength != 0) memcpy(record.data() + sizeof header, pBuffer, nDataLength);

  const int nResult = ProcessStorelibCommand(SL_CMD_TYPE_PASSTHRU, SL_NVME_ENCAP_PASSTHRU,
                                             pDrive->sAvagoRaidInfo.ucRaidCtrlID, nullptr, record.data(),
                                             static_cast<uint32_t>(record.size()));
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "pfnProcessLibCommand failed for drive %s with rval %x", pDrive->strDriveId,
               static_cast<unsigned int>(nResult));
    return QPX_STATUS_IO_ERROR;
  }
  memcpy(&header, record.data(), sizeof header);
  static_assert(sizeof pCommand->CQE == SL_NVME_ERROR_RESPONSE_LENGTH, "the completion entry is 16 bytes");
  // Copied before any status is judged, so the caller can read the completion of a failed command
  // as well. When the library itself fails, CQE and uiReturnCode keep their old values.
  memcpy(pCommand->CQE, header.errorResponseData, sizeof pCommand->CQE);
  // Completion dword 3, bits 31:17: SC in 24:17, SCT in 27:25.
  const uint32_t uiDw3 = pCommand->CQE[3];
  const uint32_t uiStatusField = uiDw3 >> 17;
  // Keeps only the two codes. A dword of 0x020C0000 has status code type 1 and status code 06h,
  // which gives 0x106.
  pCommand->uiReturnCode = (((uiDw3 >> 25) & 0x7u) << 8) | ((uiDw3 >> 17) & 0xFFu);

  // Firmware Commit, and Format NVM on the judged models, succeed also when
  // the activation waits for a conventional reset.
  const bool bResetRule =
      ucOpcode == NVME_ADMIN_FIRMWARE_COMMIT || (ucOpcode == NVME_ADMIN_FORMAT_NVM && IsFormatJudgedModel(pDrive));
  // Must come before the general test, which would report the pending reset as an error. Both
  // outcomes return here, so these commands never reach NvmeErrorStatus or the copy back of data.
  if (bResetRule) {
    if (pCommand->uiReturnCode == 0 ||
        pCommand->uiReturnCode == NVME_RC_FIRMWARE_ACTIVATION_REQUIRES_CONVENTIONAL_RESET) {
      return QPX_STATUS_SUCCESS;
    }
    LogMessage(kModule, LOGLEVEL_ERROR,
               ucOpcode == NVME_ADMIN_FIRMWARE_COMMIT ? "NVME Firmware Activate Command failed with error %x\n"
                                                      : "NVMFormat Command failed with error %x\n",
               pCommand->uiReturnCode);
    return QPX_STATUS_IO_ERROR;
  }
  if (uiStatusField != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "NVME Admin command error %x\n", uiStatusField);
    return NvmeErrorStatus(uiStatusField);
  }
  // Reached only without an error, so a failed command leaves the caller's buffer unchanged. Reads
  // and commands sent as both copy back, within the caller's size.
  if (ucDir != SL_DIR_WRITE) {
    const size_t nCopy = CopyBackLength(nDataLength, header.dataSize, record.size(), sizeof header);
    if (nCopy != 0) memcpy(pBuffer, record.data() + sizeof header, nCopy);
  }
  return QPX_STATUS_SUCCESS;
}
