// The guards of the erase, sanitize, format and dataset-management
// operations of the public drive API.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/log.h"
#include "cmdset/scsi_commands.h"
#include "drive/dataset_config_file.h"
#include "drive/drive_enumeration.h"
#include "drive/drive_info_sata.h"
#include "drive/model_detection_sata_sas.h"
#include "drive/mount_check.h"
#include "drive/nvme_discovery.h"
#include "drive/qpx_api.h"
#include "drive/sas_drive_operations.h"
#include "drive/sata_erase.h"

namespace {

// Takes a drive through a chain of checks before handing it to the routine that erases, formats or
// trims it, and the first check that fails ends the call with its own status. The checks share the
// caller's drive record: where an operation refreshes it, the refresh comes before the TCG and
// lock tests, which only read fields of that record. Which checks run, and in which order, differs
// between operations, so a drive that breaks several rules can get a different status from each.
// Log entries tell apart refusals that share one status.
constexpr size_t kMaxSecureErasePassword = 32;
// The Deallocate attribute of the NVMe Dataset Management command is bit 2 of its attribute dword,
// hence 1 << 2 = 4.
constexpr unsigned int kDeallocate = 4;

// Depends on the order of the enum: a state placed above TCG_STATUS_DISABLED blocks the erase, one
// placed at or below it lets the erase go on.
bool IsTcgActive(const DRIVE_INFO* pDrive) { return pDrive->eTCGStatus > TCG_STATUS_DISABLED; }
bool IsSecurityLocked(const DRIVE_INFO* pDrive) { return pDrive->eDriveStatus == DRIVE_STATUS_IN_SECURITY_LOCK; }

// The identity and TCG state of a SATA drive from its identify data.
QPX_STATUS RefreshIdentity(PDRIVE_INFO pDrive) {
  // Has to run before IsTcgActive, which only looks at the record. When it fails the callers stop,
  // so no erase is decided on an old TCG state.
  const QPX_STATUS eStatus = GetDriveInfoFromIdentify(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to determine TCG status of %s!\n", pDrive->strDriveId);
  return eStatus;
}

// Pairs one flag of the request with the message for a bad value, so a single loop can check them
// all.
struct FLAG_RULE {
  // A pointer to member, applied to the request at hand with .*; it can name only uint8_t fields.
  uint8_t FORMAT_UNIT_REQUEST::*pField;
  // Used as the format string itself, so it must hold %d for the value and then %s for the drive
  // id, in that order.
  const char* strMessage;
};

// Checked from top to bottom, so with several bad flags only the first one listed is reported. A
// further 0-or-1 flag needs just a new row.
const FLAG_RULE kFormatFlags[] = {
    {&FORMAT_UNIT_REQUEST::bResize, "Valid values for Resize are 0 and 1. Invalid value %d specified for drive %s"},
    {&FORMAT_UNIT_REQUEST::bDisablePrimary,
     "Valid values for Disable primary bit are 0 and 1. Invalid value %d specified for drive %s"},
    {&FORMAT_UNIT_REQUEST::bDisableCert,
     "Valid values for Disable Certification bit are 0 and 1. Invalid value %d specified for drive %s"},
    {&FORMAT_UNIT_REQUEST::bStopFormat,
     "Valid values for Stop Format bit are 0 and 1. Invalid value %d specified for drive %s"},
};

// Judges the request by its values alone and sends nothing to the drive; pDrive only supplies the
// id for the messages. The first broken rule returns.
QPX_STATUS CheckFormatRequest(const DRIVE_INFO* pDrive, const FORMAT_UNIT_REQUEST& request) {
  if (request.ucProtectionType > 3) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid protection type value %u in format unit request!\n",
               request.ucProtectionType);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  for (const FLAG_RULE& rule : kFormatFlags) {
    const uint8_t ucValue = request.*rule.pField;
    // The field is unsigned, so one comparison covers 2 to 255 and no lower bound is needed.
    if (ucValue > 1) {
      LogMessage(__func__, LOGLEVEL_ERROR, rule.strMessage, ucValue, pDrive->strDriveId);
      return QPX_STATUS_INVALID_PARAMETER;
    }
  }
  // Held in locals whose types match the %llu and %lu of the message below.
  const unsigned long long ullBlocks = request.ullNumBlocks;
  const unsigned long ulBlockSize = request.uiBlockSize;
  // The two sizes matter only for a resize: bResize 1 with 1000 blocks and block size 0 is
  // refused, while bResize 0 with both at 0 passes.
  if (request.bResize && (ullBlocks == 0 || ulBlockSize == 0)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid number of blocks (%llu) or block size (%lu) in format request!\n",
               ullBlocks, ulBlockSize);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The exponent is looked at for type 2 alone: type 2 with 16 is refused, type 1 with 16 passes.
  // 15 is the largest value four bits can hold.
  if (request.ucProtectionType == 2 && request.ucProtectionIntExp > 15) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid protection interval exponent value of %u in the format request!\n",
               request.ucProtectionIntExp);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS QPXSecureErase(PDRIVE_INFO pDrive, char* strPassword) {
  if (!pDrive || !strPassword) return QPX_STATUS_INVALID_PARAMETER;
  // ATA gives the security password a field of 32 bytes, so exactly 32 characters still fit and 33
  // do not. The string must be terminated for strlen.
  if (strlen(strPassword) > kMaxSecureErasePassword) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if ((eStatus = RefreshIdentity(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  if (IsTcgActive(pDrive)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Cannot perform Secure Erase on %s as TCG is enabled!\n", pDrive->strDriveId);
    return QPX_STATUS_SECURE_ERASE_FAIL_TCG_ENABLED;
  }
  // The && skips the mount check for a locked drive. Such a drive rejects reads of its media, and
  // an unreadable mount state counts as a refusal, so the check could block the erase.
  if (!IsSecurityLocked(pDrive) && (eStatus = RefuseWhenMounted(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  return SecureEraseClientDrive(pDrive, strPassword);
}

QPX_STATUS QPXSanitizeBlockErase(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eDriveType != SATA && pDrive->eDriveType != SAS) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Only SATA has identify data to read again; a SAS drive is judged by the TCG state already in
  // its record.
  if (pDrive->eDriveType == SATA && (eStatus = RefreshIdentity(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  if (IsTcgActive(pDrive)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Cannot perform sanitize on %s as TCG is enabled!\n", pDrive->strDriveId);
    return QPX_STATUS_SANITIZE_FAIL_TCG_ENABLED;
  }
  if ((eStatus = RefuseWhenMounted(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  // Other types have returned above, so the second branch means SAS.
  eStatus = pDrive->eDriveType == SATA ? SanitizeBlockErase(pDrive)
                                       : static_cast<QPX_STATUS>(SanitizeBlockEraseSAS(pDrive));
  if (eStatus == QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_INFO, "Successfully completed sanitize block erase on drive %s\n", pDrive->strDriveId);
  return eStatus;
}

QPX_STATUS QPXCryptoScramble(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA || pDrive->eModel == UNSUPPORTED_MODEL) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Brings the record up to date before the lock, mount and TCG tests below. The type and model
  // tests above use the record as the caller passed it.
  QPX_STATUS eStatus = GetDriveInfoClient(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (IsSecurityLocked(pDrive)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is in a bad state. Unable to perform crypto scramble!\n",
               pDrive->strDriveId);
    return QPX_STATUS_ATA_ERROR_CMD_ABORTED;
  }
  // Comes before the TCG test here, so a drive that is both mounted and TCG active reports the
  // mount status; QPXSecureErase reports TCG first.
  if ((eStatus = RefuseWhenMounted(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  if (IsTcgActive(pDrive)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s has TCG enabled, Unable to perform crypto scramble!\n",
               pDrive->strDriveId);
    return QPX_STATUS_CRYPTO_SCRAMBLE_FAIL_TCG_ENABLED;
  }
  if ((eStatus = CryptoScramble(pDrive)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to perform crypto scramble on drive %s\n", pDrive->strDriveId);
    return eStatus;
  }
  LogMessage(__func__, LOGLEVEL_INFO, "Successfully completed crypto scramble on drive %s\n", pDrive->strDriveId);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS QPXFormatUnit(PDRIVE_INFO pDrive, PFORMAT_UNIT_REQUEST pRequest) {
  if (!pDrive || !pRequest) return QPX_STATUS_INVALID_PARAMETER;
  // Precedes the type test, so a bad request for a SATA drive gives 6, not 18.
  QPX_STATUS eStatus = CheckFormatRequest(pDrive, *pRequest);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eDriveType != SAS) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if ((eStatus = RefuseWhenMounted(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  if ((eStatus = static_cast<QPX_STATUS>(FormatUnit(pDrive, pRequest))) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to perform format unit on drive %s\n", pDrive->strDriveId);
    return eStatus;
  }
  LogMessage(__func__, LOGLEVEL_INFO, "Successfully completed format unit on drive %s\n", pDrive->strDriveId);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS QPXSanitizeNVME(PDRIVE_INFO pDrive, unsigned short usOverwrite, bool bInvert, unsigned int uiPattern,
                           NVME_SANITIZE_OPS SanitizeOption) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eStatus =
      static_cast<QPX_STATUS>(NVMESanitize(pDrive, usOverwrite, bInvert, uiPattern, SanitizeOption));
  if (eStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "NVMESanitize operation failed with status %d\n", eStatus);
  return eStatus;
}

QPX_STATUS QPXDataSetMgmtNVME(PDRIVE_INFO pDrive, char* strConfigFile) {
  if (!pDrive || !strConfigFile) return QPX_STATUS_INVALID_PARAMETER;
  uint16_t usONCS = 0;
  // Copies the two bytes into a plain integer for the bit test. The value counts only for an NVMe
  // drive, because the type is tested first in the condition below.
  memcpy(&usONCS, &pDrive->NVMEDriveInfo.sControllerIdentify.nvm_command_capabilties.usONCS, sizeof usONCS);
  if (pDrive->eDriveType != NVME || !(usONCS & NVME_ONCS_DATASET_MANAGEMENT)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // The deleter is free, to match calloc, so each return below releases the buffer.
  std::unique_ptr<unsigned char, decltype(&free)> buffer(static_cast<unsigned char*>(calloc(DATASET_BUFFER_SIZE, 1)),
                                                         &free);
  if (!buffer) return QPX_STATUS_INSUFFICIENT_MEMORY;
  unsigned int uiRanges = 0, uiBytes = 0;
  // Turns the file into range entries in the buffer and reports their number and size, both passed
  // on to the command. A file that fails ends the call before anything is sent to the drive.
  QPX_STATUS eStatus = ProcessDataSetConfigFile(strConfigFile, &uiRanges, &uiBytes, buffer.get());
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if ((eStatus = NVMEDataSetMgmt(pDrive, uiRanges, buffer.get(), uiBytes, kDeallocate)) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Dataset management of %s failed with status %d\n", pDrive->strDriveId,
               eStatus);
  return eStatus;
}
