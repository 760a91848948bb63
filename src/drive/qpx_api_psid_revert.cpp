// QPXPSIDRevert of the public drive API.
#include <cctype>
#include <cstring>

#include "base/log.h"
#include "cmdset/tcg_discovery.h"
#include "drive/drive_enumeration.h"
#include "drive/mount_check.h"
#include "drive/qpx_api.h"
#include "drive/tcg_psid_revert.h"

namespace {

// Reverts a drive by its PSID after passing validity, model, PSID format, mount state and TCG
// support in that order, so the revert is the last step and nothing is erased on a refusal. The
// PSID check also rewrites the caller's string, and that upper-case form is what PSIDRevert
// receives.
constexpr size_t kPsidLength = 32;

// The PSID rule; the PSID itself never reaches the log.
QPX_STATUS CheckPsid(char* strPSID) {
  // Looks at no more than 33 characters: a string of 40 counts as 33 and fails the comparison,
  // without a search for its end.
  const size_t nLength = strnlen(strPSID, kPsidLength + 1);
  if (nLength != kPsidLength) {
    LogMessage("QPXPSIDRevert", LOGLEVEL_ERROR, "Invalid PSID [%s], PSID must be 32 characters in length",
               LogMaskSecret(strPSID));
    return QPX_STATUS_INVALID_PARAMETER;
  }
  for (size_t i = 0; i < nLength; ++i) {
    // The cast matters because isalnum is undefined for a negative char, which a byte above 7Fh
    // can be.
    if (!isalnum(static_cast<unsigned char>(strPSID[i]))) {
      LogMessage("QPXPSIDRevert", LOGLEVEL_ERROR,
                 "Invalid PSID [%s], PSID must contain only alpha numeric characters", LogMaskSecret(strPSID));
      return QPX_STATUS_INVALID_PARAMETER;
    }
  }
  // A separate pass after the whole string has been checked, so a refused PSID is left as the
  // caller wrote it.
  for (size_t i = 0; i < nLength; ++i) strPSID[i] = static_cast<char>(toupper(static_cast<unsigned char>(strPSID[i])));
  return QPX_STATUS_SUCCESS;
}

// SATA and SAS: the drive's device; NVMe: every namespace of the record.
QPX_STATUS CheckNotMounted(PDRIVE_INFO pDrive) {
  if (pDrive->eDriveType != NVME) {
    // SATA and SAS have no namespace to name, so -1 is passed in its place.
    const QPX_STATUS eStatus = CheckIsDriveMounted(pDrive, -1);
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage("QPXPSIDRevert", LOGLEVEL_ERROR, "Drive %s is in mounted state!\n", pDrive->strDriveId);
    }
    return eStatus;
  }
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // Bounded by both the drive's count and the array size, so a count above MAX_NVME_NAMESPACES
  // cannot read past the records. With no records the loop does not run and the result is success.
  for (int n = 0; n < nvme.ucNumNamespaces && n < MAX_NVME_NAMESPACES; ++n) {
    const QPX_STATUS eStatus = CheckIsDriveMounted(pDrive, nvme.aNamespaces[n].ucNamespaceID);
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage("QPXPSIDRevert", LOGLEVEL_ERROR, "Drive %s is in mounted state!\n", pDrive->strDriveId);
      return eStatus;
    }
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS QPXPSIDRevert(PDRIVE_INFO pDrive, char* strPSID) {
  if (pDrive == nullptr || strPSID == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eModel == UNSUPPORTED_MODEL) {
    LogMessage(__func__, LOGLEVEL_ERROR, "PSID Revert not supported for this drive:%s!", pDrive->strDriveId);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if ((eStatus = CheckPsid(strPSID)) != QPX_STATUS_SUCCESS) return eStatus;
  if ((eStatus = CheckNotMounted(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  int nSupport = 0;
  // A failed query returns its own status; a query that works but finds no TCG leaves nSupport at
  // 0 and becomes 18 below.
  if ((eStatus = CheckTCGSupport(pDrive, &nSupport)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get identify data to determine support for TCG!\n");
    return eStatus;
  }
  if (nSupport == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "TCG is not supported on the current drive!\n");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  return PSIDRevert(pDrive, strPSID);
}
