/*
 * Runs one drive setting in two steps: it first refuses flags that the drive's type or model does
 * not take, then hands the record to the handler of the flag. Some handlers print their own
 * result; for others the outcome is printed here from the status they return. The status goes back
 * to the caller in each case.
 */
#include "manage/manage_command.h"

#include <cstdio>

#include "base/printer.h"
#include "cmdset/nvme_physical_capacity.h"
#include "cli/run_globals.h"
#include "manage/controller_state.h"
#include "manage/look_ahead.h"
#include "manage/manage_common.h"
#include "manage/nvme_power_settings.h"
#include "manage/nvme_settings.h"
#include "manage/nvme_unreached_settings.h"
#include "manage/over_provisioning_command.h"
#include "manage/rpmb_command.h"
#include "record/drive_info.h"

namespace {

// A flag above this one names no operation here and ends as success without any output, provided
// the drive checks let it through.
const int kLastManageFlagWithOperation = SSD_MANAGE_RPMB;

// The flags an NVMe drive takes: 2-5, 10-17 and 19-35 (so not look-ahead).
bool NvmeTakesFlag(MANAGESUBOPTIONSFLAG f) {
  // The ranges rest on the order of the enum, so a flag inserted inside one is accepted for NVMe
  // drives at once. The last range has no upper end.
  return (f >= SSD_INTERRUPT_COALESCING_FLAG && f <= SSD_TEMP_FLAG) || (f >= SSD_ACTIVATE_TCG && f <= SSD_POWER_STATE) ||
         f >= SSD_DISABLE_UART;
}

// Prints the new SMBus state after a switch that succeeded.
QPX_STATUS ReportSmbusState(QPX_STATUS eStatus, const char* strFormat, bool bState) {
  // A failure prints nothing here and is passed on unchanged. strFormat must take exactly one int,
  // the new state as 1 or 0.
  if (eStatus == QPX_STATUS_SUCCESS) {
    char strText[64];
    snprintf(strText, sizeof(strText), strFormat, bState ? 1 : 0);
    DisplayResultCommon(strText, gbIsSuppressSet, gfp);
  }
  return eStatus;
}

// Also covers any flag that lies between these two in the enum.
bool IsPhysicalCapacityFlag(MANAGESUBOPTIONSFLAG f) { return f >= SSD_PMC_LOCK && f <= SSD_PMC_MANAGE; }

}  // namespace

QPX_STATUS DisplayManageOption(PCOMMONVARIABLES pRecord) {
  const PDRIVE_INFO pDrive = gpQuveraDrive;
  const MANAGESUBOPTIONSFLAG f = pRecord->eManageSubFlag;
  // Drive checks come before the dispatch, so a refused flag reaches no handler. A drive that is
  // not NVMe is refused only the physical capacity flags here; its other flags go on to the
  // switch.
  if (pDrive->eDriveType == NVME) {
    if (!NvmeTakesFlag(f)) return ReportNotSupportedForDrive();
    if (IsPhysicalCapacityFlag(f) && pDrive->eModel != P3H30 && pDrive->eModel != P1U70IT) {
      return ReportNotSupportedForDrive();
    }
  } else if (IsPhysicalCapacityFlag(f)) {
    return ReportNotSupportedForDrive();
  }
  if (f > kLastManageFlagWithOperation) return QPX_STATUS_SUCCESS;
  switch (f) {
    case SSD_CHANGE_OP:
    case SSD_CHANGE_OP_GB:
      return ManageOverProvisioning(pRecord);
    case SSD_INTERRUPT_COALESCING_FLAG:
      return SetInterruptCoalescing(pRecord->uiPTXATRvalue);
    case SSD_WRITE_CACHE_FLAG:
      return SetWriteCacheStatus(pRecord->eToggleSettingState);
    case SSD_VMWARE_CONTROLLER_STATE_FLAG:
      return ManageVMwareControllerStatus(pRecord->eToggleSettingState);
    case SSD_LOOKAHEAD_FLAG: {
      const QPX_STATUS eStatus = ToggleLookAheadBit(pRecord);
      // ToggleLookAheadBit prints its own success, so only a failure is reported here and the null
      // success text is never chosen. On an unsupported drive this block follows the line it
      // already printed.
      if (eStatus != QPX_STATUS_SUCCESS) ReportManageResult(eStatus, nullptr, "Setting the lookahead feature failed");
      return eStatus;
    }
    case SSD_VPD_SMBUS_FLAG:
      return ReportSmbusState(ToggleVPDSMBUS(pRecord), "VPD SMBUS has been set to %d.\n", pRecord->bVPDSMBUSEnable);
    case SSD_NVME_SMBUS_FLAG:
      return ReportSmbusState(ToggleNVMESMBUS(pRecord), "NVME SMBUS has been set to %d.\n",
                              pRecord->bNVMESMBUSEnable);
    case SSD_PMC_LOCK:
      return ReportManageResult(static_cast<QPX_STATUS>(NVMEPhysicalCapacityLock(pDrive)),
                                "\nSuccessfully locked SLC physical capacity!\n",
                                "\nFailed to lock SLC physical capacity!\n");
    case SSD_PMC_MANAGE:
      // The command takes a short, so the low 16 bits of the percentage are passed: 20 stays 20.
      return ReportManageResult(static_cast<QPX_STATUS>(NVMEPhysicalCapacityManagement(
                                    pDrive, static_cast<short>(pRecord->nPercentage & 0xFFFF))),
                                "\nSuccessfully created SLC physical capacity!\n",
                                "\nFailed to create SLC physical capacity!\n");
    case SSD_POWER_STATE:
      // ulPowerLimit serves two flags: here it is handed over as the power state, under
      // SSD_POWER_MANAGE as the limit.
      return SetPowerStateNVME(pRecord->ulPowerLimit);
    case SSD_SET_APST:
      return enableDisableAPST(pRecord->uiAPST, pRecord->uiSave != 0);
    case SSD_POWER_MANAGE:
      return SetPowerLimitNVME(pRecord->ulPowerLimit);
    case SSD_MANAGE_RPMB:
      return DisplayManageRPMBOption(pRecord);
    // A flag that passed the checks but has no case ends as success with nothing done.
    default:
      return QPX_STATUS_SUCCESS;
  }
}
