// The public drive API's self-test, prepare-to-remove, pass-through and
// firmware event log entries.
#include <cstdlib>

#include "base/log.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_drive_checks.h"
#include "cmdset/nvme_format_sanitize.h"
#include "drive/drive_enumeration.h"
#include "drive/drive_info_nvme.h"
#include "drive/firmware_event_log.h"
#include "drive/host_facts.h"
#include "drive/mount_check.h"
#include "drive/nvme_discovery.h"
#include "drive/nvme_namespace_paths.h"
#include "drive/qpx_api.h"
#include "drive/self_test.h"
#include "drive/smart_for_call.h"
#include "drive/support_checks.h"

namespace {

// Checks the arguments, drive type and, for many of the calls, validity, then passes the work to
// the routine for that drive type. The SMART self-test calls run their work as a lambda inside
// RunWithSmartEnabled, so a test is started or queried with SMART on. The raw command entries skip
// the validity check and translate little more than the status type. Preparing for removal has the
// longest chain, since it refreshes the drive record before it looks for mounted namespaces.
constexpr unsigned int kAllNamespaceIds = 0xFFFFFFFFu;

// A range test that relies on the captive types standing next to each other in the enum.
bool IsCaptive(int nType) { return nType >= SHORT_SELF_TEST_CAPTIVE && nType <= CONVEYANCE_SELF_TEST_CAPTIVE; }

// SATA models that do not keep the firmware event log.
bool IsFirmwareLogRefusedModel(DRIVE_MODEL eModel) {
  // A model not listed here counts as keeping the log, so a new model without one has to be added.
  switch (eModel) {
    case RK130: case RK280: case RK350: case JV620: case RK590: case RK591: case JV621:
    case RK592: case RK593: case RK594: case JV624: case DASK1:
      return true;
    default:
      return false;
  }
}

QPX_STATUS CheckNoNamespaceMounted(PDRIVE_INFO pDrive) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // Stops at the smaller of the drive's count and the array size, and at the first namespace whose
  // check fails; that status goes back to the caller.
  for (int i = 0; i < nvme.ucNumNamespaces && i < MAX_NVME_NAMESPACES; ++i) {
    const QPX_STATUS eStatus = CheckIsDriveMounted(pDrive, static_cast<int>(nvme.aNamespaces[i].ucNamespaceID));
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage("QPXPrepareToRemove", LOGLEVEL_ERROR, "Drive %s is in mounted state!\n", pDrive->strDriveId);
      return eStatus;
    }
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS QPXRunSMARTSelfTest(PDRIVE_INFO pDrive, int nSelfTestType) {
  if (!pDrive || nSelfTestType < SHORT_SELF_TEST || nSelfTestType > CONVEYANCE_SELF_TEST_CAPTIVE) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // SAS accepts only the types up to EXTENDED_SELF_TEST, so type 2 passes the range test above but
  // is refused here with 6.
  if (pDrive->eDriveType == SAS && nSelfTestType > EXTENDED_SELF_TEST) return QPX_STATUS_INVALID_PARAMETER;
  // Decided from the record alone, before the validity check, so a captive test behind this
  // controller gets 18 even when the drive is not valid.
  if (pDrive->eDriveType == SATA && pDrive->sAvagoRaidInfo.bIsMegaRAID && IsCaptive(nSelfTestType)) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "%s is behind Avago MegaRAID Controller and captive self-tests are not supported on MegaRAID devices.",
               pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  const QPX_STATUS eValid = IsDriveValid(pDrive, true);
  if (eValid != QPX_STATUS_SUCCESS) return eValid;
  // The lambda captures by reference and its result becomes eStatus. Each of its returns must have
  // the type QPX_STATUS, or the return type cannot be deduced.
  const QPX_STATUS eStatus = RunWithSmartEnabled(pDrive, [&]() {
    switch (pDrive->eDriveType) {
      case SATA: return RunSMARTSelfTest(pDrive, nSelfTestType);
      case SAS: return RunSASSelfTest(pDrive, nSelfTestType);
      // An NVMe drive ends up here; its self-tests start through QPXRunNVMEDST.
      default: return QPX_STATUS_COMMAND_NOT_SUPPORTED;
    }
  });
  if (eStatus == QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_INFO, "Successfully completed SMART self test on drive %s\n", pDrive->strDriveId);
  }
  return eStatus;
}

QPX_STATUS QPXGetSelfTestProgress(PDRIVE_INFO pDrive, PSELF_TEST_PROGRESS pSelftestProgress) {
  if (!pDrive || !pSelftestProgress) {
    LogMessage(__func__, LOGLEVEL_ERROR, "KVRGetSelfTestProgress: Null parameter for pDrive/pSelftestProgress!\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const QPX_STATUS eValid = IsDriveValid(pDrive, true);
  if (eValid != QPX_STATUS_SUCCESS) return eValid;
  // Unlike starting a SMART test, asking for progress covers NVMe as well, so one call serves all
  // three drive types.
  return RunWithSmartEnabled(pDrive, [&]() {
    switch (pDrive->eDriveType) {
      case SAS: return GetSASSelftestStatus(pDrive, pSelftestProgress);
      case NVME: return GetNVMESelftestStatus(pDrive, pSelftestProgress);
      case SATA: return GetSATASelftestStatus(pDrive, pSelftestProgress);
      default: return QPX_STATUS_COMMAND_NOT_SUPPORTED;
    }
  });
}

QPX_STATUS QPXRunSMARTSelectiveSelfTest(PDRIVE_INFO pDrive, PSATA_SELECTIVE_SELF_TEST_CONFIG pSelectiveSelftestConfig) {
  if (!pDrive || !pSelectiveSelftestConfig) return QPX_STATUS_INVALID_PARAMETER;
  SATA_SMART_LOG_PAGE_9 log;
  // Builds the log page from the configured spans before the validity check, so a configuration it
  // refuses is reported first. The page lives on this stack frame, which outlasts the lambda that
  // uses it.
  QPX_STATUS eStatus = FillSMARTLog9(pDrive, pSelectiveSelftestConfig, &log);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = RunWithSmartEnabled(pDrive, [&]() {
    // The type is tested inside the lambda, so another drive type gets 18 only after the
    // configuration and validity checks have passed.
    return pDrive->eDriveType == SATA ? RunSMARTSelectiveSelfTest(pDrive, &log) : QPX_STATUS_COMMAND_NOT_SUPPORTED;
  });
  if (eStatus == QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_INFO, "Successfully completed SMART selective self test on drive %s\n",
               pDrive->strDriveId);
  }
  return eStatus;
}

QPX_STATUS QPXRunNVMEDST(PDRIVE_INFO pDrive, int nSelfTestType, unsigned int uiNamespaceID) {
  if (!pDrive || nSelfTestType < NVME_SHORT_SELF_TEST || nSelfTestType > NVME_VU_SELF_TEST) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const QPX_STATUS eValid = IsDriveValid(pDrive, true);
  if (eValid != QPX_STATUS_SUCCESS) return eValid;
  // Whatever the reason for the failure, the caller sees 18; the check's own status is dropped.
  if (ISCommandSupported(pDrive, static_cast<NVME_DST_TYPE>(nSelfTestType)) != QPX_STATUS_SUCCESS) {
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // 0 and FFFFFFFFh name no single namespace and need no record. On a drive with records 1 and 2,
  // the ids 0, 1, 2 and FFFFFFFFh pass, while 3 is refused with 6.
  if (FindNamespaceRecord(pDrive, uiNamespaceID) == nullptr && uiNamespaceID != 0 &&
      uiNamespaceID != kAllNamespaceIds) {
    LogMessage(__func__, LOGLEVEL_ERROR, "The specified namespace ID does not exist.Could not start Self Test!\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const int nStatus = NVMERunSelfTest(pDrive, nSelfTestType, uiNamespaceID);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to run Self-test on drive %s\n", pDrive->strDriveId);
  }
  return static_cast<QPX_STATUS>(nStatus);
}

QPX_STATUS QPXPrepareToRemove(PDRIVE_INFO pDrive) {
  // The host removes its devices itself.
  if (IsVMware()) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Follows the host test, so on VMware even a null drive gets 18 instead of 6.
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eDriveType != NVME || pDrive->eModel == UNSUPPORTED_MODEL) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  eStatus = CheckPrepareToRemoveSupportNVME(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // Reads the drive again so that the mount check below walks the current namespaces and not those
  // of an older record.
  eStatus = GetDriveInfoNVME(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get updated drive info!\n");
    return eStatus;
  }
  // Must stay ahead of the removal step: one mounted namespace is enough to stop the call.
  eStatus = CheckNoNamespaceMounted(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  return PrepareToRemoveDriveNVME(pDrive);
}

QPX_STATUS QPXSendNVMEAdminCommand(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer,
                                   int* pnBufferSize, int nTimeOut) {
  if (!pDrive || !pCommand) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != NVME) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // A null size pointer means a length of 0. The size goes in by value, so the caller's
  // *pnBufferSize is left unchanged.
  return static_cast<QPX_STATUS>(
      SendNVMEAdminCommand(pDrive, pCommand, pBuffer, pnBufferSize ? *pnBufferSize : 0, nTimeOut));
}

QPX_STATUS QPXSendSCSICommand(PDRIVE_INFO pDrive, SCSI_DATA_TRANSFER eDataTransfer, unsigned char* pCdb,
                              unsigned int* pnCdbLength, unsigned char* pBuffer, unsigned int* pnBufferSize,
                              unsigned char* pBufferSense, unsigned int* pnSenseSize, int nTimeOut) {
  // Relies on the enum running from SCSI_NO_DATA to SCSI_DATA_OUT without a gap. The other
  // pointers are passed on as they are.
  if (!pDrive || eDataTransfer < SCSI_NO_DATA || eDataTransfer > SCSI_DATA_OUT) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SAS) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // The null second argument stands for the handle, which this entry does not take from its
  // caller.
  return static_cast<QPX_STATUS>(SendSCSICommand(pDrive, nullptr, eDataTransfer, pCdb, pnCdbLength, pBuffer,
                                                 pnBufferSize, pBufferSense, pnSenseSize, nTimeOut));
}

QPX_STATUS QPXNVMESetFeature(PDRIVE_INFO pDrive, unsigned int uiFeatureIdentifier, unsigned int uiAttributes,
                             bool bSave, unsigned char* pBuffer) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != NVME) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // Kept as an int for the comparison and the %d of the message, then cast on return; a failure is
  // logged and still returned unchanged.
  const int nStatus = NVMESetFeatures(pDrive, uiFeatureIdentifier, uiAttributes, bSave, pBuffer);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "NVME Set Features failed for drive %s with status %d. FeaturedID = 0x%02X CDW11 = 0x%08X",
               pDrive->strDriveId, nStatus, uiFeatureIdentifier, uiAttributes);
  }
  return static_cast<QPX_STATUS>(nStatus);
}

QPX_STATUS QPXGetSystemInfoJSON(char*, bool) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
QPX_STATUS QPXGetAllDriveInfoJSON(char*, PDRIVE_INFO) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
QPX_STATUS QPXGetVDBJSON(char*, char*, char*) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }

// Pairs with malloc and calloc, so memory from new must not be passed here.
void QPXFreeAllocatedMemory(void* pMemAddress) { free(pMemAddress); }

QPX_STATUS QPXGetFirmwareLog(PDRIVE_INFO pDrive, int* pnBufferSize, unsigned char* pBuffer) {
  // pBuffer is not tested, because the first of the two calls only asks for the size, which comes
  // back through pnBufferSize.
  if (!pDrive || !pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eValid = IsDriveValid(pDrive, true);
  if (eValid != QPX_STATUS_SUCCESS) return eValid;
  if (pDrive->eDriveType != SATA || IsFirmwareLogRefusedModel(pDrive->eModel)) {
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  return GetFirmwareLogClientDrive(pDrive, pnBufferSize, pBuffer, 1);
}

QPX_STATUS QPXGetFirmwareLogDescription(unsigned int usEntryID, DRIVE_TYPE eDriveType, char* strDescription,
                                        int nLength) {
  // A length below 1 leaves no room even for the terminating zero.
  if (!strDescription || nLength < 1) return QPX_STATUS_INVALID_PARAMETER;
  // The type comes as an argument, so an event id can be looked up without a drive at hand.
  if (eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  return GetFirmwareLogDescriptionClientDrive(usEntryID, strDescription, nLength);
}
