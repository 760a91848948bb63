/*
 * Builds ATA task files for identify and SMART commands, sends them through the transport and
 * turns the outcome into one status. SMART commands share one sender, and the generic ATA error is
 * refined from the error register before a caller sees it. Identify and SMART data then pass a
 * checksum rule that depends on how the drive is reached. SMART data and log pages are first
 * looked up in a memo of earlier reads. The SMART-enabled flag in the drive record gates several
 * calls, and ManageSmartValue updates it.
 */
#include "cmdset/ata_commands.h"

#include <cstdio>
#include <cstring>

#include "base/buffer_utils.h"
#include "base/log.h"
#include "base/status.h"
#include "transport/read_memo.h"

namespace {

// The checksum of identify and SMART data is not checked on "/dev/sg"
// devices and behind a RAID-library controller, whose paths do not return it
// reliably.
bool SkipsChecksum(const DRIVE_INFO* pDrive) {
  // Only the first seven characters are compared, so "/dev/sg0" and "/dev/sg12" both match.
  return strncmp(pDrive->strDriveId, "/dev/sg", 7) == 0 || pDrive->sAvagoRaidInfo.bIsMegaRAID;
}

int CheckDataChecksum(const DRIVE_INFO* pDrive, const unsigned char* pData) {
  if (SkipsChecksum(pDrive)) return QPX_STATUS_SUCCESS;
  return ValidateChecksum(pData, ATA_SECTOR_SIZE);
}

// Word 255 of IDENTIFY DEVICE: signature A5h in bits 7:0, checksum in
// 15:8. Without the signature the word carries no checksum to judge.
constexpr size_t kIdentifySignatureByte = 510;
constexpr unsigned char kIdentifyChecksumSignature = 0xA5;

bool CarriesIdentifyChecksum(const unsigned char* pData) {
  return pData[kIdentifySignatureByte] == kIdentifyChecksumSignature;
}

// Data without the signature counts as success, since there is nothing to compare.
int CheckIdentifyChecksum(const DRIVE_INFO* pDrive, const unsigned char* pData) {
  return CarriesIdentifyChecksum(pData) ? CheckDataChecksum(pDrive, pData) : QPX_STATUS_SUCCESS;
}

// One SMART command: subcommand in the features register, the signature in
// LBA mid and high.
int SendSmartCommand(PDRIVE_INFO pDrive, uint8_t ucSubcommand, uint8_t ucCount, uint8_t ucLbaLow,
                     ATA_DATA_TRANSFER eDirection, unsigned char* pBuffer, int nLength,
                     int nTimeOut) {
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof(tf));
  tf.input.ucFeatures = ucSubcommand;
  tf.input.ucSectorCount = ucCount;
  tf.input.ucSectorNumber = ucLbaLow;
  tf.input.ucCylinderLow = ATA_SMART_LBA_MID;
  tf.input.ucCylinderHigh = ATA_SMART_LBA_HIGH;
  tf.input.ucDevice_Head = ATA_SMART_DEVICE;
  tf.input.ucCommand = ATA_SMART;
  // Only a read clears the buffer, so a failed transfer leaves no old bytes behind; for a write
  // the buffer holds the data to send.
  if (eDirection == ATA_DATA_IN) memset(pBuffer, 0, static_cast<size_t>(nLength));
  int nStatus;
  if (eDirection == ATA_NO_DATA) {
    nStatus = SendATACommand(pDrive, nullptr, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, nTimeOut);
  } else {
    // nLength is this function's own copy, so a length changed by the transport does not reach the
    // caller.
    nStatus = SendATACommand(pDrive, nullptr, eDirection, &tf, nullptr, pBuffer, &nLength, nTimeOut);
  }
  return RefineATAStatus(nStatus, tf);
}

// SMART READ DATA or READ THRESHOLDS with the checksum rule; tells the
// caller (when asked) whether it was the checksum that failed.
int ReadSmartSector(PDRIVE_INFO pDrive, uint8_t ucSubcommand, unsigned char* pBuffer,
                    bool* pbChecksumFailed = nullptr) {
  int nStatus = SendSmartCommand(pDrive, ucSubcommand, 1, 0, ATA_DATA_IN, pBuffer, ATA_SECTOR_SIZE,
                                 ATA_SMART_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  nStatus = CheckDataChecksum(pDrive, pBuffer);
  // Written only after a successful transfer. When the command itself fails the flag keeps its old
  // value, so the caller has to start it at false.
  if (pbChecksumFailed) *pbChecksumFailed = nStatus != QPX_STATUS_SUCCESS;
  return nStatus;
}

}  // namespace

unsigned short StoredIdentifyWord(const DRIVE_INFO* pDrive, int nWord) {
  // Read byte by byte: the words sit unaligned in the packed record.
  const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pDrive->SataDriveInfo.usIdentifyData);
  // Word n sits in bytes 2n and 2n+1, low byte first: 34h followed by 12h gives 1234h.
  return static_cast<unsigned short>(pBytes[2 * nWord] | (pBytes[2 * nWord + 1] << 8));
}

int GetWWN(PDRIVE_INFO pDrive, char* strWWN) {
  if (!pDrive || !strWWN) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Four words of four hexadecimal digits and the terminator make 17, the room strWWN must have.
  snprintf(strWWN, 17, "%04X%04X%04X%04X", StoredIdentifyWord(pDrive, 108), StoredIdentifyWord(pDrive, 109),
           StoredIdentifyWord(pDrive, 110), StoredIdentifyWord(pDrive, 111));
  return QPX_STATUS_SUCCESS;
}

// Only QPX_STATUS_ATA_ERROR is replaced, by a status derived from the error register; other values
// pass unchanged, and the register is not looked at for them.
int RefineATAStatus(int nStatus, const ATA_TASKFILE& taskFile) {
  return nStatus == QPX_STATUS_ATA_ERROR ? CheckATAReturnStatus(taskFile.output.ucError) : nStatus;
}

// Spreads a 48-bit address over two register sets, the low 24 bits in the current one and the high
// 24 in the previous one. 123456789ABCh puts BCh, 9Ah, 78h in the current set and 56h, 34h, 12h in
// the previous one. Bits above 47 are dropped.
void SetLBAInTaskFile(PATA_TASKFILE CurrentTaskFile, PATA_TASKFILE PreviousTaskFile,
                      unsigned long long ullLBA) {
  CurrentTaskFile->input.ucSectorNumber = static_cast<uint8_t>(ullLBA);
  CurrentTaskFile->input.ucCylinderLow = static_cast<uint8_t>(ullLBA >> 8);
  CurrentTaskFile->input.ucCylinderHigh = static_cast<uint8_t>(ullLBA >> 16);
  PreviousTaskFile->input.ucSectorNumber = static_cast<uint8_t>(ullLBA >> 24);
  PreviousTaskFile->input.ucCylinderLow = static_cast<uint8_t>(ullLBA >> 32);
  PreviousTaskFile->input.ucCylinderHigh = static_cast<uint8_t>(ullLBA >> 40);
}

// The reverse of SetLBAInTaskFile, but taken from the output registers. Each byte is widened to 64
// bits before its shift, because shifts of 32 and 40 do not fit an int.
void GetLBAFromTaskFile(ATA_TASKFILE CurrentTaskFile, ATA_TASKFILE PreviousTaskFile,
                        PDRIVE_INFO pDrive) {
  pDrive->SataDriveInfo.ullNativeMaxAddress =
      static_cast<unsigned long long>(CurrentTaskFile.output.ucSectorNumber) |
      static_cast<unsigned long long>(CurrentTaskFile.output.ucCylinderLow) << 8 |
      static_cast<unsigned long long>(CurrentTaskFile.output.ucCylinderHigh) << 16 |
      static_cast<unsigned long long>(PreviousTaskFile.output.ucSectorNumber) << 24 |
      static_cast<unsigned long long>(PreviousTaskFile.output.ucCylinderLow) << 32 |
      static_cast<unsigned long long>(PreviousTaskFile.output.ucCylinderHigh) << 40;
}

// pIDD must hold ATA_IDENTIFY_DATA_SIZE bytes. They are cleared first, so a drive that is not SATA
// gets success with all words zero, and a caller that needs real data has to check the type.
int GetIdentifyDeviceData(PDRIVE_INFO pDrive, unsigned short* pIDD) {
  if (!pDrive || !pIDD) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char* pData = reinterpret_cast<unsigned char*>(pIDD);
  memset(pData, 0, ATA_IDENTIFY_DATA_SIZE);
  if (pDrive->eDriveType != SATA) return QPX_STATUS_SUCCESS;  // as SendATACommand: nothing is sent
  ATA_TASKFILE tf;
  // tf is passed on by reference, so RefineATAStatus reads the registers as they stand after the
  // send, whatever order the arguments are evaluated in.
  const int nStatus = RefineATAStatus(SendIdentifyDevice(pDrive, &tf, pData, ATA_IDENTIFY_TIMEOUT_S), tf);
  if (nStatus == QPX_STATUS_ATA_ERROR_CMD_ABORTED) {
    // Some drives abort IDENTIFY DEVICE yet return whole data.
    const bool bUsable = CarriesIdentifyChecksum(pData) &&
                         ValidateChecksum(pData, ATA_IDENTIFY_DATA_SIZE) == QPX_STATUS_SUCCESS &&
                         CheckEmptyBuffer(pData, ATA_IDENTIFY_DATA_SIZE) == QPX_STATUS_SUCCESS;
    return bUsable ? QPX_STATUS_SUCCESS : QPX_STATUS_ATA_ERROR_CMD_ABORTED;
  }
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  return CheckIdentifyChecksum(pDrive, pData);
}

// pLogPage must hold ucPageCount times ATA_SECTOR_SIZE bytes. No checksum is tested and
// bSMARTEnabled is not consulted, unlike in AtaSMARTReadData.
int GetSMARTLogPage(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned char ucPageCount,
                    unsigned char* pLogPage) {
  if (!pDrive || !pLogPage || ucPageCount == 0) return QPX_STATUS_INVALID_PARAMETER;
  const size_t nLength = ucPageCount * ATA_SECTOR_SIZE;
  if (RecallDriveRead(pDrive, DRIVE_READ_ATA_SMART_LOG, ucPageNo, pLogPage, nLength)) return QPX_STATUS_SUCCESS;
  const int nStatus = SendSmartCommand(pDrive, ATA_SMART_READ_LOG, ucPageCount, ucPageNo, ATA_DATA_IN, pLogPage,
                                       static_cast<int>(nLength), ATA_SMART_TIMEOUT_S);
  // Only a successful read is kept, so a failed one is sent to the drive again next time.
  if (nStatus == QPX_STATUS_SUCCESS) KeepDriveRead(pDrive, DRIVE_READ_ATA_SMART_LOG, ucPageNo, pLogPage, nLength);
  return nStatus;
}

int AtaSMARTReadData(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // Tested before the memo is asked, so a drive marked disabled is refused even when an earlier
  // read was kept.
  if (!pDrive->SataDriveInfo.bSMARTEnabled) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SMART disabled! Cannot read smart data from %s.",
               pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  if (RecallDriveRead(pDrive, DRIVE_READ_ATA_SMART_DATA, 0, pBuffer, ATA_SECTOR_SIZE)) return QPX_STATUS_SUCCESS;
  int nStatus = ReadSmartSector(pDrive, ATA_SMART_READ_DATA, pBuffer);
  // The status includes the checksum rule, so a sector that fails it is returned with an error and
  // not kept.
  if (nStatus == QPX_STATUS_SUCCESS) KeepDriveRead(pDrive, DRIVE_READ_ATA_SMART_DATA, 0, pBuffer, ATA_SECTOR_SIZE);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SMART Read Data failed, drive %s, Error - %d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}

// Does not use the memo: each accepted call sends the command.
int AtaSMARTReadThresholds(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  if (!pDrive->SataDriveInfo.bSMARTEnabled) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SMART disabled! Cannot read smart thresholds from %s.",
               pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  bool bChecksumFailed = false;
  // The flag only selects the log text; the returned status is the same one in both cases.
  int nStatus = ReadSmartSector(pDrive, ATA_SMART_READ_THRESHOLDS, pBuffer, &bChecksumFailed);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               bChecksumFailed ? "Read SMART Threshold checksum failed, drive %s, Error - %d"
                               : "SMART Read Thresholds failed, drive %s, Error - %d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}

// A refused command is not yet a failure: the drive's own identify data decides whether the wanted
// state is already in place.
int ManageSmartValue(PDRIVE_INFO pDrive, bool bNewState) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  int nStatus = SendSmartCommand(pDrive, bNewState ? ATA_SMART_ENABLE : ATA_SMART_DISABLE, 0, 0,
                                 ATA_NO_DATA, nullptr, 0, ATA_SMART_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) {
    // The drive may refuse a change to the state it is already in.
    unsigned short ausIdentify[ATA_IDENTIFY_DATA_SIZE / 2];
    if (GetIdentifyDeviceData(pDrive, ausIdentify) != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Identify Device Data from :%s !\n",
                 pDrive->strDriveId);
      // Returns the status of the SMART command, not that of the identify read, so the caller
      // learns why the change failed.
      return nStatus;
    }
    // Bit 0 of the word is the current state. If enabling was refused and the bit is 1, the call
    // still succeeds; if it is 0, the first error goes back.
    const bool bEnabled = (ausIdentify[ATA_IDENTIFY_WORD_SMART_ENABLED] & 0x0001) != 0;
    if (bEnabled != bNewState) return nStatus;
  }
  // Reached only when the command succeeded or the state was confirmed. The SMART data, threshold
  // and log write calls test this flag, so it must not change earlier.
  pDrive->SataDriveInfo.bSMARTEnabled = bNewState;
  LogMessage(__func__, LOGLEVEL_INFO, "Successfully %s SMART on drive %s\n",
             bNewState ? "enabled" : "disabled", pDrive->strDriveId);
  return QPX_STATUS_SUCCESS;
}

// ucSectorNumber goes into the LBA low register, where the command expects the kind of test.
// usTotalTimeRequired serves as the command's timeout, so it has to cover a test that keeps the
// command busy until it ends.
int AtaSMARTExecuteOfflineImmediate(PDRIVE_INFO pDrive, unsigned char ucSectorNumber,
                                    unsigned short usTotalTimeRequired) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  int nStatus = SendSmartCommand(pDrive, ATA_SMART_EXECUTE_OFFLINE_IMMEDIATE, 0, ucSectorNumber,
                                 ATA_NO_DATA, nullptr, 0, usTotalTimeRequired);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "AtaSMARTExecuteOfflineImmediate failed, drive %s, Error - %d", pDrive->strDriveId,
               nStatus);
  }
  return nStatus;
}

// Writes a single sector, so pBuffer must hold ATA_SECTOR_SIZE bytes. The data goes out as given;
// a log that needs a checksum must already contain it.
int AtaWriteSMARTLogPage(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned char* pBuffer) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  if (!pDrive->SataDriveInfo.bSMARTEnabled) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SMART Disabled! Cannot write SMART log page on %s!",
               pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  int nStatus = SendSmartCommand(pDrive, ATA_SMART_WRITE_LOG, 1, ucPageNo, ATA_DATA_OUT, pBuffer,
                                 ATA_SECTOR_SIZE, ATA_SMART_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SMART write log page failed, drive %s, Error - %d",
               pDrive->strDriveId, nStatus);
  }
  return nStatus;
}
