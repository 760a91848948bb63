/*
 * Picks the revert command by the security subsystem class in the record, then confirms the
 * outcome for SATA and SAS drives by refreshing the record and testing its TCG state. A failure at
 * any step ends the sequence with that step's status, so the final test runs only on refreshed
 * data.
 */
#include "drive/tcg_psid_revert.h"

#include "base/log.h"
#include "cmdset/tcg_discovery.h"
#include "cmdset/tcg_method.h"
#include "drive/model_detection_sata_sas.h"

namespace {

QPX_STATUS RereadSataState(PDRIVE_INFO pDrive) {
  QPX_STATUS eStatus = ReadIdentifyIntoRecord(__func__, pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = GetDriveInfoFromIdentify(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get drive details from identify on %s", pDrive->strDriveId);
  }
  return eStatus;
}

QPX_STATUS RereadSasState(PDRIVE_INFO pDrive) {
  // Cleared first so that the check in PSIDRevert does not judge by the state recorded before the
  // revert.
  pDrive->eTCGStatus = TCG_STATUS_DISABLED;
  const QPX_STATUS eStatus = GetTCGDetails(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get TCGDetails from identify on %s", pDrive->strDriveId);
  }
  return eStatus;
}

}  // namespace

QPX_STATUS PSIDRevert(PDRIVE_INFO pDrive, const char* strPSID) {
  if (pDrive == nullptr || strPSID == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus;
  // The record's class must already be filled in, since nothing here detects it.
  switch (pDrive->eTCGSSC) {
    case TCG_SSC_ENTERPRISE: eStatus = PSIDRevertTCGE(pDrive, strPSID); break;
    case TCG_SSC_OPAL:
    case TCG_SSC_PYRITE: eStatus = PSIDRevertOPAL(pDrive, strPSID); break;
    default: return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eDriveType == SATA) {
    eStatus = RereadSataState(pDrive);
  } else if (pDrive->eDriveType == SAS) {
    eStatus = RereadSasState(pDrive);
  } else {
    return QPX_STATUS_SUCCESS;
  }
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // A revert command that reported success is not enough: the refreshed state must also have left
  // activated and locked.
  if (pDrive->eTCGStatus == TCG_STATUS_ACTIVATED || pDrive->eTCGStatus == TCG_STATUS_LOCKED) {
    LogMessage(__func__, LOGLEVEL_ERROR, "PSID Revert failed to de-activate TCG on %s!", pDrive->strDriveId);
    return QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}
