/*
 * Sends SANITIZE DEVICE commands and turns the status answer into a progress figure. Both commands
 * are built by one local sender, which fills a current and a previous taskfile and gets the answer
 * back in the same pair. A progress query first passes a gate that decides from the drive record,
 * or else from fresh identify data, whether the status command may go out. The answer then comes
 * from the read memo or the drive. Starting a crypto scramble goes straight to the sender, without
 * the gate.
 */
#include "cmdset/ata_sanitize.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_identify_read.h"
#include "transport/read_memo.h"

namespace {

constexpr int kWordSanitize = 59;              // bit 15: BLOCK ERASE EXT supported
constexpr unsigned short kBitBlockErase = 0x8000;
constexpr int kWordSecurityStatus = 128;       // bit 2: security locked
constexpr unsigned short kBitLocked = 0x0004;
constexpr unsigned int kNoSanitizeRunning = 0xFFFF;

// The 16-bit feature is split across the taskfiles, low byte in the current one and high byte in
// the previous one: 0x0011 becomes 0x11 and 0x00. Both are zeroed first, so callers may pass them
// uninitialised.
int SendSanitize(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned short usFeature, unsigned long long ullLba,
                 PATA_TASKFILE pTaskFile, PATA_TASKFILE pPrevious) {
  memset(pTaskFile, 0, sizeof(*pTaskFile));
  memset(pPrevious, 0, sizeof(*pPrevious));
  pTaskFile->input.ucFeatures = static_cast<uint8_t>(usFeature);
  pPrevious->input.ucFeatures = static_cast<uint8_t>(usFeature >> 8);
  pTaskFile->input.ucCommand = ATA_SANITIZE_DEVICE;
  SetLBAInTaskFile(pTaskFile, pPrevious, ullLba);
  return SendATACommand(pDrive, static_cast<PDRIVEHANDLE>(pDriveHandle), ATA_NO_DATA, pTaskFile, pPrevious, nullptr,
                        nullptr, ATA_SANITIZE_TIMEOUT_S);
}

}  // namespace

int SendSanitizeStatusExt(PDRIVE_INFO pDrive, void* pDriveHandle, PATA_TASKFILE pTaskFile, PATA_TASKFILE pPrevious) {
  if (!pDrive || !pTaskFile || !pPrevious) return QPX_STATUS_INVALID_PARAMETER;
  // Slot 0 holds the current taskfile and slot 1 the previous one. Recall and keep must use the
  // same order and size, or a remembered answer would come back swapped.
  ATA_TASKFILE answer[2];
  if (RecallDriveRead(pDrive, DRIVE_READ_ATA_SANITIZE_STATUS, 0, reinterpret_cast<unsigned char*>(answer),
                      sizeof answer)) {
    *pTaskFile = answer[0];
    *pPrevious = answer[1];
    return QPX_STATUS_SUCCESS;
  }
  const int nStatus = SendSanitize(pDrive, pDriveHandle, ATA_SANITIZE_STATUS_EXT, 0, pTaskFile, pPrevious);
  // Only a successful answer is kept, so after a failure the next call asks the drive again.
  if (nStatus == QPX_STATUS_SUCCESS) {
    answer[0] = *pTaskFile;
    answer[1] = *pPrevious;
    KeepDriveRead(pDrive, DRIVE_READ_ATA_SANITIZE_STATUS, 0, reinterpret_cast<const unsigned char*>(answer),
                  sizeof answer);
  }
  return nStatus;
}

int AtaCryptoScrambleExt(PDRIVE_INFO pDrive, void* pDriveHandle) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  ATA_TASKFILE tf, previous;
  const int nStatus =
      SendSanitize(pDrive, pDriveHandle, ATA_CRYPTO_SCRAMBLE_EXT, ATA_CRYPTO_SCRAMBLE_SIGNATURE, &tf, &previous);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Crypto scramble failed on %s, Error - %d", pDrive->strDriveId, nStatus);
  return nStatus;
}

int AtaSanitizeStatus(PDRIVE_INFO pDrive, void* pDriveHandle, PSANITIZEPROGRESS pSanitizeProgress) {
  if (!pDrive || !pSanitizeProgress) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA || pDrive->eModel == UNSUPPORTED_MODEL) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Command not supported for hard drive");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // Clearing comes before the gate because a locked drive returns success without a command, and
  // the caller then reads this zeroed record as no sanitize in progress.
  memset(pSanitizeProgress, 0, sizeof(*pSanitizeProgress));
  bool bSend = false;
  const int nGate = CheckSanitizeStatusAllowed(__func__, pDrive, &bSend);
  if (!bSend) return nGate;
  ATA_TASKFILE tf, previous;
  const int nStatus = SendSanitizeStatusExt(pDrive, pDriveHandle, &tf, &previous);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get sanitize status");
  // LBA bits 15:8 come back in the cylinder low register and bits 7:0 in the sector number.
  const unsigned int uiIndicator = static_cast<unsigned int>(tf.output.ucCylinderLow) << 8 | tf.output.ucSectorNumber;
  if (uiIndicator != kNoSanitizeRunning) {
    pSanitizeProgress->nSanitizeInProgress = 1;
    // The indicator counts in 65536ths: 0x8000 gives 32768 * 100 / 65536 = 50. The highest value
    // that gets here, 0xFFFE, rounds down to 99, so completion shows as nSanitizeInProgress 0 and
    // not as 100 percent.
    pSanitizeProgress->nPercentComplete = static_cast<int>(uiIndicator * 100 / 65536);
  }
  return nStatus;
}

int CheckSanitizeSupport(PDRIVE_INFO pDrive, int* pnSupport) {
  if (!pDrive || !pnSupport) return QPX_STATUS_INVALID_PARAMETER;
  unsigned short ausIdentify[ATA_IDENTIFY_DATA_SIZE / 2];
  const int nStatus = ReadIdentifyWords(pDrive, ausIdentify);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_WARNING, "Identify Device failed\n");
    return nStatus;
  }
  // The lock is tested first, so a locked drive yields -1 whatever its support bit says.
  if (IdentifyWordAt(ausIdentify, kWordSecurityStatus) & kBitLocked) {
    *pnSupport = -1;
  } else {
    *pnSupport = (IdentifyWordAt(ausIdentify, kWordSanitize) & kBitBlockErase) ? 1 : 0;
  }
  return QPX_STATUS_SUCCESS;
}

int CheckSanitizeStatusAllowed(const char* strOperation, PDRIVE_INFO pDrive, bool* pbSend) {
  *pbSend = false;
  // This shortcut reads no identify data, so the security lock is not looked at on this path.
  if (pDrive->SataDriveInfo.bSanitizeSupport) {
    *pbSend = true;
    return QPX_STATUS_SUCCESS;
  }
  int nSupport = 0;
  const int nStatus = CheckSanitizeSupport(pDrive, &nSupport);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(strOperation, LOGLEVEL_ERROR, "Failed to get identify data to determine support for sanitize!\n");
    return nStatus;
  }
  if (nSupport == 0) {
    LogMessage(strOperation, LOGLEVEL_ERROR, "Sanitize is not supported on the current drive!\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // Success is returned here with *pbSend still false, so a caller has to test *pbSend and not the
  // status alone.
  if (nSupport < 0) {
    LogMessage(strOperation, LOGLEVEL_DEBUG, "Drive is in security locked state so sanitize cmds cannot be sent!\n");
    return QPX_STATUS_SUCCESS;
  }
  *pbSend = true;
  return QPX_STATUS_SUCCESS;
}
