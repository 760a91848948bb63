#include "vu/nvme_smbus_state.h"

#include "base/log.h"
#include "base/status.h"
#include "vu/nvme_vendor_model_sets.h"
#include "vu/nvme_vendor_opcode.h"

namespace {

// One SMBus command: the interface, the action and the new state, with the
// operation's two messages (transport failure, rejected command).
struct SMBUS_REQUEST {
  uint32_t uiSelector;
  uint32_t uiAction;
  uint32_t uiState;
  const char* strTransportFailure;
  const char* strCompletionFailure;
};

// Sends the request; a failure of either kind gives 24. The drive's dword 0
// goes to *puiResult (may be null) on success only.
int SendSMBusRequest(const char* strFunction, PDRIVE_INFO pDrive, const SMBUS_REQUEST& request,
                     unsigned char* pBuffer, int nBuffersize, int nTimeout, unsigned int* puiResult) {
  if (pDrive == nullptr || nBuffersize < 0 || nTimeout < 0 ||
      (pBuffer == nullptr && nBuffersize != 0)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  uint8_t ucOpcode = 0;
  if (IsNVMEOlderSetModel(pDrive->eModel)) {
    ucOpcode = NVME_VU_OPCODE_FUNCTION_OLDER;
  } else if (IsNVMEPartnerSetModel(pDrive->eModel)) {
    ucOpcode = NVME_VU_OPCODE_FUNCTION_PARTNER;
  } else {
    // The command is defined for the two sets only.
    LogMessage(strFunction, LOGLEVEL_ERROR, "SMBus access is not supported for the drive %s\n",
               pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(ucOpcode, 0);
  cmd.uiCDW12 = request.uiSelector;
  cmd.uiCDW13 = request.uiAction;
  cmd.uiCDW14 = request.uiState;
  if (SendNVMEVendorCommand(strFunction, pDrive, &cmd, pBuffer, nBuffersize, nTimeout,
                            request.strTransportFailure,
                            request.strCompletionFailure) != QPX_STATUS_SUCCESS) {
    return QPX_STATUS_COMMAND_FAILED;
  }
  if (puiResult != nullptr) *puiResult = cmd.CQE[0];
  return QPX_STATUS_SUCCESS;
}

uint32_t StateOf(bool bEnable) { return bEnable ? NVME_SMBUS_STATE_ENABLE : NVME_SMBUS_STATE_DISABLE; }

}  // namespace

int VUToggleVPDSMBUS(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout,
                     bool bEnable) {
  const SMBUS_REQUEST request = {NVME_SMBUS_SELECT_VPD, NVME_SMBUS_ACTION_SET, StateOf(bEnable),
                                 "ToggleVPDSMBUS VU Command Failed!\n",
                                 "ToggleVPDSMBUS VU Command failed with status code %X\n"};
  return SendSMBusRequest(__func__, pDrive, request, pBuffer, nBuffersize, nTimeout, nullptr);
}

int VUToggleNVMESMBUS(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout,
                      bool bEnable) {
  const SMBUS_REQUEST request = {NVME_SMBUS_SELECT_NVME_MI, NVME_SMBUS_ACTION_SET, StateOf(bEnable),
                                 "ToggleNVMESMBUS VU Command Failed!\n",
                                 "ToggleNVMESMBUS VU Command failed with status code %X\n"};
  return SendSMBusRequest(__func__, pDrive, request, pBuffer, nBuffersize, nTimeout, nullptr);
}

int VUGetVPDSMBUStatus(PDRIVE_INFO pDrive, int nTimeout, unsigned int* uiVPDSMBUSValue) {
  if (uiVPDSMBUSValue == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const SMBUS_REQUEST request = {NVME_SMBUS_SELECT_VPD, NVME_SMBUS_ACTION_READ, 0,
                                 "GetVPDSMBUStatus VU Command Failed!\n",
                                 "GetVPDSMBUStatus VU Command failed with status code %X\n"};
  return SendSMBusRequest(__func__, pDrive, request, nullptr, 0, nTimeout, uiVPDSMBUSValue);
}

int VUGetNVMESMBUSStatus(PDRIVE_INFO pDrive, int nTimeout, unsigned int* uiNVMESMBUSValue) {
  if (uiNVMESMBUSValue == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const SMBUS_REQUEST request = {NVME_SMBUS_SELECT_NVME_MI, NVME_SMBUS_ACTION_READ, 0,
                                 "GetNVMESMBUSStatus VU Command Failed!\n",
                                 "GetNVMESMBUSStatus VU Command failed with status code %X\n"};
  return SendSMBusRequest(__func__, pDrive, request, nullptr, 0, nTimeout, uiNVMESMBUSValue);
}
