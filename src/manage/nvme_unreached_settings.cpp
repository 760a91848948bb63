/*
 * Sends further NVMe settings to gpQuveraDrive: two as Set Features values and two as SMBus
 * switches. The SMBus pair shares CheckSmbusSwitch, which prints its own refusals, and after the
 * command it reports failures but leaves success unprinted. The Set Features pair reports both
 * outcomes. The two log configuration functions refuse whatever drive they are given and send no
 * command.
 */
#include "manage/nvme_unreached_settings.h"

#include <cstring>

#include "base/log.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_commands.h"
#include "drive/form_factor.h"
#include "manage/manage_common.h"
#include "vu/nvme_smbus_state.h"

namespace {

const unsigned int kFeatureArbitration = 0x01;
const unsigned int kFeatureTemperatureThreshold = 0x04;
const unsigned int kKelvinOffset = 273;
const int kSmbusTimeoutS = 20;


// The NVMe models with the SMBus switches (the older set).
bool HasSmbusSwitches(const DRIVE_INFO* pDrive) {
  // Both ends of a range belong to it: 3010 lies within 3009 to 3011, while 3007 and 3016 fall
  // into gaps and are refused.
  const int kRanges[][2] = {{3002, 3006}, {3009, 3011}, {3014, 3015}, {3017, 3017}};
  if (pDrive->eDriveType != NVME) return false;
  for (const auto& range : kRanges) {
    if (pDrive->eModel >= range[0] && pDrive->eModel <= range[1]) return true;
  }
  return false;
}

// The checks both SMBus switches make: 0 when the switch may be sent.
QPX_STATUS CheckSmbusSwitch(const DRIVE_INFO* pDrive) {
  // The model test comes first because it also rejects drives that are not NVMe, and eDriverType
  // below is read from the NVMe part of the record.
  if (!HasSmbusSwitches(pDrive)) {
    return ReportManageResult(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, kNotSupportedForDrive);
  }
  if (pDrive->NVMEDriveInfo.eDriverType == WINDOWS10_INBOX_DRIVER) {
    return ReportManageResult(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, nullptr,
                              "This command is not supported by the driver\n");
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS SetArbitrationNVME(unsigned long ulValue) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (IsLimitedHostDriver(pDrive)) {
    return ReportManageResult(QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, nullptr,
                              "Setting Arbitration Values is not supported by this driver!");
  }
  // The cast keeps the low 32 bits of ulValue, the width of the feature value.
  const int nStatus =
      NVMESetFeatures(pDrive, kFeatureArbitration, static_cast<uint32_t>(ulValue), false, nullptr);
  return ReportManageResult(static_cast<QPX_STATUS>(nStatus), "Setting Arbitration Values Succeeded\n",
                            "Setting Arbitration Values failed\n");
}

QPX_STATUS SetTemperatureNVME(unsigned char ucTmax) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // The threshold is sent in kelvins: 70 degrees becomes 70 + 273 = 343. The largest result is 255
  // + 273 = 528, so the sensor and threshold type selection bits above bit 15 stay zero.
  const unsigned int uiValue =
      pDrive->NVMEDriveInfo.eDriverType == WINDOWS81_INBOX_DRIVER ? ucTmax : ucTmax + kKelvinOffset;
  const int nStatus = NVMESetFeatures(pDrive, kFeatureTemperatureThreshold, uiValue, false, nullptr);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s: VUUnlock Failed with status %d\n", pDrive->strDriveId, nStatus);
  }
  return ReportManageResult(static_cast<QPX_STATUS>(nStatus), "Temperature threshold updated successfully\n",
                            "Temperature threshold setting failed\n");
}

QPX_STATUS ToggleVPDSMBUS(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // Zeroed so that strcmp gets a terminated string even if ParseFormfactorVDB writes nothing.
  char strFormFactor[100] = {0};
  ParseFormfactorVDB(pDrive, strFormFactor);
  QPX_STATUS eStatus = CheckSmbusSwitch(pDrive);
  // The refusal is already printed, so the status goes back without a second report.
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (strcmp(strFormFactor, "2.5in") != 0) {
    return ReportManageResult(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr,
                              "This command is supported only for U.2 drives\n");
  }
  eStatus = static_cast<QPX_STATUS>(VUToggleVPDSMBUS(pDrive, nullptr, 0, kSmbusTimeoutS, pRecord->bVPDSMBUSEnable));
  if (eStatus != QPX_STATUS_SUCCESS) ReportManageResult(eStatus, nullptr, "Setting the VPD SMBUS failed!\n");
  return eStatus;
}

QPX_STATUS ToggleNVMESMBUS(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  QPX_STATUS eStatus = CheckSmbusSwitch(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus =
      static_cast<QPX_STATUS>(VUToggleNVMESMBUS(pDrive, nullptr, 0, kSmbusTimeoutS, pRecord->bNVMESMBUSEnable));
  if (eStatus != QPX_STATUS_SUCCESS) ReportManageResult(eStatus, nullptr, "Setting the NVME SMBUS failed!\n");
  return eStatus;
}

// The setting is unnamed because it is not read. The report concerns the pDrive passed in, not
// gpQuveraDrive.
QPX_STATUS ConfigureDebugLog(PDRIVE_INFO pDrive, int) {
  return ReportDriveResult(pDrive, QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, kNotSupportedForDrive);
}

QPX_STATUS ConfigureHwEventLog(PDRIVE_INFO pDrive, unsigned int*) {
  return ReportDriveResult(pDrive, QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, kNotSupportedForDrive);
}
