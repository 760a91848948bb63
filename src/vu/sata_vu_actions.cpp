/*
 * Builds the vendor and sanitize commands that write, format, erase, reset or protect a drive. A
 * typical function picks an operation of the catalogue, fills the register fields of a
 * SATA_VU_CALL, sends it and returns the status it gets back. Where the model or the connection
 * decides, the function checks for a null drive first, then refuses or chooses a variant, and only
 * then sends. VUGetSanitizeStatus goes further and decodes the registers the drive returns, which
 * is how a sanitize started by VUSanitizeBlockErase can be followed. No state is kept here between
 * calls.
 */
#include "vu/sata_vu_actions.h"

#include <cstring>

#include "base/byte_fields.h"
#include "base/log.h"
#include "base/status.h"
#include "config/qpx_config.h"
#include "vu/sata_vu_catalogue.h"
#include "vu/sata_vu_model_sets.h"
#include "vu/sata_vu_sct.h"

namespace {

// Sizes the data buffer of a single-parameter write and is the unit that the buffer length of the
// BIBB format must be a multiple of.
constexpr int kSectorSize = 512;
// SANITIZE DEVICE signatures (ACS) in LBA 31:0.
constexpr unsigned int kBlockEraseSignature = 0x426B4572;
constexpr unsigned int kFreezeLockSignature = 0x46724C6B;

// Starts a call from the caller's register sets and time-out; the caller then adds register values
// or data on top. Only the pointers are stored, so both sets must stay alive until the command has
// been sent, and either may be null, as VUEnableDisableVaultSQS does for the previous one.
SATA_VU_CALL SetsCall(PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  SATA_VU_CALL call = {};
  call.pCurrentTaskFile = pCurrentTaskFile;
  call.pPreviousTaskFile = pPreviousTaskFile;
  call.nTimeout = nTimeout;
  return call;
}

// An action without data on the caller's register sets and time-out.
int SendWithSets(PDRIVE_INFO pDrive, SATA_VU_OP eOp, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                 int nTimeout) {
  // The null buffer and zero length make this a command without data. An operation that needs
  // register values of its own builds its call with SetsCall instead.
  return SendSataVUWithSets(pDrive, eOp, nullptr, 0, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

// A 32-bit signature in LBA 31:0: LBA 7:0, 15:8 and 23:16 in the current
// set, 31:24 in the previous set's LBA low.
void PutSignature(SATA_VU_CALL& call, unsigned int uiSignature) {
  // For example, 46724C6Bh is split into 6Bh in LBA low, 4Ch in LBA mid, 72h in LBA high and 46h
  // in the previous LBA low. All four bytes have to arrive, since a device checks the whole
  // signature before it acts on a SANITIZE command.
  call.ucLbaLow = static_cast<uint8_t>(uiSignature);
  call.ucLbaMid = static_cast<uint8_t>(uiSignature >> 8);
  call.ucLbaHigh = static_cast<uint8_t>(uiSignature >> 16);
  call.ucPreviousLbaLow = static_cast<uint8_t>(uiSignature >> 24);
}

// The low-level formats refuse drives behind a RAID controller.
bool RefuseRaidMember(const DRIVE_INFO* pDrive, const char* strOperation) {
  // True means refused, and either mark of a RAID connection is enough. The test reads the SATA
  // part of the record, so both callers make sure the drive is SATA before they come here. The
  // operation name is passed in so that the log shows the public function.
  if (pDrive->SataDriveInfo.eRAIDController == NONE && !pDrive->sAvagoRaidInfo.bIsMegaRAID) return false;
  LogMessage(strOperation, LOGLEVEL_ERROR, "LL format not supported for RAID connected drives");
  return true;
}

// Sets (bProtect) or clears the maker's write protection.
int ChangeWriteProtect(const char* strOperation, PDRIVE_INFO pDrive, bool bProtect) {
  // Must precede the type test below, which already reads the record.
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The SCT drive status refuses a drive that is not SATA.
  if (pDrive->eDriveType != SATA) return VUSetDriveStatus(pDrive, 0, bProtect ? 1 : 0);
  if (RefuseHardDrive(pDrive, strOperation)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Group E models are protected through the SCT drive status, 1 to set and 0 to clear, and never
  // reach the catalogue operations below. The test comes before the consumer test, so it wins for
  // a model that is in both groups.
  if (IsVUGroupEModel(pDrive->eModel)) return VUSetDriveStatus(pDrive, 0, bProtect ? 1 : 0);
  // The default pair, replaced below only for consumer models.
  SATA_VU_OP eOp = bProtect ? VU_OP_SET_WRITE_PROTECT : VU_OP_CLEAR_WRITE_PROTECT;
  if (IsVUConsumerModel(pDrive->eModel)) {
    // Asked only inside the consumer branch: RK593 and RK594 get their own pair only as long as
    // IsVUConsumerModel accepts them too.
    if (IsVURK593OrRK594Model(pDrive->eModel)) {
      eOp = bProtect ? VU_OP_SET_WRITE_PROTECT_RK593 : VU_OP_CLEAR_WRITE_PROTECT_RK593;
    } else {
      eOp = bProtect ? VU_OP_SET_WRITE_PROTECT_CONSUMER : VU_OP_CLEAR_WRITE_PROTECT_CONSUMER;
    }
  }
  SATA_VU_CALL call = {};
  return SendSataVUCommand(pDrive, eOp, call);
}

}  // namespace

// Sends the parameter id in LBA low and the value in a data sector that is otherwise zero. A
// failure is logged with id and value in hexadecimal, and the status is returned unchanged.
int VUWriteSingleParameter(PDRIVE_INFO pDrive, unsigned char ucParamId, unsigned int uiValue) {
  unsigned char aData[kSectorSize] = {};
  PutLittleEndianField(aData, 4, uiValue);
  SATA_VU_CALL call = {};
  call.ucLbaLow = ucParamId;
  call.pBuffer = aData;
  call.nBufferSize = kSectorSize;
  const int nStatus = SendSataVUCommand(pDrive, VU_OP_WRITE_SINGLE_PARAMETER, call);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed Write Single parameter ID=%X Value=%08X, Error - %d", ucParamId,
               uiValue, nStatus);
  }
  return nStatus;
}

// Takes no previous register set from the caller, so null goes in its place; VUWriteUserParameters
// differs only in the operation.
int VUWriteSystemParameters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                            PATA_TASKFILE pCurrentTaskFile, int nTimeout) {
  return SendSataVUWithSets(pDrive, VU_OP_WRITE_SYSTEM_PARAMETERS, pBuffer, nBufferSize, pCurrentTaskFile, nullptr,
                            nTimeout);
}

int VUWriteUserParameters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                          PATA_TASKFILE pCurrentTaskFile, int nTimeout) {
  return SendSataVUWithSets(pDrive, VU_OP_WRITE_USER_PARAMETERS, pBuffer, nBufferSize, pCurrentTaskFile, nullptr,
                            nTimeout);
}

int VUConfigWrite(PDRIVE_INFO pDrive, unsigned char ucSectorNum, unsigned char ucCylinderLow,
                  unsigned char ucCylinderHigh, unsigned char* pBuffer, int nBufferSize,
                  PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  SATA_VU_CALL call = SetsCall(pCurrentTaskFile, pPreviousTaskFile, nTimeout);
  // The arguments carry the older ATA register names: sector number, cylinder low and cylinder
  // high are LBA low, mid and high.
  call.ucLbaLow = ucSectorNum;
  call.ucLbaMid = ucCylinderLow;
  call.ucLbaHigh = ucCylinderHigh;
  call.pBuffer = pBuffer;
  call.nBufferSize = nBufferSize;
  return SendSataVUCommand(pDrive, VU_OP_CONFIG_WRITE, call);
}

int VULowLevelFormatWithBIBBInput(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                                  PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The type is settled before the RAID test because that test reads SATA fields of the record.
  if (pDrive->eDriveType != SATA) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Command not supported for hard drive");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  if (RefuseRaidMember(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if (RefuseHardDrive(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Length must be positive and made of whole sectors: 1024 passes, while 0 and 1000 (488 bytes
  // over one sector) are refused before anything is sent.
  if (nBufferSize <= 0 || nBufferSize % kSectorSize != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid buffer size %d, not on sector boundary!", nBufferSize);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return SendSataVUWithSets(pDrive, VU_OP_LOW_LEVEL_FORMAT_BIBB, pBuffer, nBufferSize, pCurrentTaskFile,
                            pPreviousTaskFile, nTimeout);
}

int VUWriteManufactureData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                           PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  // Needed here because the model is read to choose between the consumer and the common operation.
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const SATA_VU_OP eOp =
      IsVUConsumerModel(pDrive->eModel) ? VU_OP_WRITE_MANUFACTURE_DATA_CONSUMER : VU_OP_WRITE_MANUFACTURE_DATA;
  return SendSataVUWithSets(pDrive, eOp, pBuffer, nBufferSize, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUWriteNORSector(PDRIVE_INFO pDrive, unsigned char ucSectorNum, unsigned char ucSectorCnt, unsigned char* pBuffer,
                     int* pnBufferSize) {
  if (!pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  SATA_VU_CALL call = {};
  call.ucCount = ucSectorCnt;
  call.ucLbaLow = ucSectorNum;
  call.pBuffer = pBuffer;
  // The length is only read through the pointer; this function does not write a new value back to
  // the caller.
  call.nBufferSize = *pnBufferSize;
  return SendSataVUCommand(pDrive, VU_OP_WRITE_NOR_SECTOR, call);
}

int VUSaveParameterData(PDRIVE_INFO pDrive, int nFunctionValue) {
  SATA_VU_CALL call = {};
  // Only the low byte fits the register, so a function value of 102h would be sent as 02h.
  call.ucLbaLow = static_cast<uint8_t>(nFunctionValue);
  const int nStatus = SendSataVUCommand(pDrive, VU_OP_SAVE_PARAMETER_DATA, call);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Unable to save parameter data");
  return nStatus;
}

int VUSetTemperatureThrottle(PDRIVE_INFO pDrive, unsigned char ucTempMin, unsigned char ucTempMax,
                             unsigned char ucOperation, unsigned char ucEventLog, PATA_TASKFILE pCurrentTaskFile,
                             PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  SATA_VU_CALL call = SetsCall(pCurrentTaskFile, pPreviousTaskFile, nTimeout);
  call.ucLbaLow = ucTempMin;
  call.ucLbaMid = ucTempMax;
  call.ucLbaHigh = ucOperation;
  // The three LBA registers of the current set are already taken by the limits and the operation,
  // so the event-log byte travels in the previous set's LBA mid, which is LBA 39:32 of a 48-bit
  // command.
  call.ucPreviousLbaMid = ucEventLog;
  return SendSataVUCommand(pDrive, VU_OP_SET_TEMPERATURE_THROTTLE, call);
}

int VURestartFirmware(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                      int nTimeout) {
  return SendWithSets(pDrive, VU_OP_RESTART_FIRMWARE, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUEnableDisableVaultSQS(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, int nStateFlag, int nTimeout) {
  SATA_VU_CALL call = SetsCall(pCurrentTaskFile, nullptr, nTimeout);
  // Zero puts FFh in LBA low. Every other flag value leaves the register as SetsCall initialised
  // it, so 1 and 2 have the same effect.
  if (nStateFlag == 0) call.ucLbaLow = 0xFF;
  return SendSataVUCommand(pDrive, VU_OP_ENABLE_DISABLE_VAULT_SQS, call);
}

int VUSanitizeFreezeLock(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                         int nTimeout) {
  SATA_VU_CALL call = SetsCall(pCurrentTaskFile, pPreviousTaskFile, nTimeout);
  PutSignature(call, kFreezeLockSignature);
  return SendSataVUCommand(pDrive, VU_OP_SANITIZE_FREEZE_LOCK, call);
}

int VULowLevelFormat(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                     int nTimeout) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Only a SATA record is tested for RAID; a drive of another type skips the test and goes on with
  // the common format operation.
  if (pDrive->eDriveType == SATA && RefuseRaidMember(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // The consumer variant needs both the SATA type and a consumer model.
  const SATA_VU_OP eOp = pDrive->eDriveType == SATA && IsVUConsumerModel(pDrive->eModel)
                             ? VU_OP_LOW_LEVEL_FORMAT_CONSUMER
                             : VU_OP_LOW_LEVEL_FORMAT;
  return SendWithSets(pDrive, eOp, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUHighLevelFormat(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                      int nTimeout) {
  return SendWithSets(pDrive, VU_OP_HIGH_LEVEL_FORMAT, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUSanitizeAbort(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                    int nTimeout) {
  SATA_VU_CALL call = SetsCall(pCurrentTaskFile, pPreviousTaskFile, nTimeout);
  const uint8_t* p = qpxconfig::kSataVuSanitizeAbortSignature;
  // The configured signature is stored lowest byte first, so p[0] ends up in LBA low and p[3] in
  // the previous LBA low: bytes 11h 22h 33h 44h would form 44332211h. The casts come before the
  // shifts because a byte of 80h or more moved up by 24 bits would not fit a signed int.
  PutSignature(call, static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
                         static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24);
  return SendSataVUCommand(pDrive, VU_OP_SANITIZE_ABORT, call);
}

// This function and the four after it differ only in the operation they name. The caller's
// register sets and time-out go through as given, and a failure is returned without a log line
// from here.
int VUEraseAllFTLBlocks(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                        int nTimeout) {
  return SendWithSets(pDrive, VU_OP_ERASE_ALL_FTL_BLOCKS, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUEraseAllLogData(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                      int nTimeout) {
  return SendWithSets(pDrive, VU_OP_ERASE_ALL_LOG_DATA, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUClearEventandErrorLogs(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                             int nTimeout) {
  return SendWithSets(pDrive, VU_OP_CLEAR_EVENT_AND_ERROR_LOGS, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUClearSMARTLogs(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                     int nTimeout) {
  return SendWithSets(pDrive, VU_OP_CLEAR_SMART_LOGS, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUEraseSmartData(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile,
                     int nTimeout) {
  return SendWithSets(pDrive, VU_OP_ERASE_SMART_DATA, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUSOCReset(PDRIVE_INFO pDrive) {
  SATA_VU_CALL call = {};
  return SendSataVUCommand(pDrive, VU_OP_SOC_RESET, call);
}

int VUEnableDisableImageTypeCheck(PDRIVE_INFO pDrive, bool bEnable) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  SATA_VU_CALL call = {};
  // The sector count register carries the switch: 1 turns the check on, 0 turns it off.
  call.ucCount = bEnable ? 1 : 0;
  // A range over the order of DRIVE_MODEL, both ends included. A model inserted between RK593 and
  // JV624 takes the alternate operation without any change here, so the enum's order matters.
  const bool bAlternate = pDrive->eModel >= RK593 && pDrive->eModel <= JV624;
  return SendSataVUCommand(pDrive,
                           bAlternate ? VU_OP_ENABLE_DISABLE_IMAGE_TYPE_CHECK_RK593
                                      : VU_OP_ENABLE_DISABLE_IMAGE_TYPE_CHECK,
                           call);
}

int VUClearErrorLog(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, int nTimeout) {
  return SendWithSets(pDrive, VU_OP_CLEAR_ERROR_LOG, pCurrentTaskFile, nullptr, nTimeout);
}

int VUEraseNORSector(PDRIVE_INFO pDrive, unsigned char ucSectorNumber, int nTimeout) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const DRIVE_MODEL eModel = pDrive->eModel;
  // Lets through only SATA drives of a known model that is neither G620E nor a consumer model; the
  // others are refused before a command is built.
  if (pDrive->eDriveType != SATA || eModel == UNSUPPORTED_MODEL || eModel == G620E || IsVUConsumerModel(eModel)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Command not supported for this device");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  SATA_VU_CALL call = {};
  call.ucLbaLow = ucSectorNumber;
  call.nTimeout = nTimeout;
  return SendSataVUCommand(pDrive, VU_OP_ERASE_NOR_SECTOR, call);
}

int VUShipDrivePreparation(PDRIVE_INFO pDrive) {
  SATA_VU_CALL call = {};
  return SendSataVUCommand(pDrive, VU_OP_SHIP_DRIVE_PREPARATION, call);
}

// __func__ is taken here rather than in the helper, so a refusal is logged under the name the
// caller used.
int VUSetWriteProtect(PDRIVE_INFO pDrive) { return ChangeWriteProtect(__func__, pDrive, true); }

int VUClearWriteProtect(PDRIVE_INFO pDrive) { return ChangeWriteProtect(__func__, pDrive, false); }

int VUSanitizeBlockErase(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle) {
  SATA_VU_CALL call = {};
  call.pDriveHandle = pDriveHandle;
  // 426B4572h places 72h, 45h and 6Bh in the current LBA registers and 42h in the previous LBA
  // low.
  PutSignature(call, kBlockEraseSignature);
  // Under ACS the command completes once the sanitize has started, so success here does not mean
  // the erase is finished; VUGetSanitizeStatus gives the progress.
  const int nStatus = SendSataVUCommand(pDrive, VU_OP_SANITIZE_BLOCK_ERASE, call);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Unable to perform sanitize block erase!");
  return nStatus;
}

int VUGetSanitizeStatus(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, PSANITIZEPROGRESS pSanitizeProgress) {
  if (!pDrive || !pSanitizeProgress) return QPX_STATUS_INVALID_PARAMETER;
  if (RefuseHardDrive(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Cleared before the gate and the command, so those exits leave zeros rather than old progress.
  // The two refusals above return earlier and leave the caller's structure as it was.
  memset(pSanitizeProgress, 0, sizeof(*pSanitizeProgress));
  if (pDrive->eDriveType == SATA) {
    bool bSend = false;
    // bSend decides whether the command goes out; when it stays false, nGate is the final result
    // and the progress remains zero.
    const int nGate = CheckSanitizeStatusAllowed(__func__, pDrive, &bSend);
    if (!bSend) return nGate;
  }
  // Local register sets are supplied so that the output registers can be read after the send.
  ATA_TASKFILE current = {};
  ATA_TASKFILE previous = {};
  SATA_VU_CALL call = SetsCall(&current, &previous, 0);
  call.pDriveHandle = pDriveHandle;
  const int nStatus = SendSataVUCommand(pDrive, VU_OP_SANITIZE_STATUS, call);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get sanitize status");
  // The progress indicator (LBA 15:0) is FFFFh while no sanitize runs; the
  // registers are looked at after a failure too.
  if (pDrive->eDriveType == SATA && current.output.ucSectorNumber != 0xFF && current.output.ucCylinderLow != 0xFF) {
    // LBA low is the low byte and LBA mid the high byte: 00h and 80h give 8000h, or 32768.
    const unsigned int uiProgress = current.output.ucSectorNumber | current.output.ucCylinderLow << 8;
    pSanitizeProgress->nSanitizeInProgress = 1;
    // The indicator counts in 65536ths, so 32768 gives 50. The division rounds down, and the
    // largest value that gets here, FEFEh, gives 99, so a running sanitize is not reported as 100
    // percent.
    pSanitizeProgress->nPercentComplete = static_cast<int>(uiProgress * 100 / 65536);
  }
  return nStatus;
}
