/*
 * Changes power behaviour on gpQuveraDrive through NVMe features, or through partner commands for
 * some models' power limit. The functions share one pattern: refuse what the driver, model or
 * controller cannot do, ask the user, send the change, and end in ReportManageResult. The refusals
 * come before the prompt, so nobody confirms a change that is already known to be impossible. Only
 * the APST switch reads the current state to decide whether a change is needed.
 */
#include "manage/nvme_power_settings.h"

#include <cstdio>
#include <vector>

#include "base/log.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_commands.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "manage/model_checks.h"
#include "record/drive_info.h"
#include "vu/nvme_partner_vendor.h"

namespace {

const unsigned int kFeaturePowerManagement = 0x02;
const unsigned int kFeatureApst = 0x0C;
const unsigned int kFeaturePowerLimit = 0xC6;
const unsigned long kMinPowerThrottle = 10;
// Goes into the select field of Get Features, bits 8 to 10 of Dword 10, above the feature id: 0x0C
// with select 3 is 0x30C. The reply then describes what the feature can do instead of its current
// value, and bit 0 tells whether it can be saved.
const unsigned int kSelectSupportedCapabilities = 3u << 8;
const unsigned int kCapabilitySaveable = 0x1;
const size_t kFeatureBufferBytes = 4096;

bool ControllerHasApst(const DRIVE_INFO* pDrive) {
  return (pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucAPSTA & 0x1) != 0;
}

}  // namespace

// The model decides the path. The P8M60 models take the limit as a feature value, the P8P70 and
// P8S90 models take a throttle through partner commands, and other models are refused.
QPX_STATUS SetPowerLimitNVME(unsigned long ulPowerLimit) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const char* const kSuccess = "Setting the power limit succeeded";
  const char* const kFailure = "Setting the power limit failed";
  const char* const kNoDriver = "Setting the power limit is not supported by this driver!";
  const bool bSetFeature = IsModelInRanges(pDrive->eModel, {P8M60MAX, P8M60PRO});
  const bool bThrottle = IsModelInRanges(pDrive->eModel, {P8P70ECO, P8P70MAX, P8P70PRO, P8S90PRO, P8S90MAX, P8S90ECO});
  if (!bSetFeature && !bThrottle) {
    return ReportManageResult(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, kFailure);
  }
  if (bSetFeature && IsLimitedHostDriver(pDrive)) {
    return ReportManageResult(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, nullptr, kNoDriver);
  }
  // A throttle below the lowest level the firmware takes is refused before anything is sent.
  if (bThrottle && ulPowerLimit != 0 && ulPowerLimit < kMinPowerThrottle) {
    return ReportManageResult(QPX_STATUS_INVALID_PARAMETER, nullptr, kFailure);
  }
  if (!ManageUserConfirms()) {
    return ReportManageResult(QPX_STATUS_ABORTED_BY_USER, nullptr, kFailure);
  }
  QPX_STATUS eStatus;
  if (bSetFeature) {
    eStatus = static_cast<QPX_STATUS>(
        NVMESetFeatures(pDrive, kFeaturePowerLimit, static_cast<uint32_t>(ulPowerLimit), false, nullptr));
  } else if (ulPowerLimit == 0) {
    eStatus = static_cast<QPX_STATUS>(VUHolvenarkDisablePowerThrottle(pDrive));
  } else {
    eStatus = static_cast<QPX_STATUS>(VUHolvenarkSetPowerThrottle(pDrive, ulPowerLimit));
  }
  return ReportManageResult(eStatus, kSuccess, eStatus == QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER ? kNoDriver : kFailure);
}

QPX_STATUS SetPowerStateNVME(unsigned long ulValue) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const char* const kFailure = "Setting the power state failed";
  std::vector<unsigned char> buffer(kFeatureBufferBytes, 0);
  if (IsLimitedHostDriver(pDrive)) {
    return ReportManageResult(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, nullptr,
                              "Setting the power state is not supported by this driver!");
  }
  // Only a controller that reports APST is asked for its state. The answer leads to a warning at
  // most: a failed read is passed over and the power state can still be set.
  if (ControllerHasApst(pDrive)) {
    uint32_t uiApst = 0;
    if (NVMEGetFeatures(pDrive, kFeatureApst, &uiApst, buffer.data(), 0, 0) == QPX_STATUS_SUCCESS &&
        (uiApst & 0x1) != 0) {
      printf("WARNING:APSTA is enabled.Power state value may not take effect\n");
    }
  }
  // Asked after the warning, so the user can still decline on account of it.
  if (!ManageUserConfirms()) {
    return ReportManageResult(QPX_STATUS_ABORTED_BY_USER, nullptr, kFailure);
  }
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(
      NVMESetFeatures(pDrive, kFeaturePowerManagement, static_cast<uint32_t>(ulValue), false, nullptr));
  return ReportManageResult(eStatus, "Setting the power state succeeded",
                            eStatus == QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER
                                ? "Setting the power state is not supported by this driver!"
                                : kFailure);
}

// Works as a chain in which each step runs only if the one before allowed it: driver, controller
// support, save support, current state, prompt, change. Any nonzero APST value counts as enable.
QPX_STATUS enableDisableAPST(unsigned int APST, bool bSave) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const bool bEnable = APST != 0;
  const char* const strSuccess = bEnable ? "Setting the Autonomous power state transition is succeeded"
                                         : "Disabled the Autonomous power state transition (APST) successfully";
  const char* const kFailure = "Setting APST failed !";
  const NVME_DRIVER_TYPE eDriver = pDrive->NVMEDriveInfo.eDriverType;
  if (IsLimitedHostDriver(pDrive) || eDriver == WINDOWS81_INBOX_DRIVER) {
    return ReportManageResult(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, nullptr, "Setting APST not supported by this driver !");
  }
  if (!ControllerHasApst(pDrive)) return ReportManageResult(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, kFailure);
  const uint16_t usONCS = pDrive->NVMEDriveInfo.sControllerIdentify.nvm_command_capabilties.usONCS;
  // Saving needs two permissions. This bit tells whether the controller knows the save and select
  // fields at all; whether this one feature is saveable is asked from the drive below.
  if (bSave && (usONCS & NVME_ONCS_SAVE_SELECT) == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s: Save option for APST feature is not supported by %s\n", __func__,
               pDrive->strDriveId);
    return ReportManageResult(QPX_STATUS_FEATURE_DOES_SUPPORT_SAVE, nullptr, kFailure);
  }
  std::vector<unsigned char> buffer(kFeatureBufferBytes, 0);
  uint32_t uiValue = 0;
  int nStatus = NVMEGetFeatures(pDrive, kFeatureApst | kSelectSupportedCapabilities, &uiValue, buffer.data(), 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    // A failed capability read ends the attempt even when no save was asked for, and its status is
    // the one reported.
    LogMessage(__func__, LOGLEVEL_ERROR, "%s: Get Feature command failed to get APST CAP value %d\n", __func__,
               nStatus);
  } else if (bSave && (uiValue & kCapabilitySaveable) == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "APST feature is not saveable  %s\n", pDrive->strDriveId);
    nStatus = QPX_STATUS_FEATURE_DOES_SUPPORT_SAVE;
  } else {
    // Reads the feature again without the select bits, because uiValue still holds the
    // capabilities, whose bit 0 means saveable and not enabled.
    nStatus = NVMEGetFeatures(pDrive, kFeatureApst, &uiValue, buffer.data(), 0, 0);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "%s: Get Feature command failed to get APSTA value %d\n", __func__,
                 nStatus);
    } else if (((uiValue & 0x1) != 0) == bEnable) {
      // The drive is already in the requested state, so success is reported without a prompt.
      return ReportManageResult(QPX_STATUS_SUCCESS, strSuccess, kFailure);
    } else if (!ManageUserConfirms()) {
      return ReportManageResult(QPX_STATUS_ABORTED_BY_USER, nullptr, kFailure);
    } else {
      nStatus = NVMESetFeatures(pDrive, kFeatureApst, bEnable ? 1 : 0, bSave, nullptr);
      if (nStatus == QPX_STATUS_SUCCESS) {
        LogMessage(__func__, LOGLEVEL_DEBUG, "%s:Succesfully %s APSTA \n", __func__, bEnable ? "ENABLED" : "DISABLED");
      }
    }
  }
  // Reached with an error from any of the reads, the save check or the change itself; this line
  // adds the direction of the request to the more specific one logged before.
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s APSTA %s Failed with Status %d\n", __func__,
               bEnable ? "ENABLE" : "DISABLE", nStatus);
  }
  return ReportManageResult(static_cast<QPX_STATUS>(nStatus), strSuccess, kFailure);
}
