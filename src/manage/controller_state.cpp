/*
 * Switches the controller of gpQuveraDrive online or offline through the VMware status calls. The
 * requested state is checked first, then, for offline, the mounts of the drive's namespaces, then
 * the user's consent; after that the current state is read, and the new one is set only if it
 * differs. Each exit passes through ReportManageResult, whose return value becomes the status of
 * the command.
 */
#include "manage/controller_state.h"

#include <cstdio>

#include "base/log.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "drive/mount_check.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "record/drive_info.h"
#include "transport/nvme_admin.h"

namespace {

// 0 when no namespace of the drive with a host device is mounted, else the
// mount check's status.
QPX_STATUS CheckNamespacesUnmounted(PDRIVE_INFO pDrive) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The second bound ends the walk at MAX_NVME_NAMESPACES even when the drive's record counts
  // more.
  for (int i = 0; i < nvme.ucNumNamespaces && i < MAX_NVME_NAMESPACES; ++i) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[i];
    // A skipped entry does not end the walk, so a mounted namespace behind an unused slot is still
    // found.
    if (!ns.bisValid || ns.strOSDevice[0] == '\0') continue;
    const QPX_STATUS eStatus = CheckIsDriveMounted(pDrive, ns.ucNamespaceID);
    // Any status but success blocks the change, so a mount check that itself fails also keeps the
    // controller online.
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Namespace %d of %s is in mounted state!\n", ns.ucNamespaceID,
                 pDrive->strDriveId);
      return eStatus;
    }
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS ManageVMwareControllerStatus(SETTING_STATE eToggleSettingState) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  // Must come before bOnline is derived, which would turn any third value into an offline request.
  if (eToggleSettingState != SUPPORTED_ENABLED && eToggleSettingState != SUPPORTED_DISABLED) {
    return ReportManageResult(QPX_STATUS_INVALID_PARAMETER, nullptr,
                              "Invalid state value for the controller status\n");
  }
  const bool bOnline = eToggleSettingState == SUPPORTED_ENABLED;
  const char* const strState = bOnline ? "online" : "offline";
  const char* const strSuccess =
      bOnline ? "Set the Controller to online state successfully" : "Set the Controller to offline state successfully";
  const char* const strFailure = bOnline ? "Setting the Controller to online state is failed"
                                         : "Setting the Controller to offline state is failed";
  if (!bOnline) {
    // Taking a controller offline under a mounted datastore loses its I/O.
    const QPX_STATUS eMounted = CheckNamespacesUnmounted(pDrive);
    if (eMounted != QPX_STATUS_SUCCESS) return ReportManageResult(eMounted, nullptr, strFailure);
  }
  DisplayResultCommon(bOnline ? "This will set all the Namespace to online state on the controller\n"
                              : "This will set all the Namespace to offline state on the controller\n",
                      gbIsSuppressSet, gfp);
  if (!ManageUserConfirms()) {
    return ReportManageResult(QPX_STATUS_ABORTED_BY_USER, nullptr, strFailure);
  }
  // The initial value is never compared: a failed read returns before eCurrent is used.
  VMWARE_CONTROLLER_STATUS eCurrent = CONTROLLER_OFFLINE;
  int nStatus = GetVMwareControllerStatus(pDrive, eCurrent);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_INFO, "Unable get current controller status on drive %s\n", pDrive->strDriveId);
    return ReportManageResult(static_cast<QPX_STATUS>(nStatus), nullptr, strFailure);
  }
  const VMWARE_CONTROLLER_STATUS eWanted = bOnline ? CONTROLLER_ONLINE : CONTROLLER_OFFLINE;
  // A request for the state already in force sends nothing to the driver and counts as a failure,
  // so a script that sets online twice gets an error the second time.
  if (eCurrent == eWanted) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Controller is already in %s state for drive %s", strState,
               pDrive->strDriveId);
    printf("\nController is already in %s state!\n", strState);
    return ReportManageResult(QPX_STATUS_INVALID_PARAMETER, nullptr, strFailure);
  }
  nStatus = SetVMwareControllerStatus(pDrive, eWanted);
  if (nStatus == QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_INFO, "Successfully set the controller to %s state on drive %s\n", strState,
               pDrive->strDriveId);
  }
  return ReportManageResult(static_cast<QPX_STATUS>(nStatus), strSuccess, strFailure);
}
