/*
 * Prints one drive's detailed text listing, doing the queries whose values the block needs before
 * printing anything itself. ListDriveDetails runs the sequence: for an NVMe drive
 * ReadNVMEListValues fills an NVME_LIST_VALUES, then DisplayListDriveInfo prints the block from it
 * and PrintNVMELines adds the rest. A failed power query ends the drive before its block, while an
 * SMBus failure waits in the struct and is reported last. Other drive types get the block alone.
 */
#include "cli/list_detailed_drive.h"

#include <cstdint>

#include "base/printer.h"
#include "cli/detailed_listing.h"
#include "cli/list_print.h"
#include "cli/nvme_drive_values.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_drive_checks.h"
#include "drive/form_factor.h"

namespace {

// Hands the status it printed back to the caller, so that a failure is reported and returned in
// one statement.
QPX_STATUS Report(PDRIVE_INFO pDrive, int nStatus, const char* strFailure) {
  PrintErrorMessageCommon(nStatus, pDrive->strDriveId, strFailure, gbIsSuppressSet, gfp);
  return static_cast<QPX_STATUS>(nStatus);
}

// The values read before the block of an NVMe drive.
typedef struct _NVME_LIST_VALUES {
  uint32_t uiPowerLimit;
  const char* strVPDSMBUS;
  const char* strNVMESMBUS;
  QPX_STATUS eSMBusStatus;  // 0, or the status of a failing SMBus query
} NVME_LIST_VALUES;

// The power value (its failure ends the drive) and the SMBus states.
QPX_STATUS ReadNVMEListValues(PDRIVE_INFO pDrive, const char* strFormfactor, NVME_LIST_VALUES* pValues) {
  const NVME_DRIVER_TYPE eDriver = pDrive->NVMEDriveInfo.eDriverType;
  // These three driver types skip the power query, which leaves the caller's preset 0 in place
  // instead of failing the drive.
  if (eDriver != WINDOWS10_INBOX_DRIVER && eDriver != INTEL_RST_DRIVER && eDriver != WINDOWS81_INBOX_DRIVER) {
    const QPX_STATUS eStatus = ReadNVMEPowerValue(pDrive, &pValues->uiPowerLimit);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  if (IsPowerLimitModel(pDrive->eModel)) ApplyPowerThreshold(pDrive, &pValues->uiPowerLimit);
  // The failure is stored, not returned, so the block and the lines are still printed. Under the
  // Windows 10 inbox driver nothing is queried and the preset "N/A" texts are shown.
  if (IsSMBusModel(pDrive->eModel) && eDriver != WINDOWS10_INBOX_DRIVER) {
    pValues->eSMBusStatus =
        ReadSMBusStates(pDrive, strFormfactor, &pValues->strVPDSMBUS, &pValues->strNVMESMBUS);
  }
  return QPX_STATUS_SUCCESS;
}

// The lines after the block: zoned namespaces, temperature and its
// threshold, SMBus states. The threshold's failure ends the lines.
QPX_STATUS PrintNVMELines(PDRIVE_INFO pDrive, const NVME_LIST_VALUES& values) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  PrintListText("%-20s : %s\n", "ZNS Supported", nvme.bIsZNSSupported ? "Yes" : "No");
  PrintListText("%-20s : %d\n", "Current Temp. (C)",
                GetActualNVMeTemperature(pDrive, nvme.sSmart.usTemperature));
  uint32_t uiTemperatureThreshold = 0;
  if (nvme.eDriverType != INTEL_RST_DRIVER && nvme.eDriverType != WINDOWS81_INBOX_DRIVER) {
    const QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMEGetFeatures(
        pDrive, NVME_FEATURE_TEMPERATURE_THRESHOLD, &uiTemperatureThreshold, nullptr, 0, 0));
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  // The two driver types that skipped the query land in the default case, so the initial 0 is not
  // converted as if it were a reading. The mask keeps the low half: 0x00010157 gives 0x0157, or
  // 343 Kelvin.
  switch (nvme.eDriverType) {
    case QUVERA_NVME_DRIVER: case WINDOWS10_INBOX_DRIVER: case USB_NVME_BRIDGE_DRIVER:
      // The threshold is in Kelvin in bits 15:0.
      PrintListText("%-20s : %d\n", "Temp. Threshold (C)",
                    NVMeKelvinToCelsius(static_cast<uint16_t>(uiTemperatureThreshold & 0xFFFF)));
      break;
    default:
      PrintListText("%-20s : N/A\n", "Temp. Threshold (C)");
      break;
  }
  if (IsSMBusModel(pDrive->eModel)) {
    PrintListText("%-20s : %s\n", "VPD SMBUS", values.strVPDSMBUS);
    PrintListText("%-20s : %s\n", "NVME SMBUS", values.strNVMESMBUS);
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS ListDriveDetails(PDRIVE_INFO pDrive, const char* strFailure) {
  char strFormfactor[FORM_FACTOR_TEXT_SIZE] = "";
  ParseFormfactorVDB(pDrive, strFormfactor);
  const bool bIsNvme = pDrive->eDriveType == NVME;
  // These presets are what gets printed for each value that is not read.
  NVME_LIST_VALUES values = {0, "N/A", "N/A", QPX_STATUS_SUCCESS};
  if (bIsNvme) {
    const QPX_STATUS eStatus = ReadNVMEListValues(pDrive, strFormfactor, &values);
    if (eStatus != QPX_STATUS_SUCCESS) return Report(pDrive, eStatus, strFailure);
  }
  DisplayListDriveInfo(pDrive, values.uiPowerLimit);
  if (!bIsNvme) return QPX_STATUS_SUCCESS;
  const QPX_STATUS eStatus = PrintNVMELines(pDrive, values);
  if (eStatus != QPX_STATUS_SUCCESS) return Report(pDrive, eStatus, strFailure);
  if (values.eSMBusStatus != QPX_STATUS_SUCCESS) return Report(pDrive, values.eSMBusStatus, strFailure);
  return QPX_STATUS_SUCCESS;
}
