/*
 * Reads vendor data from a SATA drive: each function picks a catalogue row, by model where
 * variants exist, puts its arguments in a SATA_VU_CALL and lets SendSataVUCommand check and send
 * it. Short answers go to a local 512-byte array, from which a number or flag is taken only on
 * success; the others go straight to the caller's buffer. Functions that look at the model test
 * pDrive first, and the rest leave that test to the sender. Nothing is kept between calls, so they
 * need no particular order.
 */
#include "vu/sata_vu_commands.h"

#include "base/byte_fields.h"
#include "base/log.h"
#include "base/status.h"
#include "vu/sata_vu_catalogue.h"
#include "vu/sata_vu_model_sets.h"

namespace {

// Must equal the byte size in the catalogue rows with an internal buffer. A different value fails
// their exact-size test, and nothing would be sent.
constexpr int kAnswerSize = 512;

// Starts from zeros, so each register, set pointer and handle not filled in later is 0 or null.
// The time-out is 0 as well, so a row sent this way must have its own unless the function sets
// nTimeout.
SATA_VU_CALL BufferCall(unsigned char* pBuffer, int nBufferSize) {
  SATA_VU_CALL call = {};
  call.pBuffer = pBuffer;
  call.nBufferSize = nBufferSize;
  return call;
}

// For rows that need just a buffer. No register sets are passed, so the caller gets the status but
// not the drive's registers.
int ReadInto(PDRIVE_INFO pDrive, SATA_VU_OP eOp, unsigned char* pBuffer, int nBufferSize) {
  SATA_VU_CALL call = BufferCall(pBuffer, nBufferSize);
  return SendSataVUCommand(pDrive, eOp, call);
}

// A read of the 512-byte answer of a row with an internal buffer, LBA 7:0
// ucLbaLow.
int ReadAnswer(PDRIVE_INFO pDrive, SATA_VU_OP eOp, unsigned char* pAnswer, unsigned char ucLbaLow = 0) {
  // The sender clears the array before the read, but not when it turns the call away earlier.
  // Callers must therefore look at the status before they read a byte of it.
  SATA_VU_CALL call = BufferCall(pAnswer, kAnswerSize);
  call.ucLbaLow = ucLbaLow;
  return SendSataVUCommand(pDrive, eOp, call);
}

// CE goes in the high four bits and the channel in the low four: channel 3 and CE 2 give 2 x 16 +
// 3 = 23h. Higher bits are dropped without an error, so channel 12h counts as 2, and CE 17 as 1.
unsigned char ChannelAndCE(unsigned char ucChannel, unsigned char ucCE) {
  return static_cast<unsigned char>(ucCE * 16 + (ucChannel & 0x0F));
}

}  // namespace

int VUGetPowerLimitStatus(PDRIVE_INFO pDrive, unsigned int& uiPowerLimitStatus) {
  unsigned char aAnswer[kAnswerSize];
  const int nStatus = ReadAnswer(pDrive, VU_OP_GET_POWER_LIMIT_STATUS, aAnswer);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Getting Power Limit failed, Error - %d", nStatus);
    return nStatus;
  }
  // The first four bytes hold the value with the highest byte first: 00 00 00 19h gives 25. The
  // output is left unchanged on failure.
  uiPowerLimitStatus = static_cast<unsigned int>(BigEndianField(aAnswer, 4));
  return nStatus;
}

int VUGetDeviceTemperature(PDRIVE_INFO pDrive, unsigned int& uiTemperature) {
  unsigned char aAnswer[kAnswerSize];
  const int nStatus = ReadAnswer(pDrive, VU_OP_GET_DEVICE_TEMPERATURE, aAnswer);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Getting current temprature failed, Error - %d", nStatus);
    return nStatus;
  }
  // Lowest byte first here, unlike the power limit: 2Dh 00 00 00 gives 45. Sharing one decoder
  // between the two would give wrong values.
  uiTemperature = static_cast<unsigned int>(LittleEndianField(aAnswer, 4));
  return nStatus;
}

int VUGetSingleParameter(PDRIVE_INFO pDrive, unsigned char ucParamId, unsigned int* puiValue) {
  // Tested before sending, so a missing output costs no command to the drive.
  if (!puiValue) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aAnswer[kAnswerSize];
  // The parameter ID selects what is read by way of LBA 7:0. The value then comes from the first
  // four bytes of the answer.
  const int nStatus = ReadAnswer(pDrive, VU_OP_GET_SINGLE_PARAMETER, aAnswer, ucParamId);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Get Interrupt Coalescing failed, Error - %d", nStatus);
    return nStatus;
  }
  *puiValue = static_cast<unsigned int>(BigEndianField(aAnswer, 4));
  return nStatus;
}

int VUGetCEPerChannel(PDRIVE_INFO pDrive, unsigned char& ucCEPerChannel) {
  unsigned char aAnswer[kAnswerSize];
  const int nStatus = ReadAnswer(pDrive, VU_OP_GET_CE_PER_CHANNEL, aAnswer);
  // One byte is the whole result. A failure is returned without a log line here, and the caller's
  // variable keeps its old value.
  if (nStatus == QPX_STATUS_SUCCESS) ucCEPerChannel = aAnswer[0];
  return nStatus;
}

int VUGetProtectedStatus(PDRIVE_INFO pDrive, bool& bIsWriteProtected) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  SATA_VU_OP eOp = VU_OP_GET_PROTECTED_STATUS;
  // RK593 and RK594 are looked for only inside the consumer set. Their row differs from the
  // consumer one in the device register, A0h in place of 0, while other models use sub-command
  // E2h.
  if (IsVUConsumerModel(pDrive->eModel)) {
    eOp = IsVURK593OrRK594Model(pDrive->eModel) ? VU_OP_GET_PROTECTED_STATUS_RK593
                                                : VU_OP_GET_PROTECTED_STATUS_CONSUMER;
  }
  unsigned char aAnswer[kAnswerSize];
  const int nStatus = ReadAnswer(pDrive, eOp, aAnswer);
  // Only the value 1 counts as protected; a 2 would give false. On failure the flag is not
  // written, so the caller must test the status first.
  if (nStatus == QPX_STATUS_SUCCESS) bIsWriteProtected = aAnswer[0] == 1;
  return nStatus;
}

int VUGetVaultSQSStatus(PDRIVE_INFO pDrive, PATA_TASKFILE pCurrentTaskFile, unsigned char* pBuffer, int nBufferSize,
                        int nTimeout) {
  // Null is passed for the previous set because the row sends none; the sender uses a local one.
  return SendSataVUWithSets(pDrive, VU_OP_GET_VAULT_SQS_STATUS, pBuffer, nBufferSize, pCurrentTaskFile, nullptr,
                            nTimeout);
}

int VUGetSystemParameters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, PATA_TASKFILE pCurrentTaskFile,
                          PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  // The buffer is cleared before the read, and the previous set is cleared and loaded with the
  // guard pair, so nothing the caller stored in either survives.
  return SendSataVUWithSets(pDrive, VU_OP_GET_SYSTEM_PARAMETERS, pBuffer, nBufferSize, pCurrentTaskFile,
                            pPreviousTaskFile, nTimeout);
}

int VUGetUserParameters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, PATA_TASKFILE pCurrentTaskFile,
                        PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  // Same path and side effects as VUGetSystemParameters, with sub-command 91h in place of 92h.
  return SendSataVUWithSets(pDrive, VU_OP_GET_USER_PARAMETERS, pBuffer, nBufferSize, pCurrentTaskFile,
                            pPreviousTaskFile, nTimeout);
}

int VUConfigRead(PDRIVE_INFO pDrive, unsigned char ucSectorNum, unsigned char ucCylinderLow,
                 unsigned char ucCylinderHigh, unsigned char* pBuffer, int nBufferSize,
                 PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  SATA_VU_CALL call = BufferCall(pBuffer, nBufferSize);
  // Sector number, cylinder low and cylinder high are the old ATA names of LBA 7:0, 15:8 and
  // 23:16. Together they select what is read: 01h, 02h, 00h is LBA 000201h.
  call.ucLbaLow = ucSectorNum;
  call.ucLbaMid = ucCylinderLow;
  call.ucLbaHigh = ucCylinderHigh;
  call.pCurrentTaskFile = pCurrentTaskFile;
  call.pPreviousTaskFile = pPreviousTaskFile;
  call.nTimeout = nTimeout;
  return SendSataVUCommand(pDrive, VU_OP_CONFIG_READ, call);
}

int VUGetBadBlockCount(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, PATA_TASKFILE pCurrentTaskFile,
                       PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  // The row asks one sector whatever the buffer size, so a larger buffer does not bring more data.
  return SendSataVUWithSets(pDrive, VU_OP_GET_BAD_BLOCK_COUNT, pBuffer, nBufferSize, pCurrentTaskFile,
                            pPreviousTaskFile, nTimeout);
}

int VUScanAllBadBlocks(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char ucSectorCount,
                       unsigned char ucCylinderLow, unsigned char ucCylinderHigh, unsigned char ucPreSectorNo,
                       PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  SATA_VU_CALL call = BufferCall(pBuffer, nBufferSize);
  // The buffer must hold this many sectors: 8 need 4,096 bytes, and a smaller buffer gives 6
  // before anything is sent.
  call.ucCount = ucSectorCount;
  // Goes to LBA 7:0 of the current set. The previous set is taken up by the row's guard pair.
  call.ucLbaLow = ucPreSectorNo;
  call.ucLbaMid = ucCylinderLow;
  call.ucLbaHigh = ucCylinderHigh;
  call.pCurrentTaskFile = pCurrentTaskFile;
  call.pPreviousTaskFile = pPreviousTaskFile;
  call.nTimeout = nTimeout;
  return SendSataVUCommand(pDrive, VU_OP_SCAN_ALL_BAD_BLOCKS, call);
}

int VUGetSMARTCounters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, PATA_TASKFILE pCurrentTaskFile,
                       PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  // The result rule of this row replaces any failure by the status of the error register, not just
  // an ATA error.
  return SendSataVUWithSets(pDrive, VU_OP_GET_SMART_COUNTERS, pBuffer, nBufferSize, pCurrentTaskFile, pPreviousTaskFile,
                            nTimeout);
}

int VUGetManufactureData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                         PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Consumer models use sub-command 23h with device A0h, the others 3Fh with device 0. Both rows
  // send no previous set, yet one given by the caller is still cleared.
  const SATA_VU_OP eOp =
      IsVUConsumerModel(pDrive->eModel) ? VU_OP_GET_MANUFACTURE_DATA_CONSUMER : VU_OP_GET_MANUFACTURE_DATA;
  return SendSataVUWithSets(pDrive, eOp, pBuffer, nBufferSize, pCurrentTaskFile, pPreviousTaskFile, nTimeout);
}

int VUGetDeviceCENumber(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  // One sector is asked, and a buffer of any positive size is accepted.
  return ReadInto(pDrive, VU_OP_GET_DEVICE_CE_NUMBER, pBuffer, nBufferSize);
}

int VUReadProgramCounters(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  // The buffer must be exactly 512 bytes; a larger one is refused too. The same holds for the
  // virtual OTP and firmware reserved scans below.
  return ReadInto(pDrive, VU_OP_READ_PROGRAM_COUNTERS, pBuffer, nBufferSize);
}

int VUScanVirtualOTP(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  return ReadInto(pDrive, VU_OP_SCAN_VIRTUAL_OTP, pBuffer, nBufferSize);
}

int VUScanFWReserved(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  return ReadInto(pDrive, VU_OP_SCAN_FW_RESERVED, pBuffer, nBufferSize);
}

int VUScanFuseId(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  // The buffer size chooses the sector count: 1,024 bytes ask 2 sectors and 2,048 ask 4. Other
  // sizes give 6.
  return ReadInto(pDrive, VU_OP_SCAN_FUSE_ID, pBuffer, nBufferSize);
}

int VUGetHwInfo(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // A range test on the model enum, both ends included, so it depends on the order of the models:
  // one inserted between RK710 and JV880 is accepted without a change here. The catalogue row has
  // no refusal of its own, which makes this the only model check.
  if (pDrive->eDriveType != SATA || pDrive->eModel < RK710 || pDrive->eModel > JV880) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Command not supported for the  drive");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  return ReadInto(pDrive, VU_OP_GET_HW_INFO, pBuffer, nBufferSize);
}

int VUScanOTPBadBlocks(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  // Needs exactly 131,072 bytes, as do the three scans after it. That is 256 sectors, which the
  // 8-bit count register expresses as 0.
  return ReadInto(pDrive, VU_OP_SCAN_OTP_BAD_BLOCKS, pBuffer, nBufferSize);
}

int VUScanGrownBadBlocks(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  return ReadInto(pDrive, VU_OP_SCAN_GROWN_BAD_BLOCKS, pBuffer, nBufferSize);
}

int VUScanBurnInBadBlocks(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  return ReadInto(pDrive, VU_OP_SCAN_BURN_IN_BAD_BLOCKS, pBuffer, nBufferSize);
}

int VUScanAllBadBlocksReserved(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  // Shares sub-command 32h with VUScanAllBadBlocks, but sends no guard pair and has a fixed count
  // and size.
  return ReadInto(pDrive, VU_OP_SCAN_ALL_BAD_BLOCKS_RESERVED, pBuffer, nBufferSize);
}

int VUGetFirmwareVersion(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The starting choice also serves drives that are not SATA, since both tests below require SATA.
  SATA_VU_OP eOp = VU_OP_GET_FIRMWARE_VERSION_GROUP_E;
  // Asked before group E, so a model in both sets gets the consumer row. That row takes 1,024 or
  // 2,048 bytes only, while the other two accept any positive size.
  if (pDrive->eDriveType == SATA && IsVUConsumerModel(pDrive->eModel)) {
    eOp = VU_OP_GET_FIRMWARE_VERSION_CONSUMER;
  } else if (pDrive->eDriveType == SATA && !IsVUGroupEModel(pDrive->eModel)) {
    eOp = VU_OP_GET_FIRMWARE_VERSION_OTHER;
  }
  return ReadInto(pDrive, eOp, pBuffer, nBufferSize);
}

int VUGetONFIParameterData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  // Two sectors, so exactly 1,024 bytes.
  return ReadInto(pDrive, VU_OP_GET_ONFI_PARAMETER_DATA, pBuffer, nBufferSize);
}

int VUGetTrueEraseCountClientDrive(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                                   unsigned char ucChannel, unsigned char ucCE) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  SATA_VU_OP eOp = VU_OP_GET_TRUE_ERASE_COUNT;
  // Chosen ahead of the group B test below. These models use sub-command 29h, the remaining ones
  // ECh.
  if (pDrive->eModel == JV620 || pDrive->eModel == JV621 || pDrive->eModel == JV624) {
    eOp = VU_OP_GET_TRUE_ERASE_COUNT_JV62X;
  } else if (pDrive->eModel >= RK590 && pDrive->eModel <= RK594 && IsVUGroupBModel(pDrive->eModel)) {
    // No opcode is known for the read on these drives: nothing is sent
    // rather than a command with an empty command register.
    LogMessage(__func__, LOGLEVEL_ERROR, "Command not supported for the drive");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  SATA_VU_CALL call = BufferCall(pBuffer, nBufferSize);
  // The buffer size sets how many sectors are asked for this channel and CE: a multiple of 512, up
  // to 130,560 bytes.
  call.ucLbaLow = ChannelAndCE(ucChannel, ucCE);
  return SendSataVUCommand(pDrive, eOp, call);
}

int VUGetTrueReadCountClientDrive(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize,
                                  unsigned char ucChannel, unsigned char ucCE) {
  // No model is looked at, so a null record is left to the sender. The row returns the transport's
  // status unrefined.
  SATA_VU_CALL call = BufferCall(pBuffer, nBufferSize);
  call.ucLbaLow = ChannelAndCE(ucChannel, ucCE);
  return SendSataVUCommand(pDrive, VU_OP_GET_TRUE_READ_COUNT, call);
}

int VUReadNORSector(PDRIVE_INFO pDrive, unsigned char ucSectorNum, unsigned char ucSectorCnt, unsigned char* pBuffer,
                    int* pnBufferSize) {
  // The size is read through the pointer before the sender can check anything. It serves as input
  // only and is not updated with the length received.
  if (!pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  SATA_VU_CALL call = BufferCall(pBuffer, *pnBufferSize);
  call.ucCount = ucSectorCnt;
  call.ucLbaLow = ucSectorNum;
  return SendSataVUCommand(pDrive, VU_OP_READ_NOR_SECTOR, call);
}

int VUGetErrorRecoveryStatistics(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The exact size depends on the model: 8,192 bytes for JV624 and 2,048 for the others. A caller
  // with one fixed size gets 6 on the other kind.
  return ReadInto(pDrive,
                  pDrive->eModel == JV624 ? VU_OP_GET_ERROR_RECOVERY_STATISTICS_JV624
                                          : VU_OP_GET_ERROR_RECOVERY_STATISTICS,
                  pBuffer, nBufferSize);
}

int VUGetBackGroundBECHistogram(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Again sized by model: 16,384 bytes for JV624, 1,024 otherwise.
  return ReadInto(pDrive,
                  pDrive->eModel == JV624 ? VU_OP_GET_BACKGROUND_BEC_HISTOGRAM_JV624
                                          : VU_OP_GET_BACKGROUND_BEC_HISTOGRAM,
                  pBuffer, nBufferSize);
}

int VUGetBackGroundScanParameter(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  return ReadInto(pDrive, VU_OP_GET_BACKGROUND_SCAN_PARAMETER, pBuffer, nBufferSize);
}

int VUGetBFEAParameter(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  // Exactly 81,920 bytes are required.
  return ReadInto(pDrive, VU_OP_GET_BFEA_PARAMETER, pBuffer, nBufferSize);
}

int VUGetUnifiedLog(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char ucSectoNumber) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The conditional below picks which LBA byte receives the sector number; the other stays 0.
  // Number 5 becomes LBA 000500h on RK593 and RK594 and 000005h elsewhere. The buffer holds A0h
  // sectors, 160 x 512 = 81,920 bytes.
  SATA_VU_CALL call = BufferCall(pBuffer, nBufferSize);
  (IsVURK593OrRK594Model(pDrive->eModel) ? call.ucLbaMid : call.ucLbaLow) = ucSectoNumber;
  return SendSataVUCommand(pDrive, VU_OP_GET_UNIFIED_LOG, call);
}

int VUGetUnifiedLogPorvell(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char ucSectoNumber) {
  SATA_VU_CALL call = BufferCall(pBuffer, nBufferSize);
  // The number goes to LBA 7:0 for every model here. A call brings 50h sectors, 80 x 512 = 40,960
  // bytes, half of what VUGetUnifiedLog takes.
  call.ucLbaLow = ucSectoNumber;
  return SendSataVUCommand(pDrive, VU_OP_GET_UNIFIED_LOG_PORVELL, call);
}

int VUGetVKLInfoData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize) {
  return ReadInto(pDrive, VU_OP_GET_VKL_INFO_DATA, pBuffer, nBufferSize);
}

int VUGetVRLCData(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned int uiCylinderLow,
                  unsigned int uiCylinderHigh) {
  SATA_VU_CALL call = BufferCall(pBuffer, nBufferSize);
  // Only the low byte of each argument is sent: 1234h becomes 34h, with no error for the lost
  // part. The buffer must be exactly 2,048 bytes, the four sectors the row asks.
  call.ucLbaMid = static_cast<unsigned char>(uiCylinderLow);
  call.ucLbaHigh = static_cast<unsigned char>(uiCylinderHigh);
  return SendSataVUCommand(pDrive, VU_OP_GET_VRLC_DATA, call);
}
