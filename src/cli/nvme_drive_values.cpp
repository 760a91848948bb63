/*
 * Sorts drive models into groups and uses them to choose how the power value is read.
 * ReadNVMEPowerValue sends a command to the drive, while ApplyPowerThreshold works from identify
 * data already in the drive record. ReadSMBusStates leaves the model check to its caller.
 */
#include "cli/nvme_drive_values.h"

#include <cstring>

#include "cmdset/nvme_commands.h"
#include "vu/nvme_smbus_state.h"

bool IsP8M60Model(DRIVE_MODEL eModel) { return eModel == P8M60MAX || eModel == P8M60PRO; }

bool IsPowerLimitModel(DRIVE_MODEL eModel) {
  switch (eModel) {
    case P8P70ECO: case P8P70MAX: case P8P70PRO: case P8S90PRO: case P8S90MAX: case P8S90ECO:
      return true;
    default:
      return false;
  }
}

bool IsSMBusModel(DRIVE_MODEL eModel) {
  switch (eModel) {
    case P4J30ECO: case P4J30MAX: case P4J30PRO:
      return true;
    default:
      // A model added to either of these groups gains SMBus access here as well.
      return IsP8M60Model(eModel) || IsPowerLimitModel(eModel);
  }
}

QPX_STATUS ReadNVMEPowerValue(PDRIVE_INFO pDrive, uint32_t* puiPowerValue) {
  const uint32_t uiFeature =
      IsP8M60Model(pDrive->eModel) ? NVME_FEATURE_POWER_LIMIT : NVME_FEATURE_POWER_MANAGEMENT;
  return static_cast<QPX_STATUS>(NVMEGetFeatures(pDrive, uiFeature, puiPowerValue, nullptr, 0, 0));
}

void ApplyPowerThreshold(const DRIVE_INFO* pDrive, uint32_t* puiPowerValue) {
  HOLVENARK_CNTRL_INFO_VS vendorArea;
  memcpy(&vendorArea, pDrive->NVMEDriveInfo.sControllerIdentify.ucVendorUnique, sizeof(vendorArea));
  // With power control enabled, a value of 0x1234 and a threshold of 0x19 give 0x1219.
  if (vendorArea.ucIsPCEnabled != 0) {
    *puiPowerValue = (*puiPowerValue & ~0xFFu) | vendorArea.ucPwrThreshold;
  } else {
    *puiPowerValue = 0;
  }
}

const char* SMBusStateText(unsigned int uiState) { return uiState != 0 ? "Disabled" : "Enabled"; }

QPX_STATUS ReadSMBusStates(PDRIVE_INFO pDrive, const char* strFormfactor, const char** pstrVPDSMBUS,
                           const char** pstrNVMESMBUS) {
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  *pstrVPDSMBUS = "N/A";
  *pstrNVMESMBUS = "N/A";
  unsigned int uiState = 0;
  if (strcmp(strFormfactor, "2.5in") == 0) {
    const int nStatus = VUGetVPDSMBUStatus(pDrive, NVME_SMBUS_QUERY_TIMEOUT_S, &uiState);
    if (nStatus == QPX_STATUS_SUCCESS) {
      *pstrVPDSMBUS = SMBusStateText(uiState);
    } else {
      // The failure is kept but does not stop the second query; if that one succeeds, this status
      // is still returned.
      eStatus = static_cast<QPX_STATUS>(nStatus);
    }
  }
  // Cleared so that the VPD state cannot carry over into the second query.
  uiState = 0;
  const int nStatus = VUGetNVMESMBUSStatus(pDrive, NVME_SMBUS_QUERY_TIMEOUT_S, &uiState);
  if (nStatus == QPX_STATUS_SUCCESS) {
    *pstrNVMESMBUS = SMBusStateText(uiState);
  } else {
    eStatus = static_cast<QPX_STATUS>(nStatus);
  }
  return eStatus;
}
