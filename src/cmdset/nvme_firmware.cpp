/*
 * Cuts a firmware or boot image into pieces of whole dwords, sends them in order and commits
 * firmware to a slot. The piece size comes from the drive record: first model and driver, then the
 * MDTS limit. The downloads do not commit, so the caller must activate firmware afterwards. A
 * commit is split into SendFirmwareCommit, which only sends, and JudgeFirmwareCommit, which merges
 * transport status and completion. An accepted commit is reported as
 * QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, not as QPX_STATUS_SUCCESS.
 */
#include "cmdset/nvme_firmware.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_admin_send.h"
#include "cmdset/nvme_model_sets.h"
#include "cmdset/nvme_status.h"
#include "config/qpx_config.h"

namespace {

constexpr uint32_t kDefaultPiece = 4096;
constexpr uint32_t kLargePiece = 16384;
constexpr uint32_t kY6Piece = 65536;
constexpr uint32_t kGranuleUnit = 4096;
constexpr uint8_t kFmugNoRestriction = 0xFF;
// MDTS is in units of the minimum memory page size, 4 KiB on these drives.
constexpr uint32_t kMdtsUnit = 4096;
constexpr int kNvmeFirmwareGuardSlot = 1;
// The value of nFWSelect that selects slot 7 with commit action 7.
constexpr int kFWSelectSlot7Action7 = 30;
// Slot 7 in bits 2:0 and action 7 in bits 5:3: 7 + 7 x 8 = 63.
constexpr uint32_t kSlot7Action7 = 0x3F;

// Completion statuses (SCT * 256 + SC) of Firmware Commit.
constexpr uint32_t kRcInvalidSlot = 0x106;
constexpr uint32_t kRcInvalidImage = 0x107;
// The three reset statuses mean the image was accepted and needs a reset to run, so they are not
// treated as errors.
constexpr uint32_t kRcConventionalReset = 0x10B;
constexpr uint32_t kRcSubsystemReset = 0x110;
constexpr uint32_t kRcControllerReset = 0x111;
constexpr uint32_t kRcBootPartitionWriteProhibited = 0x11E;
constexpr uint32_t kStatusMask = 0x7FF;

bool IsGuardModel(DRIVE_MODEL eModel) { return eModel == P8M60MAX || eModel == P8M60PRO; }
// Both ranges depend on the order of the DRIVE_MODEL enumerators.
bool IsFWSelectModel(DRIVE_MODEL eModel) {
  return (eModel >= P8P70ECO && eModel <= P8P70PRO) || (eModel >= P4J30ECO && eModel <= P4J30PRO) ||
         eModel == P8S90PRO || eModel == P8S90MAX || eModel == P8S90ECO;
}

// The update granule of the drive (identify byte 319), 4 KiB when none is
// given.
uint32_t UpdateGranule(const DRIVE_INFO* pDrive) {
  const uint8_t ucFmug = pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucFMUG;
  // FMUG counts 4 KiB units: 4 gives 16384 bytes. Both 0 (nothing reported) and FFh (no
  // restriction) fall back to one unit.
  return ucFmug == 0 || ucFmug == kFmugNoRestriction ? kGranuleUnit : ucFmug * kGranuleUnit;
}

// Keeps a piece within MDTS, as a multiple of the granule where one fits.
uint32_t WithinMdts(const DRIVE_INFO* pDrive, uint32_t uiPiece) {
  const uint8_t ucMdts = pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS;
  if (ucMdts == 0 || ucMdts > 20) return uiPiece;
  const uint32_t uiLimit = kMdtsUnit << ucMdts;
  if (uiPiece <= uiLimit) return uiPiece;
  const uint32_t uiGranule = UpdateGranule(pDrive);
  // Rounds the limit down to whole granules: with a limit of 16384 and a granule of 12288 the
  // piece becomes 12288. A granule larger than the limit cannot be kept, so the limit wins.
  return uiGranule <= uiLimit ? uiLimit - uiLimit % uiGranule : uiLimit;
}

// Sends the buffer in pieces of uiPiece bytes; under the Windows 10 inbox
// driver the slot goes into the reserved word after the flags.
int DownloadPieces(PDRIVE_INFO pDrive, const unsigned char* pBuffer, int nBufferSize, uint32_t uiPiece,
                   uint32_t uiCDW12, int nSlotID, const char* strFailure) {
  const bool bInboxDriver = pDrive->eDriveType == NVME && pDrive->NVMEDriveInfo.eDriverType == WINDOWS10_INBOX_DRIVER;
  const uint32_t uiSize = static_cast<uint32_t>(nBufferSize);
  // The last piece may be shorter: 10000 bytes in pieces of 4096 go out as 4096, 4096 and 1808.
  // Image size and piece size must both be multiples of 4 for the dword fields below to be exact.
  for (uint32_t uiOffset = 0; uiOffset < uiSize;) {
    const uint32_t uiBytes = uiSize - uiOffset < uiPiece ? uiSize - uiOffset : uiPiece;
    NVME_ADMIN_COMMAND cmd;
    memset(&cmd, 0, sizeof(cmd));
    cmd.ucOpcode = NVME_ADMIN_FIRMWARE_DOWNLOAD;
    if (bInboxDriver) cmd.usRsvd1 = static_cast<uint16_t>(nSlotID & 0xFF);
    // The length is a zero-based dword count and the offset a plain one: the second 4096-byte
    // piece has CDW10 1023 and CDW11 1024.
    cmd.uiCDW10 = uiBytes / 4 - 1;
    cmd.uiCDW11 = uiOffset / 4;
    cmd.uiCDW12 = uiCDW12;
    const int nStatus = SendAdminJudged("NVMEFirmwareImageDownload", pDrive, cmd,
                                        const_cast<unsigned char*>(pBuffer) + uiOffset, uiBytes,
                                        NVME_FIRMWARE_TIMEOUT_S);
    // The first failure ends the download. Earlier pieces have already reached the drive, so a
    // retry starts again at offset 0.
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage("NVMEFirmwareImageDownload", LOGLEVEL_ERROR, strFailure, pDrive->strDriveId);
      return nStatus;
    }
    uiOffset += uiBytes;
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

// Picks a size by image kind and model, then lowers it to what driver and drive accept. Boot
// images skip the model and driver choices. Every size chosen is a multiple of 4, as
// DownloadPieces needs.
uint32_t FirmwarePieceSize(const DRIVE_INFO* pDrive, bool bBootImage) {
  uint32_t uiPiece = kDefaultPiece;
  if (bBootImage) {
    uiPiece = kLargePiece;
  } else if (pDrive->eDriveType == NVME) {
    if (IsNVMEP1U70ITSetModel(pDrive->eModel)) {
      uiPiece = kLargePiece;
    } else if (pDrive->eModel == Y6) {
      uiPiece = kY6Piece;
    } else if (pDrive->eModel == P1W50 || pDrive->eModel == P1W50BGA) {
      uiPiece = UpdateGranule(pDrive);
    }
    const uint32_t uiPayload = pDrive->NVMEDriveInfo.ulMaxImagePayloadsize;
    // Payloads below 4 are ignored because rounding them down to whole dwords would give a piece
    // of 0 and the send loop would never advance. A payload of 4094 gives 4092.
    if (pDrive->NVMEDriveInfo.eDriverType == WINDOWS10_INBOX_DRIVER && uiPayload >= 4 && uiPayload < uiPiece)
      uiPiece = uiPayload - uiPayload % 4;
  }
  // Applied last, so that MDTS also bounds the boot image and driver sizes.
  return WithinMdts(pDrive, uiPiece);
}

int NVMEFirmwareImageDownload(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, int nSlotID) {
  if (!pDrive || !pBuffer || nBufferSize <= 0) return QPX_STATUS_INVALID_PARAMETER;
  // The test is for whole dwords, the unit in which the command states length and offset.
  if (nBufferSize % 4 != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Buffer size %d not of 4k boundary!", nBufferSize);
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  // The guard value goes out with each piece, and NVMEFirmwareActivate puts the same value into
  // the commit; keep the two conditions alike.
  const uint32_t uiGuard =
      IsGuardModel(pDrive->eModel) && nSlotID == kNvmeFirmwareGuardSlot ? qpxconfig::kNvmeFirmwareSlot1Guard : 0;
  return DownloadPieces(pDrive, pBuffer, nBufferSize, FirmwarePieceSize(pDrive, false), uiGuard, nSlotID,
                        "Failed to issue Firmware Image Download to %s");
}

int NVMEBootImageDownload(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char ucSlotID) {
  (void)ucSlotID;  // the partition is named by the commit, not the download
  if (!pDrive || !pBuffer || nBufferSize <= 0) return QPX_STATUS_INVALID_PARAMETER;
  if (nBufferSize % 4 != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Buffer size %d not of 4k boundary!", nBufferSize);
    return QPX_STATUS_INVALID_BOOT_IMAGE_FILE;
  }
  return DownloadPieces(pDrive, pBuffer, nBufferSize, FirmwarePieceSize(pDrive, true), 0, 0,
                        "Failed to issue Boot Image Download to %s");
}

// Overwrites *pCommand, which must not be null, and returns the transport status alone. The
// completion stays in *pCommand for JudgeFirmwareCommit.
int SendFirmwareCommit(PDRIVE_INFO pDrive, uint32_t uiCDW10, uint32_t uiCDW12, PNVME_ADMIN_COMMAND pCommand) {
  memset(pCommand, 0, sizeof(*pCommand));
  pCommand->ucOpcode = NVME_ADMIN_FIRMWARE_COMMIT;
  pCommand->uiCDW10 = uiCDW10;
  pCommand->uiCDW12 = uiCDW12;
  return SendNVMEAdminCommand(pDrive, pCommand, nullptr, 0, NVME_FIRMWARE_TIMEOUT_S);
}

int JudgeFirmwareCommit(const DRIVE_INFO* pDrive, int nTransport, const NVME_ADMIN_COMMAND& cmd, bool bBootImage) {
  // The transport itself turns some completions of action 1 into 59 or 7;
  // a 7 with a completion status is such a judgement, not a failure to send.
  const uint32_t uiRc = cmd.uiReturnCode & kStatusMask;
  // Decides whether the drive answered at all. Only then is the completion worth reading;
  // otherwise the transport status is returned as it is.
  const bool bRan = nTransport == QPX_STATUS_SUCCESS || nTransport == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED ||
                    (nTransport == QPX_STATUS_IO_ERROR && uiRc != 0);
  if (!bRan) return nTransport;
  switch (uiRc) {
    case 0:
    case kRcConventionalReset:
    case kRcSubsystemReset:
    case kRcControllerReset:
      return QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
    case kRcInvalidSlot:
      LogMessage("NVMEFirmwareActivate", LOGLEVEL_ERROR, "Firmware activate return code 06, invalid firmware slot\n");
      return QPX_STATUS_INVALID_FIRMWARE_SLOT;
    case kRcInvalidImage:
      LogMessage("NVMEFirmwareActivate", LOGLEVEL_ERROR, "Firmware activate return code 07, the %s image is invalid\n",
                 bBootImage ? "boot" : "firmware");
      return bBootImage ? QPX_STATUS_INVALID_BOOT_IMAGE_FILE : QPX_STATUS_NVME_ERROR_INVALID_FIRMWARE_IMAGE;
    case kRcBootPartitionWriteProhibited:
      LogMessage("NVMEFirmwareActivate", LOGLEVEL_ERROR, "BP activate return code 1E, write prohibited\n");
      return QPX_STATUS_BP_WRITE_PROHIBITED;
    default: {
      const int nStatus = GetQPXStatusFromNVMEStatusCode("NVMEFirmwareActivate", pDrive->strDriveId, cmd.ucOpcode,
                                                         cmd.uiReturnCode);
      // This status is the success signal of a commit. If the mapping yields it for a completion
      // not accepted above, it is turned into an I/O error so that a refused commit cannot pass
      // for a good one.
      return nStatus == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED ? QPX_STATUS_IO_ERROR : nStatus;
    }
  }
}

int NVMEFirmwareActivate(PDRIVE_INFO pDrive, int nSlotID, int nActivateCode, int nFWSelect, int ucCA) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Slot 0 is accepted, as in NVMe it leaves the choice to the controller. With 3 slots, 0 to 3
  // pass.
  if (nSlotID < 0 || nSlotID > pDrive->NVMEDriveInfo.ucNumFirmwareSlots) return QPX_STATUS_INVALID_FIRMWARE_SLOT;
  uint32_t uiAction;
  // -1 means no explicit action; any other value is masked and overrides both nActivateCode and
  // the choice made from the drive's capabilities.
  if (ucCA != -1) {
    uiAction = static_cast<uint32_t>(ucCA) & NVME_COMMIT_ACTION_MASK;
  } else {
    const bool bNoReset = pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucFRMW &
                          NVME_FRMW_ACTIVATE_NO_RESET;
    const bool bInbox = pDrive->NVMEDriveInfo.eDriverType == WINDOWS10_INBOX_DRIVER;
    // A drive that can activate without a reset gets the immediate action in place of
    // nActivateCode, except under the Windows 10 inbox driver, where the caller's code stands.
    uiAction = bNoReset && !bInbox ? NVME_COMMIT_ACTION_ACTIVATE_NOW
                                   : static_cast<uint32_t>(nActivateCode) & NVME_COMMIT_ACTION_MASK;
  }
  // Slot 2 with action 3 gives 2 + 3 x 8 = 1Ah.
  uint32_t uiCDW10 = (static_cast<uint32_t>(nSlotID) & 0x7) | uiAction << NVME_COMMIT_ACTION_SHIFT;
  uint32_t uiCDW12 = 0;
  if (IsGuardModel(pDrive->eModel) && nSlotID == kNvmeFirmwareGuardSlot) uiCDW12 = qpxconfig::kNvmeFirmwareSlot1Guard;
  if (IsFWSelectModel(pDrive->eModel) && nFWSelect != 0) {
    if (nFWSelect == kFWSelectSlot7Action7) {
      // Replaces slot and action together, so nSlotID and ucCA no longer matter here, though
      // nSlotID still had to pass the range check above.
      uiCDW10 = (uiCDW10 & ~0x3Fu) | kSlot7Action7;
    } else {
      uiCDW12 = static_cast<uint32_t>(nFWSelect);
    }
  }
  NVME_ADMIN_COMMAND cmd;
  const int nTransport = SendFirmwareCommit(pDrive, uiCDW10, uiCDW12, &cmd);
  // Judged even when the transport reports an error, since some of its errors are really
  // completions.
  const int nStatus = JudgeFirmwareCommit(pDrive, nTransport, cmd, false);
  if (nStatus != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Firmware activate failed on %s, status %d, return code = 0x%08X\n",
               pDrive->strDriveId, nStatus, cmd.uiReturnCode);
  }
  return nStatus;
}
