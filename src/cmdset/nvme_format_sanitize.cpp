/*
 * Builds and sends the admin commands that format, resize, self-test or sanitize a drive. Each
 * function rejects a null drive, packs its arguments into command dwords through MakeAdminCommand
 * and passes the command to SendAdminJudged with no data buffer. Only the sanitize path consults
 * the identify data held in the drive record, so it can refuse a request before anything is sent.
 */
#include "cmdset/nvme_format_sanitize.h"

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_admin_send.h"

namespace {

// Same layout as the identify version field: major number in bits 31-16, minor in bits 15-8, so a
// plain unsigned compare puts versions in order.
constexpr uint32_t kVersion13 = 0x010300;
constexpr uint32_t kSanactBlockErase = 2;
constexpr uint32_t kSanactOverwrite = 3;
constexpr uint32_t kSanactCryptoErase = 4;
constexpr int kVendorSelfTest = 3;
constexpr uint32_t kVendorSelfTestCode = 0x0E;

}  // namespace

int NVMEFormatNVM(PDRIVE_INFO pDrive, uint32_t namespaceID, uint32_t commandWord) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_FORMAT_NVM, namespaceID, commandWord, 0);
  return SendAdminJudged(__func__, pDrive, cmd, nullptr, 0, NVME_FORMAT_TIMEOUT_S);
}

int NVMEResizeTOSK(PDRIVE_INFO pDrive, uint32_t uiNamespaceID, uint32_t commandWord10, unsigned long long ullNewMaxLBA) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The new maximum LBA is split over two dwords: 123456789h goes out as CDW11 = 23456789h and
  // CDW12 = 1.
  NVME_ADMIN_COMMAND cmd =
      MakeAdminCommand(NVME_ADMIN_FORMAT_NVM, uiNamespaceID, commandWord10, static_cast<uint32_t>(ullNewMaxLBA));
  cmd.uiCDW12 = static_cast<uint32_t>(ullNewMaxLBA >> 32);
  return SendAdminJudged(__func__, pDrive, cmd, nullptr, 0, NVME_FORMAT_TIMEOUT_S);
}

int NVMERunSelfTest(PDRIVE_INFO pDrive, int nSelfTestType, uint32_t uiNamespaceID) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const uint32_t uiCode = nSelfTestType == kVendorSelfTest ? kVendorSelfTestCode : static_cast<uint32_t>(nSelfTestType);
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_DEVICE_SELF_TEST, uiNamespaceID, uiCode, 0);
  return SendAdminJudged(__func__, pDrive, cmd, nullptr, 0, NVME_FORMAT_TIMEOUT_S);
}

int NVMESanitize(PDRIVE_INFO pDrive, unsigned short usOverwrite, bool bInvert, uint32_t uiPattern,
                 NVME_SANITIZE_OPS SanitizeOption) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const NVME_IDD_CNTL_DATA& identify = pDrive->NVMEDriveInfo.sControllerIdentify;
  if (identify.controller_capabilities.uiVersion < kVersion13) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const uint32_t uiSanicap = identify.admin_command_capabilities.uiSANICAP;
  uint32_t uiCDW10 = 0;
  uint32_t uiCDW11 = 0;
  switch (SanitizeOption) {
    case NVME_SANITIZE_BLOCKERASE:
      if (!(uiSanicap & NVME_SANICAP_BLOCK_ERASE)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
      uiCDW10 = kSanactBlockErase;
      break;
    case NVME_CRYPTO_SCRAMBLE:
      if (!(uiSanicap & NVME_SANICAP_CRYPTO_ERASE)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
      uiCDW10 = kSanactCryptoErase;
      break;
    case NVME_OVERWRITE:
      if (!(uiSanicap & NVME_SANICAP_OVERWRITE)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
      // Three passes with inversion give 3 | 3 << 4 | 1 << 8 = 133h. The mask turns a count of 16
      // into 0, which NVMe defines as 16 passes.
      uiCDW10 = kSanactOverwrite | (usOverwrite & 0x0Fu) << 4 | (static_cast<uint32_t>(bInvert) & 0xFFu) << 8;
      uiCDW11 = uiPattern;
      break;
    default:
      return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  NVME_ADMIN_COMMAND cmd = MakeAdminCommand(NVME_ADMIN_SANITIZE, 0, uiCDW10, uiCDW11);
  // Success means that the drive accepted the sanitize, not that it has finished, which is why a
  // short timeout is enough here.
  const int nStatus = SendAdminJudged(__func__, pDrive, cmd, nullptr, 0, NVME_SANITIZE_TIMEOUT_S);
  if (nStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to send sanitize command to drive");
  return nStatus;
}
