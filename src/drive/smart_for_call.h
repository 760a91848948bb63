// The guard step that runs a drive operation with SMART enabled.
#pragma once

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "record/drive_info.h"

// Runs an operation with SMART enabled on a SATA drive whose record says it
// is disabled, and disables it again afterwards; a failure to disable
// replaces the operation's status.
template <typename Operation>
QPX_STATUS RunWithSmartEnabled(PDRIVE_INFO pDrive, Operation operation) {
  const bool bEnableForCall = pDrive->eDriveType == SATA && !pDrive->SataDriveInfo.bSMARTEnabled;
  if (bEnableForCall) {
    const int nStatus = ManageSmartValue(pDrive, true);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage("RunWithSmartEnabled", LOGLEVEL_ERROR, "Failed to enable SMART on drive %s\n", pDrive->strDriveId);
      return static_cast<QPX_STATUS>(nStatus);
    }
  }
  QPX_STATUS eStatus = operation();
  if (bEnableForCall) {
    const int nStatus = ManageSmartValue(pDrive, false);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage("RunWithSmartEnabled", LOGLEVEL_ERROR, "Failed to disable SMART on drive %s\n", pDrive->strDriveId);
      eStatus = static_cast<QPX_STATUS>(nStatus);
    }
  }
  return eStatus;
}
