/*
 * Builds SCSI command blocks and sends them through the pass-through transport. MakeRequest
 * prepares a zeroed request, the command function fills in its CDB bytes, and Send checks the
 * arguments and calls the transport. SendLogged and SendTraced wrap Send and differ in how they
 * record a failure. GetInquiryData also consults a memo of earlier reads, so it may answer without
 * a command. Multi-byte CDB fields are big-endian and are written with ScsiPutBigEndian.
 */
#include "cmdset/scsi_commands.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "record/scsi_layouts.h"
#include "transport/ata_passthrough.h"
#include "transport/read_memo.h"
#include "transport/scsi_passthrough.h"

namespace {

constexpr unsigned kSenseLength = 32;
constexpr unsigned kSanitizeSenseLength = 22;
constexpr unsigned kReadWriteSenseLength = 64;
constexpr int kDefaultTimeoutS = 20;
constexpr int kStartStopTimeoutS = 240;
constexpr int kSecurityTimeoutS = 10;

constexpr uint8_t kEvpd = 0x01;
constexpr uint8_t kLongLba = 0x10;
constexpr uint8_t kDisableBlockDescriptors = 0x08;
constexpr uint8_t kPageFormat = 0x10;
constexpr uint8_t kSavePages = 0x01;
constexpr uint8_t kLogSenseCumulative = 0x40;
// With this flag in a security protocol CDB, the length field counts 512-byte units instead of
// bytes.
constexpr uint8_t kInc512 = 0x80;
constexpr uint8_t kForceUnitAccess = 0x08;
constexpr uint8_t kSanitizeBlockErase = 0x02;
constexpr uint8_t kWriteBufferDownloadSaveActivate = 0x07;

// One command as the transport takes it.
typedef struct _SCSI_REQUEST {
  // Stays null unless the command function was given a handle by its caller, as the security and
  // read/write commands are.
  PDRIVEHANDLE pHandle;
  SCSI_DATA_TRANSFER eDirection;
  unsigned char aCdb[16];
  unsigned uiCdbLength;
  unsigned char* pData;
  unsigned uiDataLength;
  // The sense size offered to the transport; it must not exceed the size of aSense.
  unsigned uiSenseLength;
  int nTimeOut;
  // Sized for the largest of the sense lengths above, so the shorter ones fit as well.
  unsigned char aSense[kReadWriteSenseLength];
} SCSI_REQUEST;

// Sense length and timeout default to 32 bytes and 20 seconds; commands that run longer or want
// more sense data override them.
SCSI_REQUEST MakeRequest(uint8_t ucOpcode, unsigned uiCdbLength, SCSI_DATA_TRANSFER eDirection,
                         unsigned char* pData, unsigned uiDataLength,
                         unsigned uiSenseLength = kSenseLength, int nTimeOut = kDefaultTimeoutS) {
  SCSI_REQUEST req;
  // Zeroing matters for the CDB: the functions below set only the bytes they use and rely on the
  // remaining ones, including the control byte, being 0.
  memset(&req, 0, sizeof(req));
  req.eDirection = eDirection;
  req.aCdb[0] = ucOpcode;
  req.uiCdbLength = uiCdbLength;
  req.pData = pData;
  req.uiDataLength = uiDataLength;
  req.uiSenseLength = uiSenseLength;
  req.nTimeOut = nTimeOut;
  return req;
}

// The single way from this code to the transport. It does not log, which leaves the level and
// wording to the callers.
int Send(PDRIVE_INFO pDrive, SCSI_REQUEST& req) {
  // A data length without a buffer is refused here. The opposite case, a buffer with length 0, is
  // passed on below as no buffer.
  if (!pDrive || (req.uiDataLength != 0 && !req.pData)) return QPX_STATUS_INVALID_PARAMETER;
  // The transport takes the lengths by address. Local copies keep the request's own values
  // unchanged, whatever the call writes back.
  unsigned uiCdbLength = req.uiCdbLength;
  unsigned uiDataLength = req.uiDataLength;
  unsigned uiSenseLength = req.uiSenseLength;
  return SendSCSICommand(pDrive, req.pHandle, req.eDirection, req.aCdb, &uiCdbLength,
                         req.uiDataLength ? req.pData : nullptr, &uiDataLength, req.aSense,
                         &uiSenseLength, req.nTimeOut);
}

// Sends and writes the command's ERROR line on failure.
int SendLogged(const char* func, PDRIVE_INFO pDrive, SCSI_REQUEST& req, const char* strFailure) {
  int nStatus = Send(pDrive, req);
  // The failure line is skipped for a null drive, but the status is still returned.
  if (nStatus != QPX_STATUS_SUCCESS && pDrive) {
    LogMessage(func, LOGLEVEL_ERROR, strFailure, nStatus);
  }
  return nStatus;
}

// The identity commands trace failures at DEBUG level, and only for a
// drive that has a device name.
int SendTraced(const char* func, PDRIVE_INFO pDrive, SCSI_REQUEST& req, const char* strFailure) {
  int nStatus = Send(pDrive, req);
  if (nStatus != QPX_STATUS_SUCCESS && pDrive && pDrive->strDriveId[0] != '\0') {
    LogMessage(func, LOGLEVEL_DEBUG, strFailure, pDrive->strDriveId);
  }
  return nStatus;
}

// Common body of the two security protocol commands, which differ in opcode, direction and failure
// text. func carries the public function's name, so the log line appears under that name.
int SecurityProtocol(const char* func, PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle,
                     uint8_t ucOpcode, SCSI_DATA_TRANSFER eDirection,
                     unsigned char ucSecurityProtocol, unsigned short usProtocolSpec,
                     unsigned char* pBuffer, unsigned int uiBufferSize, const char* strFailure) {
  SCSI_REQUEST req = MakeRequest(ucOpcode, 12, eDirection, pBuffer, uiBufferSize, kSenseLength,
                                 kSecurityTimeoutS);
  req.pHandle = pDriveHandle;
  req.aCdb[1] = ucSecurityProtocol;
  ScsiPutBigEndian(&req.aCdb[2], 2, usProtocolSpec);
  // Multiples of 512 are sent in 512-byte units: 1024 bytes set the flag and a length of 2, while
  // 100 bytes leave it clear and send 100. A length of 0 takes the first branch and sends 0 units.
  if ((uiBufferSize & 0x1FF) == 0) {
    req.aCdb[4] = kInc512;
    ScsiPutBigEndian(&req.aCdb[6], 4, uiBufferSize / 512);
  } else {
    ScsiPutBigEndian(&req.aCdb[6], 4, uiBufferSize);
  }
  return SendLogged(func, pDrive, req, strFailure);
}

// usTransferLength counts logical blocks, while uiBufferLength counts bytes. The two are not
// compared here, so the caller must keep them in step: 8 blocks of 512 bytes need 4096.
int ReadWrite10(const char* func, PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, uint8_t ucOpcode,
                SCSI_DATA_TRANSFER eDirection, unsigned int uiLBA,
                unsigned short usTransferLength, unsigned char* pBuffer,
                unsigned int uiBufferLength, const char* strFailure) {
  SCSI_REQUEST req = MakeRequest(ucOpcode, 10, eDirection, pBuffer, uiBufferLength,
                                 kReadWriteSenseLength);
  req.pHandle = pDriveHandle;
  // Force unit access makes the drive use the medium rather than answer from, or stop at, its
  // volatile cache.
  req.aCdb[1] = kForceUnitAccess;
  ScsiPutBigEndian(&req.aCdb[2], 4, uiLBA);
  ScsiPutBigEndian(&req.aCdb[7], 2, usTransferLength);
  return SendLogged(func, pDrive, req, strFailure);
}

}  // namespace

// Reads standard inquiry data for page code 0 and a vital product data page for other codes.
// Failures are traced at DEBUG level with the page code, and only for a drive that has a device
// name.
int GetInquiryData(PDRIVE_INFO pDrive, unsigned char ucPageCode, unsigned char* pBuffer,
                   unsigned short usBufferLength) {
  SCSI_REQUEST req = MakeRequest(SCSI_INQUIRY, 6, SCSI_DATA_IN, pBuffer, usBufferLength);
  // Without the EVPD bit a drive returns standard inquiry data, and the page code byte must then
  // be 0, which it is in that case.
  if (ucPageCode != 0) req.aCdb[1] = kEvpd;
  req.aCdb[2] = ucPageCode;
  ScsiPutBigEndian(&req.aCdb[3], 2, usBufferLength);
  // A recalled answer returns before anything is sent to the drive.
  if (RecallDriveRead(pDrive, DRIVE_READ_SCSI_INQUIRY, ucPageCode, pBuffer, usBufferLength)) return QPX_STATUS_SUCCESS;
  int nStatus = Send(pDrive, req);
  // Only successful reads are kept, so a failed inquiry is sent to the drive again the next time.
  if (nStatus == QPX_STATUS_SUCCESS) KeepDriveRead(pDrive, DRIVE_READ_SCSI_INQUIRY, ucPageCode, pBuffer, usBufferLength);
  if (nStatus != QPX_STATUS_SUCCESS && pDrive && pDrive->strDriveId[0] != '\0') {
    LogMessage(__func__, LOGLEVEL_DEBUG, "SCSI Inquiry command (pagecode %02X) failed for drive %s.",
               ucPageCode, pDrive->strDriveId);
  }
  return nStatus;
}

int ReadCapacity16(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned int uiBufferLength) {
  SCSI_REQUEST req = MakeRequest(SCSI_SERVICE_ACTION_IN16, 16, SCSI_DATA_IN, pBuffer, uiBufferLength);
  req.aCdb[1] = SCSI_READ_CAPACITY16_SERVICE_ACTION;
  // Bytes 10 to 13 hold the allocation length, the most the drive may return.
  ScsiPutBigEndian(&req.aCdb[10], 4, uiBufferLength);
  int nStatus = Send(pDrive, req);
  if (nStatus != QPX_STATUS_SUCCESS && pDrive) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Read_Capacity_16 command failed for drive %s. Status = %d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}

// This CDB has no allocation length field, so uiBufferLength reaches only the transport. The
// response is 8 bytes: the last LBA and the block length.
int ReadCapacity10(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned int uiBufferLength) {
  SCSI_REQUEST req = MakeRequest(SCSI_READ_CAPACITY10, 10, SCSI_DATA_IN, pBuffer, uiBufferLength);
  int nStatus = Send(pDrive, req);
  if (nStatus != QPX_STATUS_SUCCESS && pDrive) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Read_Capacity_10 command failed for drive %s. Status = %d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}

// Erases the drive's user data. The immediate bit in CDB byte 1 stays clear, so the command
// completes only when the erase has ended, which is why it gets the long format timeout.
int SanitizeBlockEraseSAS(PDRIVE_INFO pDrive) {
  SCSI_REQUEST req = MakeRequest(SCSI_SANITIZE, 10, SCSI_NO_DATA, nullptr, 0,
                                 kSanitizeSenseLength, SCSI_FORMAT_TIMEOUT_S);
  req.aCdb[1] = kSanitizeBlockErase;
  int nStatus = Send(pDrive, req);
  if (nStatus != QPX_STATUS_SUCCESS && pDrive) {
    // The sense is read in the descriptor layout: sense key, ASC and ASCQ,
    // and the ATA status of the status return descriptor.
    const SENSE_DATA* pSense = reinterpret_cast<const SENSE_DATA*>(req.aSense);
    // The sense area starts zeroed, so if the transport wrote no sense, this line shows zeros that
    // did not come from the drive.
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Status %d SenseKey %d AdditionalSenseCode %d  AdditionalSenseCodeQualifier %d",
               pSense->Status, pSense->SenseKey & 0x0F, pSense->AdditionalSenseCode,
               pSense->AdditionalSenseCodeQualifier);
    LogMessage(__func__, LOGLEVEL_ERROR, "Sanitize block erase failed for drive %s. Status = %d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}

int ModeSense10(PDRIVE_INFO pDrive, bool bLongLBA, bool bDisableBlkDesc, unsigned char ucPageControl,
                unsigned char ucPageCode, unsigned char ucSubPageCode, unsigned short usBufferSize,
                unsigned char* pData) {
  SCSI_REQUEST req = MakeRequest(SCSI_MODE_SENSE10, 10, SCSI_DATA_IN, pData, usBufferSize);
  req.aCdb[1] = (bLongLBA ? kLongLba : 0) | (bDisableBlkDesc ? kDisableBlockDescriptors : 0);
  // The page control sits in the top two bits and the page code in the lower six: control 2 with
  // page 08h gives 0x88. The masks keep an oversized argument from spilling into the other field.
  req.aCdb[2] = static_cast<unsigned char>((ucPageControl & 0x03) << 6 | (ucPageCode & 0x3F));
  req.aCdb[3] = ucSubPageCode;
  ScsiPutBigEndian(&req.aCdb[7], 2, usBufferSize);
  return SendLogged(__func__, pDrive, req, "Mode sense command failed with status %d!\n");
}

// The caller supplies the complete parameter list, mode parameter header included, and
// usBufferSize must be its exact length. With bSavePages the drive is also asked to keep the
// values across power cycles.
int ModeSelect10(PDRIVE_INFO pDrive, bool bPageFormat, bool bSavePages, unsigned short usBufferSize,
                 unsigned char* pData) {
  SCSI_REQUEST req = MakeRequest(SCSI_MODE_SELECT10, 10, SCSI_DATA_OUT, pData, usBufferSize);
  req.aCdb[1] = (bPageFormat ? kPageFormat : 0) | (bSavePages ? kSavePages : 0);
  ScsiPutBigEndian(&req.aCdb[7], 2, usBufferSize);
  return SendLogged(__func__, pDrive, req, "Mode select command failed with status %d!\n");
}

// ucCdbByte1 goes into the CDB as given. Its format-data and long-list bits must agree with the
// long parameter list header that is always sent, and pHeader must point to at least that many
// bytes. The immediate bit in the header decides whether the drive answers before the format has
// finished.
int SendFormatUnit(PDRIVE_INFO pDrive, unsigned char ucCdbByte1, unsigned char* pHeader) {
  SCSI_REQUEST req = MakeRequest(SCSI_FORMAT_UNIT, 6, SCSI_DATA_OUT, pHeader,
                                 sizeof(LONG_PARAM_LIST_HDR), kSenseLength, SCSI_FORMAT_TIMEOUT_S);
  req.aCdb[1] = ucCdbByte1;
  return SendLogged(__func__, pDrive, req, "Format unit command failed with status %d!\n");
}

// Sends one piece of a firmware image; the caller walks through the image and advances the offset.
// The mode used downloads with offsets, then saves and activates.
int WriteBufferMicrocode(PDRIVE_INFO pDrive, unsigned int uiOffset, unsigned char* pChunk,
                         unsigned int uiChunkLength) {
  SCSI_REQUEST req = MakeRequest(SCSI_WRITE_BUFFER, 10, SCSI_DATA_OUT, pChunk, uiChunkLength);
  req.aCdb[1] = kWriteBufferDownloadSaveActivate;
  // Offset and length are 24-bit fields, so both have to stay below 16 MiB. Offset 0x10000 becomes
  // the bytes 01 00 00.
  ScsiPutBigEndian(&req.aCdb[3], 3, uiOffset);
  ScsiPutBigEndian(&req.aCdb[6], 3, uiChunkLength);
  return SendLogged(__func__, pDrive, req, "Write Buffer command failed with status %d!\n");
}

// The immediate bit stays 0, so the command returns only after the power transition, hence the
// 240-second timeout.
int StartStopUnit(PDRIVE_INFO pDrive, unsigned char ucPowerCond, unsigned char ucPowerCondMod,
                  bool bNoFlush, bool bStart) {
  SCSI_REQUEST req = MakeRequest(SCSI_START_STOP_UNIT, 6, SCSI_NO_DATA, nullptr, 0, kSenseLength,
                                 kStartStopTimeoutS);
  req.aCdb[3] = ucPowerCondMod & 0x0F;
  // Power condition 3 with no flush and no start gives 0x34. With a non-zero power condition the
  // drive ignores the start bit.
  req.aCdb[4] = static_cast<unsigned char>((ucPowerCond & 0x0F) << 4 | (bNoFlush ? 0x04 : 0) |
                                           (bStart ? 0x01 : 0));
  return SendLogged(__func__, pDrive, req, "Start Stop unit command failed with status %d!\n");
}

int LogSense(PDRIVE_INFO pDrive, unsigned char ucPageCode, unsigned char ucSubPageCode,
             unsigned char* pBuffer, unsigned short usBufferSize) {
  SCSI_REQUEST req = MakeRequest(SCSI_LOG_SENSE, 10, SCSI_DATA_IN, pBuffer, usBufferSize);
  // The top two bits ask for cumulative values and the lower six hold the page: page 0Dh gives
  // 0x4D.
  req.aCdb[2] = kLogSenseCumulative | (ucPageCode & 0x3F);
  req.aCdb[3] = ucSubPageCode;
  ScsiPutBigEndian(&req.aCdb[7], 2, usBufferSize);
  return SendLogged(__func__, pDrive, req, "Log sense command failed with status %d!\n");
}

// Fetches data for a security protocol; a request normally has to go out through
// SecurityProtocolOut first, with the same protocol and specific value.
int SecurityProtocolIn(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle,
                       unsigned char ucSecurityProtocol, unsigned short usProtocolSpec,
                       unsigned char* pBuffer, unsigned int uiBufferSize) {
  return SecurityProtocol(__func__, pDrive, pDriveHandle, SCSI_SECURITY_PROTOCOL_IN, SCSI_DATA_IN,
                          ucSecurityProtocol, usProtocolSpec, pBuffer, uiBufferSize,
                          "Security Protocol In command failed with status %d!\n");
}

int SecurityProtocolOut(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle,
                        unsigned char ucSecurityProtocol, unsigned short usProtocolSpec,
                        unsigned char* pBuffer, unsigned int uiBufferSize) {
  return SecurityProtocol(__func__, pDrive, pDriveHandle, SCSI_SECURITY_PROTOCOL_OUT,
                          SCSI_DATA_OUT, ucSecurityProtocol, usProtocolSpec, pBuffer,
                          uiBufferSize, "Security Protocol Out command failed with status %d!\n");
}

int SendDiagnostics(PDRIVE_INFO pDrive, unsigned char ucSelfTestCode) {
  SCSI_REQUEST req = MakeRequest(SCSI_SEND_DIAGNOSTIC, 6, SCSI_NO_DATA, nullptr, 0);
  // The self-test code occupies the top three bits: code 1, the background short test, gives 0x20
  // and code 2, the background extended test, gives 0x40.
  req.aCdb[1] = static_cast<unsigned char>((ucSelfTestCode & 0x07) << 5);
  return SendLogged(__func__, pDrive, req, "SendDiagnostics command failed with status %d!\n");
}

// The buffer must hold at least SCSI_REQUEST_SENSE_LENGTH bytes, since no length is passed in. The
// sense asked for arrives there as ordinary data, apart from the request's own aSense.
int RequestSense(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  SCSI_REQUEST req =
      MakeRequest(SCSI_REQUEST_SENSE, 6, SCSI_DATA_IN, pBuffer, SCSI_REQUEST_SENSE_LENGTH);
  req.aCdb[4] = SCSI_REQUEST_SENSE_LENGTH;
  return SendLogged(__func__, pDrive, req, "RequestSense command failed with status %d!\n");
}

int Read10(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, unsigned int uiLBA,
           unsigned short usTransferLength, unsigned char* pBuffer, unsigned int uiBufferLength) {
  return ReadWrite10(__func__, pDrive, pDriveHandle, SCSI_READ10, SCSI_DATA_IN, uiLBA,
                     usTransferLength, pBuffer, uiBufferLength, "Read command failed with status %d!\n");
}

int Write10(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, unsigned int uiLBA,
            unsigned short usTransferLength, unsigned char* pBuffer, unsigned int uiBufferLength) {
  return ReadWrite10(__func__, pDrive, pDriveHandle, SCSI_WRITE10, SCSI_DATA_OUT, uiLBA,
                     usTransferLength, pBuffer, uiBufferLength,
                     "Write command failed with status %d!\n");
}

// The CDB carries no length, so usBufferLength only tells the transport how much to accept. The
// same holds for the two vendor reads below.
int GetDask2Details(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned short usBufferLength) {
  SCSI_REQUEST req = MakeRequest(SCSI_DASK2_DETAILS, 16, SCSI_DATA_IN, pBuffer, usBufferLength);
  req.aCdb[1] = 0x06;
  return SendTraced(__func__, pDrive, req, "GetR4Details command failed for drive %s.");
}

int GetReadInfoBlockDask2(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned short usBufferLength) {
  SCSI_REQUEST req = MakeRequest(SCSI_DASK2_VENDOR, 16, SCSI_DATA_IN, pBuffer, usBufferLength);
  req.aCdb[1] = 0x05;
  // Copies the four letters without a terminator into CDB bytes 2 to 5.
  memcpy(&req.aCdb[2], "INFO", 4);
  return SendTraced(__func__, pDrive, req, "GetReadInfoBlockDask2 command failed for drive %s.");
}

// Uses the same opcode as GetReadInfoBlockDask2; only the CDB bytes after it tell the two commands
// apart, so byte 1 must stay 0 here.
int GetSMARTDask2(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned short usBufferLength) {
  SCSI_REQUEST req = MakeRequest(SCSI_DASK2_VENDOR, 16, SCSI_DATA_IN, pBuffer, usBufferLength);
  req.aCdb[2] = 0x89;
  req.aCdb[3] = 0x01;
  return SendTraced(__func__, pDrive, req, "GetSMARTDask2 command failed for drive %s.");
}
