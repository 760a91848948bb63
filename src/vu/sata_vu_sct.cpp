/*
 * Runs SCT commands on a SATA drive through two logs: a one-sector command packet is written to
 * log E0h, then data moves in or out through log E1h. Packet builds the request, WriteCommand
 * sends it, and ReadData, CommandAndRead and ReadTable fetch the answer. The order matters,
 * because log E1h serves the command sent last; another SCT command between the two steps would
 * break the pairing. The public functions check their pointers before sending, and some also
 * refuse by drive type or model. A failed command write ends the operation with its own status, so
 * no data phase follows it.
 */
#include "vu/sata_vu_sct.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "base/byte_fields.h"
#include "base/log.h"
#include "base/status.h"
#include "base/text_utils.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_logs.h"
#include "config/qpx_config.h"
#include "vu/sata_vu_model_sets.h"

namespace {

constexpr unsigned char kLogSctCommand = ATA_LOG_SCT_COMMAND_STATUS;  // E0h
constexpr unsigned char kLogSctData = 0xE1;
// 4 x 512 = 2,048 bytes: the room a caller's buffer needs in each operation that reads this fixed
// length and takes no size.
constexpr unsigned short kShortReadSectors = 4;
// 130 x 512 = 66,560 bytes; less the header of 1,024 this leaves 65,536 bytes of block data.
constexpr unsigned short kNorBlockSectors = 130;
constexpr size_t kNorBlockHeader = 1024;
// Caps a VKL entry read at 255 x 512 = 130,560 bytes.
constexpr int kMaxVklSectors = 255;
constexpr size_t kMidLength = 9;
// 503 characters and a zero make 504 bytes; with the four 16-bit words ahead of the parameters
// they fill the 512-byte sector.
constexpr size_t kEventLogTextMax = 503;

// Function codes.
constexpr uint16_t kFnSetDriveStatus = 0xA101;
constexpr uint16_t kFnNorEraseCount = 0x3023;
constexpr uint16_t kFnSetState = 0x0001;
constexpr uint16_t kFeatureSectorSize = 0xD801;
constexpr uint16_t kFnReadNorBlock = 0xA214;
constexpr uint16_t kFnControlEventLog = 0x1018;
constexpr uint16_t kFnGetMid = 0x4041;
constexpr uint16_t kFnWorkloadSnapshot = 0x20A1;
constexpr uint16_t kFnEnhanceBlockInfo = 0xB213;
constexpr uint16_t kFnBadBlockTable = 0xA320;
constexpr uint16_t kFnAddressConfig = 0xA362;
constexpr uint16_t kFnVklEntry = 0x20A2;
constexpr uint16_t kFnVklStatus = 0x20A3;
constexpr uint16_t kFnRlcTrim = 0x4053;
constexpr uint16_t kFnRlcTrimAlt = 0x4055;
constexpr uint16_t kFnWriteEventLog = 0xA502;

// The whole sector goes to the drive, so the packet is zeroed first; parameter bytes that a caller
// does not set then go out as zero rather than as stack contents.
SCT_COMMAND_PACKET Packet(uint16_t usAction, uint16_t usFunction, uint16_t usFeature = 0, uint16_t usState = 0) {
  SCT_COMMAND_PACKET packet;
  memset(&packet, 0, sizeof(packet));
  packet.usActionCode = usAction;
  packet.usFunctionCode = usFunction;
  packet.usFeatureCode = usFeature;
  packet.usState = usState;
  return packet;
}

// The packet is sent as exactly one sector, so SCT_COMMAND_PACKET has to span 512 bytes.
int WriteCommand(PDRIVE_INFO pDrive, SCT_COMMAND_PACKET& packet) {
  return WriteLogPageEx(pDrive, kLogSctCommand, 1, reinterpret_cast<unsigned short*>(&packet));
}

// pBuffer must hold usSectors x 512 bytes; no size is passed down, so each caller has to ensure
// it.
int ReadData(PDRIVE_INFO pDrive, unsigned short usSectors, unsigned char* pBuffer) {
  return ReadLogPageEx(pDrive, kLogSctData, usSectors, reinterpret_cast<unsigned short*>(pBuffer), 0);
}

// The command, then a read of usSectors sectors of log E1h.
int CommandAndRead(PDRIVE_INFO pDrive, SCT_COMMAND_PACKET packet, unsigned short usSectors, unsigned char* pBuffer) {
  // The packet is taken by value because WriteCommand needs a modifiable reference; callers can
  // thus pass the result of Packet directly. A failed read returns its own status here, whereas
  // ReadTable turns it into 7.
  const int nStatus = WriteCommand(pDrive, packet);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  return ReadData(pDrive, usSectors, pBuffer);
}

// Model rule of the SATA-only operations.
bool RefuseUnlessMakersSata(const DRIVE_INFO* pDrive, const char* strOperation) {
  // Stricter than RefuseHardDrive: a drive that is not SATA is refused too, not only a SATA record
  // of model 0.
  if (pDrive->eDriveType == SATA && pDrive->eModel != UNSUPPORTED_MODEL) return false;
  LogMessage(strOperation, LOGLEVEL_ERROR, "Command not supported for the drive");
  return true;
}

void LogSctStatus(const char* strOperation, const SCT_STATUS& status) {
  LogMessage(strOperation, LOGLEVEL_ERROR,
             "SCT status: Format %u, SCT version %u, SCT spec %u, status flags 0x%X, extended status 0x%X, "
             "action 0x%X, function 0x%X",
             status.usDataVersion, status.usSCTVersion, status.usSCTSpec, status.uiStatusFlags,
             status.usExtStatusCode, status.usActionCode, status.usFunctionCode);
}

// The command and a 4-sector read of a table; a failed read is reported as
// 7 with the fields of an SCT status that was not read.
int ReadTable(const char* strOperation, PDRIVE_INFO pDrive, SCT_COMMAND_PACKET packet, unsigned char* pData) {
  // Only the read's failure becomes 7; a failed command write keeps its status and logs nothing
  // here.
  const int nStatus = WriteCommand(pDrive, packet);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  if (ReadData(pDrive, kShortReadSectors, pData) == QPX_STATUS_SUCCESS) return QPX_STATUS_SUCCESS;
  SCT_STATUS status;
  memset(&status, 0, sizeof(status));
  LogSctStatus(strOperation, status);
  return QPX_STATUS_IO_ERROR;
}

bool IsSectorMultiple(int nBufferSize, int nMaxSectors) {
  // Zero and negative sizes fail before the division. 1,024 passes as two sectors, 1,000 fails.
  // The cap also keeps the callers' casts of the sector count to 16 bits lossless.
  return nBufferSize > 0 && nBufferSize % ATA_SECTOR_SIZE == 0 && nBufferSize / ATA_SECTOR_SIZE <= nMaxSectors;
}

}  // namespace

int VUSetDriveStatus(PDRIVE_INFO pDrive, uint16_t usFeature, uint8_t ucState) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (RefuseUnlessMakersSata(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  SCT_COMMAND_PACKET packet = Packet(SCT_ACTION_VENDOR, kFnSetDriveStatus, usFeature);
  // The status word selected by usFeature travels in the feature field, its new value in the first
  // parameter byte.
  packet.ucParameters[0] = ucState;
  return WriteCommand(pDrive, packet);
}

int VUGetNORErasecount(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  if (RefuseUnlessMakersSata(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const int nStatus = CommandAndRead(pDrive, Packet(SCT_ACTION_VENDOR_EXTENDED, kFnNorEraseCount),
                                     kShortReadSectors, pBuffer);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Get NOR Erase Count failed !");
  return nStatus;
}

int VUSetSectorSize(PDRIVE_INFO pDrive, unsigned int uiSectorSize) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Narrower than the shared model rule: a single model accepts this command, so every other drive
  // is refused before the size is looked at.
  if (pDrive->eDriveType != SATA || pDrive->eModel != H840DC) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Command not supported for this device");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  if (uiSectorSize != 512 && uiSectorSize != 4096) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid sector size 0x%X", uiSectorSize);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The state field carries the choice: 4096 sends 1 and 512 sends 0. Other sizes have already
  // been rejected, so 0 can only mean 512.
  SCT_COMMAND_PACKET packet =
      Packet(SCT_ACTION_FEATURE_CONTROL, kFnSetState, kFeatureSectorSize, uiSectorSize == 4096 ? 1 : 0);
  PutLittleEndianField(packet.ucParameters, 2, 1);  // option flags: keep across power cycles
  return WriteCommand(pDrive, packet);
}

int VUReadNORFlashBlock(PDRIVE_INFO pDrive, unsigned char ucBlockId, unsigned char* pBuffer) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // The answer is longer than what the caller gets, so it lands in a temporary buffer first.
  // pBuffer needs room for SCT_NOR_FLASH_BLOCK_SIZE bytes only and stays unchanged on a failure;
  // free as the deleter releases the memory on every return.
  std::unique_ptr<unsigned char, decltype(&free)> pRead(
      static_cast<unsigned char*>(malloc(kNorBlockSectors * ATA_SECTOR_SIZE)), &free);
  if (!pRead) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to malloc buffer for NOR data!\n");
    return QPX_STATUS_MALLOC_FAILED;
  }
  SCT_COMMAND_PACKET packet = Packet(SCT_ACTION_VENDOR, kFnReadNorBlock);
  packet.ucParameters[0] = ucBlockId;
  packet.ucParameters[1] = 0x80;
  const int nStatus = CommandAndRead(pDrive, packet, kNorBlockSectors, pRead.get());
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Reading NOR flash data failed.\n");
    return nStatus;
  }
  // The first 1,024 bytes are a header.
  memcpy(pBuffer, pRead.get() + kNorBlockHeader, SCT_NOR_FLASH_BLOCK_SIZE);
  return nStatus;
}

int VUControlEventLogSCT(PDRIVE_INFO pDrive, uint16_t usFeature) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  SCT_COMMAND_PACKET packet = Packet(SCT_ACTION_VENDOR, kFnControlEventLog, usFeature);
  // The tag must be in the parameters before the write, since the drive gets the request as one
  // sector and no data phase follows.
  memcpy(packet.ucParameters, qpxconfig::kSataSctEventLogTag, sizeof(qpxconfig::kSataSctEventLogTag));
  return WriteCommand(pDrive, packet);
}

int VUSCTGetMID(PDRIVE_INFO pDrive, char* strMID) {
  if (!pDrive || !strMID) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aData[kShortReadSectors * ATA_SECTOR_SIZE];
  const int nStatus = CommandAndRead(pDrive, Packet(SCT_ACTION_VENDOR, kFnGetMid, 1), kShortReadSectors, aData);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Reading MID value failed!");
    return nStatus;
  }
  // Returns success with strMID untouched, so a caller that must tell this case apart has to
  // initialise strMID beforehand.
  if (aData[0] == 0xFF) return QPX_STATUS_SUCCESS;  // no MID programmed
  // One byte more than is copied, all zero, so the text is terminated even when all nine bytes are
  // used.
  char strText[kMidLength + 1] = {};
  memcpy(strText, aData, kMidLength);
  RemoveNonAlphaNumericCharacters(strText);
  // A character dropped by the filter makes the text shorter than nine; strMID then stays
  // unchanged and the status is still success. Otherwise ten bytes are written, terminator
  // included, so strMID needs room for ten.
  if (strlen(strText) == kMidLength) memcpy(strMID, strText, kMidLength + 1);
  return QPX_STATUS_SUCCESS;
}

int VUTriggerSATAWorkloadLogRecord(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (RefuseUnlessMakersSata(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Two commands in a fixed order, feature 1 and then 0. If the first fails, the second is not
  // sent.
  for (uint16_t usFeature : {uint16_t(1), uint16_t(0)}) {
    SCT_COMMAND_PACKET packet = Packet(SCT_ACTION_VENDOR_EXTENDED, kFnWorkloadSnapshot, usFeature);
    const int nStatus = WriteCommand(pDrive, packet);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  }
  return QPX_STATUS_SUCCESS;
}

int VUGetEnhanceBlockInfoTable(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBlockNumber) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  SCT_COMMAND_PACKET packet = Packet(SCT_ACTION_VENDOR_EXTENDED, kFnEnhanceBlockInfo);
  // The block number goes out as two bytes, low byte first: 0x1234 becomes 34h 12h. The field
  // therefore covers blocks 0 to 65,535.
  PutLittleEndianField(packet.ucParameters, 2, static_cast<uint16_t>(nBlockNumber));
  const int nStatus = CommandAndRead(pDrive, packet, kShortReadSectors, pBuffer);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Reading Enhance Block Info Table failed!");
  return nStatus;
}

int SATASCTRequestVUCmd(PDRIVE_INFO pDrive, const VS_CMD_REQ_TEMP& sInput) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (RefuseHardDrive(pDrive, __func__)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const ATA_DATA_TRANSFER eDirection = sInput.SATA_VS.eDirection;
  const int nBufferSize = sInput.SATA_VS.nBufferSize;
  // Checked before the command goes out, so a bad buffer never leaves a command without its data
  // phase. Requests without data skip the check and may have a null buffer and size 0.
  if (eDirection != ATA_NO_DATA && (!sInput.SATA_VS.pDataBuffer || !IsSectorMultiple(nBufferSize, 0xFFFF))) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // sInput is const and WriteCommand needs a modifiable packet, hence the copy.
  SCT_COMMAND_PACKET packet = sInput.SATA_VS.sSCTCmd;
  int nStatus = WriteCommand(pDrive, packet);
  if (nStatus != QPX_STATUS_SUCCESS || eDirection == ATA_NO_DATA) return nStatus;
  // A buffer of 2,048 bytes gives 4 sectors; the check above has limited the count to FFFFh.
  const unsigned short usSectors = static_cast<unsigned short>(nBufferSize / ATA_SECTOR_SIZE);
  unsigned short* pData = reinterpret_cast<unsigned short*>(sInput.SATA_VS.pDataBuffer);
  if (eDirection == ATA_DATA_OUT) return WriteLogPageEx(pDrive, kLogSctData, usSectors, pData);
  nStatus = ReadLogPageEx(pDrive, kLogSctData, usSectors, pData, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Reading %d bytes from command %04x/%04x failed!", nBufferSize,
               sInput.SATA_VS.sSCTCmd.usActionCode, sInput.SATA_VS.sSCTCmd.usFunctionCode);
  }
  return nStatus;
}

int VUGetBBTable(PDRIVE_INFO pDrive, uint16_t usFeature, unsigned char* pData) {
  if (!pDrive || !pData) return QPX_STATUS_INVALID_PARAMETER;
  // usFeature selects the table; pData must hold the 2,048 bytes of ReadTable's fixed read.
  return ReadTable(__func__, pDrive, Packet(SCT_ACTION_VENDOR, kFnBadBlockTable, usFeature), pData);
}

int VUGetAddressConfig(PDRIVE_INFO pDrive, unsigned char* pData) {
  if (!pDrive || !pData) return QPX_STATUS_INVALID_PARAMETER;
  return ReadTable(__func__, pDrive, Packet(SCT_ACTION_VENDOR, kFnAddressConfig, 1), pData);
}

int VUGetVKLLogEntry(PDRIVE_INFO pDrive, uint16_t usLogId, uint16_t usSeqId, unsigned char* pBuffer,
                     int nBufferSize) {
  if (!pDrive || !pBuffer || !IsSectorMultiple(nBufferSize, kMaxVklSectors)) return QPX_STATUS_INVALID_PARAMETER;
  const uint16_t usSectors = static_cast<uint16_t>(nBufferSize / ATA_SECTOR_SIZE);
  // The drive is told the length too: the sector count goes in the state field and must match the
  // read of log E1h that follows. The log id is the feature, the sequence id the first two
  // parameter bytes.
  SCT_COMMAND_PACKET packet = Packet(SCT_ACTION_VENDOR_EXTENDED, kFnVklEntry, usLogId, usSectors);
  PutLittleEndianField(packet.ucParameters, 2, usSeqId);
  int nStatus = WriteCommand(pDrive, packet);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  nStatus = ReadData(pDrive, usSectors, pBuffer);
  if (nStatus == QPX_STATUS_SUCCESS) return nStatus;
  // The drive's own account of the failure, whatever its read gives.
  SCT_STATUS status;
  ReadLogPageEx(pDrive, kLogSctCommand, 1, reinterpret_cast<unsigned short*>(&status), 0);
  LogSctStatus(__func__, status);
  return QPX_STATUS_IO_ERROR;
}

int VUGetVKLLogStatus(PDRIVE_INFO pDrive, uint16_t usLogId, tAtaWKLDStatus* pLogStatus) {
  if (!pDrive || !pLogStatus) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aData[kShortReadSectors * ATA_SECTOR_SIZE];
  const int nStatus = ReadTable(__func__, pDrive, Packet(SCT_ACTION_VENDOR_EXTENDED, kFnVklStatus, usLogId), aData);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // Builds each value from single bytes, low byte first, so the result depends neither on the
  // host's byte order nor on alignment: 10h 02h 00h 00h gives 528.
  auto u32 = [&](size_t nOffset) {
    return static_cast<uint32_t>(aData[nOffset]) | static_cast<uint32_t>(aData[nOffset + 1]) << 8 |
           static_cast<uint32_t>(aData[nOffset + 2]) << 16 | static_cast<uint32_t>(aData[nOffset + 3]) << 24;
  };
  pLogStatus->EntryNum = u32(0);
  pLogStatus->isUpdating = u32(4);
  pLogStatus->entrySize = u32(8);
  pLogStatus->maxEntryNum = u32(12);
  pLogStatus->seqWriteGroup = u32(16);
  pLogStatus->readGroup = u32(20);
  pLogStatus->sblockCount = u32(24);
  pLogStatus->becCount = u32(28);
  pLogStatus->lunCount = u32(32);
  pLogStatus->trimCount = u32(36);
  pLogStatus->ehStepCount = u32(40);
  pLogStatus->ehFlowIdCount = u32(44);
  // The mapping is copied as raw bytes; it starts at 48 and the next counter is at 52, which
  // leaves it four bytes.
  memcpy(pLogStatus->ehFlowIdMapping, aData + 48, sizeof(pLogStatus->ehFlowIdMapping));
  pLogStatus->xTmpHistogramNum = u32(52);
  return nStatus;
}

int VUGetcRLCTrim(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, uint16_t usFeatureCode, int nLunId) {
  if (!pDrive || !pBuffer || !IsSectorMultiple(nBufferSize, 0xFFFF)) return QPX_STATUS_INVALID_PARAMETER;
  const DRIVE_MODEL eModel = pDrive->eModel;
  const char* strRev = pDrive->strFirmwareRev;
  // Characters three and four of the firmware revision decide, so the comparison skips the first
  // two. It counts for S6N31 alone.
  const bool bS6N31Revision = eModel == S6N31 && (strncmp(strRev + 2, "QY", 2) == 0 ||
                                                  strncmp(strRev + 2, "HK", 2) == 0 ||
                                                  strncmp(strRev + 2, "AK", 2) == 0);
  // The alternate function needs feature code 1 as well as a matching model: an S6T50MAX with
  // feature 0 still gets 4053h, with feature 1 it gets 4055h.
  const bool bAlternate = usFeatureCode == 1 && ((eModel >= S6T50MAX && eModel <= S6T50BOOT) || bS6N31Revision);
  SCT_COMMAND_PACKET packet =
      Packet(SCT_ACTION_VENDOR_EXTENDED, bAlternate ? kFnRlcTrimAlt : kFnRlcTrim, usFeatureCode);
  // The cast keeps the bit pattern, so a LUN id of -1 goes out as four bytes of FFh.
  const uint32_t uiLun = static_cast<uint32_t>(nLunId);
  PutLittleEndianField(packet.ucParameters, 4, uiLun);
  const int nStatus =
      CommandAndRead(pDrive, packet, static_cast<unsigned short>(nBufferSize / ATA_SECTOR_SIZE), pBuffer);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Reading cRLC Trim failed!");
  return nStatus;
}

int VUWriteEventLogSCT(PDRIVE_INFO pDrive, const char* strMessage) {
  if (!pDrive || !strMessage) return QPX_STATUS_INVALID_PARAMETER;
  SCT_COMMAND_PACKET packet = Packet(SCT_ACTION_VENDOR, kFnWriteEventLog);
  packet.ucParameters[1] = 0xC1;
  // The command has to be accepted before the text is sent; on a failure the packet is not reused
  // and the message is not written.
  const int nStatus = WriteCommand(pDrive, packet);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // The message follows the action and function words in the same buffer,
  // cut to the 503 characters that fit with their terminating zero.
  const size_t nLength = strnlen(strMessage, kEventLogTextMax);
  memcpy(packet.ucParameters, strMessage, nLength);
  packet.ucParameters[nLength] = 0;
  return WriteLogPageEx(pDrive, kLogSctData, 1, reinterpret_cast<unsigned short*>(&packet));
}
