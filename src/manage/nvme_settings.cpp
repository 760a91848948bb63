/*
 * Changes the volatile write cache and the interrupt coalescing value of the drive that
 * gpQuveraDrive points to. The two printing entry points turn away limited host drivers first,
 * then send one unsaved Set Features value and hand its status to ReportManageResult. The write
 * cache goes through ManageSettingNVME, which prints no result and relies on eWriteCacheStatus in
 * the drive record, both to skip a command that would change nothing and to remember a change that
 * succeeded.
 */
#include "manage/nvme_settings.h"

#include <cstdio>

#include "base/log.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "drive/qpx_api.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "record/drive_info.h"

namespace {

const unsigned int kFeatureVolatileWriteCache = 0x06;
const unsigned int kFeatureInterruptCoalescing = 0x08;
// The largest 16-bit value, so an accepted argument leaves the upper half of the feature value
// zero.
const unsigned int kMaxCoalescingValue = 65535;

// Set Features of one value, not saved.
QPX_STATUS SetFeatureValue(PDRIVE_INFO pDrive, unsigned int uiFeature, unsigned int uiValue) {
  return QPXNVMESetFeature(pDrive, uiFeature, uiValue, false, nullptr);
}

}  // namespace

QPX_STATUS ManageSettingNVME(SETTING_STATE nNewSettingState) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // A reference, so the assignment after a successful command updates the drive record itself and
  // the next call compares with the new state.
  WRITE_CACHE_STATUS& eCurrent = pDrive->NVMEDriveInfo.eWriteCacheStatus;
  // A state other than SUPPORTED_ENABLED is sent as a disable; SetWriteCacheStatus passes just the
  // two supported states.
  const bool bEnable = nNewSettingState == SUPPORTED_ENABLED;
  // A recorded state that is neither WC_ENABLED nor WC_DISABLED matches neither half, so the
  // command is sent.
  if ((eCurrent == WC_DISABLED && nNewSettingState == SUPPORTED_DISABLED) || (eCurrent == WC_ENABLED && bEnable)) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Write buffer is already in %s state for drive %s",
               bEnable ? "enabled" : "disabled", pDrive->strDriveId);
    return QPX_STATUS_SUCCESS;
  }
  const QPX_STATUS eStatus = SetFeatureValue(pDrive, kFeatureVolatileWriteCache, bEnable ? 1 : 0);
  // The record keeps its old state on failure, so a repeated request sends the command again.
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eCurrent = bEnable ? WC_ENABLED : WC_DISABLED;
  LogMessage(__func__, LOGLEVEL_INFO, "Successfully %s write buffer on drive %s\n", bEnable ? "enabled" : "disabled",
             pDrive->strDriveId);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS SetWriteCacheStatus(SETTING_STATE eToggleSettingState) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (IsLimitedHostDriver(pDrive)) {
    return ReportManageResult(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, nullptr,
                              "Write buffer enabled/disabled is not supported by this driver!");
  }
  const char* const strFailure =
      eToggleSettingState == SUPPORTED_ENABLED ? "Write buffer enable is failed" : "Write buffer disable is failed";
  // Refused ahead of the warning and the prompt, so nobody confirms a change the drive cannot
  // take.
  if (pDrive->eDriveType == NVME && pDrive->NVMEDriveInfo.eWriteCacheStatus == WC_NOT_SUPPORTED) {
    return ReportManageResult(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, strFailure);
  }
  if (eToggleSettingState == SUPPORTED_ENABLED) {
    DisplayResultCommon(
        "Warning: You are about to enable the NVME drive write cache. When \nenabled, any data in the write cache "
        "not yet transferred to flash memory may \nbe lost during an unsafe power loss. Additionally, during an "
        "unsafe power \nloss, a UECC error may occur. Drives receiving this error cannot be \nrecovered by Secure "
        "Erase.\n",
        gbIsSuppressSet, gfp);
    // Declining returns before ManageSettingNVME, so neither the drive nor its record changes.
    if (!ManageUserConfirms()) {
      return ReportManageResult(QPX_STATUS_ABORTED_BY_USER, nullptr, strFailure);
    }
    return ReportManageResult(ManageSettingNVME(SUPPORTED_ENABLED), "Write buffer is enabled successfully.\n",
                              strFailure);
  }
  if (eToggleSettingState == SUPPORTED_DISABLED) {
    return ReportManageResult(ManageSettingNVME(SUPPORTED_DISABLED), "Write buffer is disabled successfully.\n",
                              strFailure);
  }
  // Reached with a state that is neither enabled nor disabled; no command has been sent.
  return ReportManageResult(QPX_STATUS_INVALID_PARAMETER, nullptr, strFailure);
}

QPX_STATUS SetInterruptCoalescing(unsigned int uiPTXATRValue) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (IsLimitedHostDriver(pDrive)) {
    return ReportManageResult(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, nullptr,
                              "Modifying the Interrupt Coalescing value is not supported by this driver!");
  }
  // 65535 still passes; 65536 is refused before a command is sent.
  if (uiPTXATRValue > kMaxCoalescingValue) {
    printf("Invalid coalescing value\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const QPX_STATUS eStatus = SetFeatureValue(pDrive, kFeatureInterruptCoalescing, uiPTXATRValue);
  return ReportManageResult(
      eStatus,
      "Interrupt Coalescing value is changed successfully.\nRestart the server to take effect.\nAny change to Write "
      "Buffer or Power Management prior to reboot will negate this change therefore it is recommended to reboot "
      "immediately.\n",
      "Modifying the Interrupt Coalescing value is failed");
}
