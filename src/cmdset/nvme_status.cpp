/*
 * Translates NVMe completion statuses into the program's status values through a fixed table.
 * CheckNVMECompletion filters out successful completions first and hands the rest to
 * GetQPXStatusFromNVMEStatusCode, which logs the raw status and then searches the table.
 */
#include "cmdset/nvme_status.h"

#include "base/log.h"
#include "base/status.h"

namespace {

typedef struct _NVME_STATUS_MAP {
  // Type 1 with code 06h becomes 0x106. Keys must fit in 11 bits, or the masked lookup can never
  // match them.
  uint32_t uiNvmeStatus;  // status code type * 256 + status code
  int nStatus;
} NVME_STATUS_MAP;

// Codes above the status enumeration have no names and are used by number.
const NVME_STATUS_MAP kStatusMap[] = {
    {0x001, QPX_STATUS_NVME_ERROR_INVALID_OPCODE},
    {0x002, QPX_STATUS_NVME_ERROR_INVALID_FIELD},
    {0x004, QPX_STATUS_NVME_ERROR_DATA_TRANSFER_ERROR},
    {0x005, QPX_STATUS_NVME_ERROR_POWER_LOSS_ABORT},
    {0x006, QPX_STATUS_NVME_ERROR_INTERNAL_DEV_ERROR},
    {0x007, QPX_STATUS_NVME_ERROR_COMMAND_ABORT},
    {0x00B, QPX_STATUS_NVME_ERROR_INVALID_NAMESPACE},
    {0x015, 183},  // access denied
    {0x106, QPX_STATUS_INVALID_FIRMWARE_SLOT},
    {0x107, QPX_STATUS_NVME_ERROR_INVALID_FIRMWARE_IMAGE},
    {0x109, QPX_STATUS_NVME_ERROR_INVALID_LOG_PAGE},
    {0x10A, QPX_STATUS_NVME_ERROR_INVALID_FORMAT},
    {0x115, QPX_STATUS_NVME_ERROR_INSUFFICIENT_NS_CAPACITY},
    {0x116, QPX_STATUS_NVME_ERROR_NS_ID_UNAVAILABLE},
    {0x118, QPX_STATUS_NVME_ERROR_NS_ALREADY_ATTACHED},
    {0x11A, QPX_STATUS_NVME_ERROR_NS_NOT_ATTACHED},
    {0x11B, QPX_STATUS_NVME_ERROR_NOFLEXOP_SUPPORT},
    {0x11C, QPX_STATUS_NVME_ERROR_INVALID_CTRLLIST},
    {0x11D, QPX_STATUS_SELFTEST_IN_PROGRESS},
    {0x703, 200},  // a vendor command already in progress
    {0x7C1, QPX_STATUS_PCM_TEMP_LOCK},
    {0x7FF, 163},  // authentication required
};

// Eight bits of status code and three of status code type. Higher bits, such as do-not-retry, are
// dropped: 0x4106 becomes 0x106.
constexpr uint32_t kNvmeStatusMask = 0x7FF;

}  // namespace

int GetQPXStatusFromNVMEStatusCode(const char* func, const char* strDrive, uint8_t opcode,
                                   uint32_t nvmeStatus) {
  // Logs the unmasked status, so the higher bits remain visible in the log.
  LogMessage(func, LOGLEVEL_ERROR,
             "Drive: %s Command Status Field 0x%x for SQ opcode 0x%x\n (Refer section 4.6.1 of "
             "NVMe spec)\n",
             strDrive ? strDrive : "", nvmeStatus, opcode);
  // A masked value of 0 has no row and would end as an I/O error, so success has to be ruled out
  // before the call.
  const uint32_t uiKey = nvmeStatus & kNvmeStatusMask;
  for (const NVME_STATUS_MAP& row : kStatusMap) {
    if (row.uiNvmeStatus == uiKey) return row.nStatus;
  }
  return QPX_STATUS_IO_ERROR;
}

int CheckNVMECompletion(const char* func, const DRIVE_INFO* pDrive,
                        const NVME_ADMIN_COMMAND* pCommand) {
  // The same mask as in the lookup, so a value with only higher bits set counts as success.
  if ((pCommand->uiReturnCode & kNvmeStatusMask) == 0) return QPX_STATUS_SUCCESS;
  return GetQPXStatusFromNVMEStatusCode(func, pDrive->strDriveId, pCommand->ucOpcode,
                                        pCommand->uiReturnCode);
}
