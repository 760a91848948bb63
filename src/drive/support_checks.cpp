/*
 * Decides from a drive's record, and in some checks from a live query, whether an operation can be
 * offered, and writes the verdict and its reason into the caller's FEATURE_SUPPORT. The checks
 * taking a record test their pointers, then facts such as drive type, model, driver or TCG state,
 * and run the mount or AHCI step where the operation needs it. Those two steps share one protocol:
 * the helper returns true once it has settled the answer, with record and status filled, and
 * otherwise leaves both untouched. Answer does the writing for all of them, so a later call
 * overwrites an earlier verdict.
 */
#include "drive/support_checks.h"

#include <cstring>
#include <initializer_list>

#include "base/log.h"
#include "cmdset/nvme_drive_checks.h"
#include "config/qpx_config.h"
#include "drive/mount_check.h"
#include "drive/self_test.h"
#include "transport/device_handle.h"

namespace {

// NVMe packs a version as major in the upper 16 bits, then minor, then tertiary, so 1.3.0 is
// 0x10300 and 1.2.1 is 0x10201.
constexpr uint32_t kNvmeVersion1_3 = 0x10300;

// Both ends belong to the range, so {3017, 3017} stands for a single model.
struct MODEL_RANGE {
  int nFirst;
  int nLast;
};

// A model in a gap is in no range: 3007 against {3000, 3006} and {3009, 3011} gives false, as does
// an empty list.
bool InRanges(int nModel, std::initializer_list<MODEL_RANGE> ranges) {
  for (const MODEL_RANGE& r : ranges) {
    if (nModel >= r.nFirst && nModel <= r.nLast) return true;
  }
  return false;
}

bool IsModelZeroOrOne(const DRIVE_INFO* pDrive) {
  return pDrive->eModel == UNSUPPORTED_MODEL || pDrive->eModel == UNKNOWN_QUVERA_MODEL;
}

bool IsNvme1_3(const DRIVE_INFO* pDrive) {
  return pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.uiVersion >= kNvmeVersion1_3;
}

// Fills the record; the status is passed through.
QPX_STATUS Answer(PFEATURE_SUPPORT p, bool bSupported, SUPPORT_REASON eReason, QPX_STATUS eStatus = QPX_STATUS_SUCCESS) {
  p->bIsSupported = bSupported;
  // A supported answer carries CMD_SUPPORTED whatever reason was passed, so flag and reason cannot
  // contradict each other.
  p->eReason = bSupported ? CMD_SUPPORTED : eReason;
  return eStatus;
}
QPX_STATUS Yes(PFEATURE_SUPPORT p) { return Answer(p, true, CMD_SUPPORTED); }
// A plain no is still a successful check: the status stays 0 and only the record tells.
QPX_STATUS No(PFEATURE_SUPPORT p, SUPPORT_REASON eReason) { return Answer(p, false, eReason); }

// The mount step: true when it decided (the drive is mounted or the check
// failed), with the record saying no.
bool MountedDecides(PDRIVE_INFO pDrive, int nNamespaceId, PFEATURE_SUPPORT p, QPX_STATUS* peStatus) {
  // Callers with no particular namespace to ask about pass -1. Success is the one status that
  // means "not mounted"; anything else goes back to the caller, and since the reason is
  // DRIVE_IS_MOUNTED either way, only the status separates a mounted drive from a failed check.
  const QPX_STATUS eStatus = CheckIsDriveMounted(pDrive, nNamespaceId);
  if (eStatus == QPX_STATUS_SUCCESS) return false;
  *peStatus = Answer(p, false, DRIVE_IS_MOUNTED, eStatus);
  return true;
}

// The AHCI step: true when it decided (the check failed or IDE mode).
bool AhciDecides(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p, QPX_STATUS* peStatus) {
  bool bAhci = false;
  const int nStatus = CheckForAhciMode(pDrive, bAhci);
  // A failed query hands on its own status, while IDE mode below is an ordinary no with status 0.
  // Callers must therefore go by the returned bool, not by *peStatus.
  if (nStatus != QPX_STATUS_SUCCESS) {
    *peStatus = Answer(p, false, AHCI_CHECK_FAILED, static_cast<QPX_STATUS>(nStatus));
    return true;
  }
  if (bAhci) return false;
  *peStatus = No(p, DRIVE_IS_IN_IDE_MODE);
  return true;
}

// Shared by create and delete. Delete passes the namespace it would remove, so that a mounted one
// is refused; create passes null, which skips the mount step. An NVMe drive behind the Windows 10
// inbox driver gets the same reason as a drive that is not NVMe.
QPX_STATUS NamespaceManagementSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p, const int* pnMountNamespace) {
  if (pDrive->eDriveType != NVME || pDrive->NVMEDriveInfo.eDriverType == WINDOWS10_INBOX_DRIVER) {
    return No(p, CMD_NOT_SUPPORTED_NON_NVME);
  }
  // OACS is the controller's own list of optional admin commands; without this bit it does not
  // implement namespace management.
  if (!(pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.usOACS & NVME_OACS_NS_MANAGEMENT)) {
    return No(p, CMD_NOT_SUPPORTED_NVME_MGMT);
  }
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (pnMountNamespace && MountedDecides(pDrive, *pnMountNamespace, p, &eStatus)) return eStatus;
  return Yes(p);
}

// The one rule behind both the read and the write check. The pointers are tested separately
// because a null drive still leaves a record in which to say no.
QPX_STATUS DriveAccessSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!p) return QPX_STATUS_INVALID_PARAMETER;
  if (!pDrive) return Answer(p, false, SUPPORT_CHECK_FAILED, QPX_STATUS_INVALID_PARAMETER);
  // Only a SATA drive is refused for its model; other drive types pass with UNSUPPORTED_MODEL too.
  if (pDrive->eDriveType == SATA && pDrive->eModel == UNSUPPORTED_MODEL) return No(p, CMD_NOT_SUPPORTED);
  return Yes(p);
}

// Position of the form-factor code after a part-number prefix.
constexpr size_t kFormFactorOffset = 5;
constexpr size_t kFormFactorLength = 2;

// Looks for QVFD first and for GUFD only when that is absent. The code is the sixth and seventh
// character counted from the prefix: in QVFDxAB it is AB.
bool IsQualifyingFormFactor(const char* strModelNumber) {
  const char* pFound = strstr(strModelNumber, "QVFD");
  if (!pFound) pFound = strstr(strModelNumber, "GUFD");
  // At least 7 characters (5 + 2) must remain from the prefix on, or the code would be read past
  // the end of the string.
  if (!pFound || strlen(pFound) < kFormFactorOffset + kFormFactorLength) return false;
  const char* pCode = pFound + kFormFactorOffset;
  for (const char* strCode : {qpxconfig::kFormFactorCode2_5Inch15mm, qpxconfig::kFormFactorCode2_5Inch7mm}) {
    // Only two characters are compared, so whatever follows the code in the model number has no
    // influence.
    if (strncmp(pCode, strCode, kFormFactorLength) == 0) return true;
  }
  return false;
}

}  // namespace

// Three gates in a row: drive type, model range, then form factor. CheckPrepareToRemoveSupport
// turns the resulting status into a record.
QPX_STATUS CheckPrepareToRemoveSupportNVME(PDRIVE_INFO pDrive) {
  if (pDrive->eDriveType != NVME) return QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED;
  const int nModel = pDrive->eModel;
  // The gaps count: 3007, 3008, 3012, 3013 and 3016 are refused here, before the form factor is
  // looked at.
  if (!InRanges(nModel, {{3000, 3006}, {3009, 3011}, {3014, 3015}, {3017, 3017}})) {
    return QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED;
  }
  // These two models qualify without a look at the form factor in the model number.
  if (nModel == P4G10ECO || nModel == P4G10MAX) return QPX_STATUS_SUCCESS;
  return IsQualifyingFormFactor(pDrive->strModelNumber) ? QPX_STATUS_SUCCESS
                                                        : QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED;
}

QPX_STATUS CheckIsSanitizeSupported(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  switch (pDrive->eDriveType) {
    case SAS:
      // The SAS verdict is built in steps: the mount step or Yes writes the record first, and the
      // TCG test may then overwrite it. The returned status remains that of the mount step,
      // because the result of the second Answer is not used.
      if (!MountedDecides(pDrive, -1, p, &eStatus)) Yes(p);
      if (pDrive->eTCGStatus != TCG_STATUS_NOT_SUPPORTED) Answer(p, false, TCG_IS_ENABLED);
      return eStatus;
    case NVME:
      // The Sanitize command came with NVMe 1.3. Which kinds of erase the controller offers is
      // judged separately, in CheckSanitizeNVMeSupport.
      return IsNvme1_3(pDrive) ? Yes(p) : No(p, CMD_NOT_SUPPORTED);
    case SATA:
      if (IsModelZeroOrOne(pDrive) || !pDrive->SataDriveInfo.bSanitizeSupport) return No(p, CMD_NOT_SUPPORTED);
      if (pDrive->SataDriveInfo.eRAIDController == ADAPTEC) return No(p, DRIVE_IS_IN_RAID);
      // The comparison relies on the order of the TCG status values: everything above disabled
      // refuses.
      if (pDrive->eTCGStatus > TCG_STATUS_DISABLED) return No(p, TCG_IS_ENABLED);
      // A drive attached over USB skips the AHCI step but still goes through the mount step.
      if (!pDrive->SataDriveInfo.bUSBSATADevice && AhciDecides(pDrive, p, &eStatus)) return eStatus;
      if (MountedDecides(pDrive, -1, p, &eStatus)) return eStatus;
      return Yes(p);
    default:
      return No(p, CMD_NOT_SUPPORTED);
  }
}

// Judges by drive type alone; the overload with a namespace id also refuses when that namespace is
// mounted.
QPX_STATUS CheckFormatNamespaceSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  return pDrive->eDriveType == NVME ? Yes(p) : No(p, CMD_NOT_SUPPORTED_NON_NVME);
}

QPX_STATUS CheckFormatNamespaceSupport(PDRIVE_INFO pDrive, int nNamespaceId, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != NVME) return No(p, CMD_NOT_SUPPORTED_NON_NVME);
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (MountedDecides(pDrive, nNamespaceId, p, &eStatus)) return eStatus;
  return Yes(p);
}

QPX_STATUS CheckFormatCryptographicEraseSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  // The type test comes first so that the identify data is read for NVMe drives only. An NVMe
  // drive without the FNA bit gets the same reason as one that is not NVMe.
  const bool bCryptoErase = pDrive->eDriveType == NVME &&
                            (pDrive->NVMEDriveInfo.sControllerIdentify.nvm_command_capabilties.ucFNA & NVME_FNA_CRYPTO_ERASE_SUPPORTED);
  return bCryptoErase ? Yes(p) : No(p, CMD_NOT_SUPPORTED_NON_NVME);
}

QPX_STATUS CheckSanitizeNVMeSupport(PDRIVE_INFO pDrive, NVME_SANITIZE_OPS eraseType, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  // The NVMe part of any other record holds nothing to judge by.
  if (pDrive->eDriveType != NVME) return No(p, CMD_NOT_SUPPORTED_NON_NVME);
  const uint32_t uiSanicap = pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.uiSANICAP;
  // Zero means that no capability bit is tied to the operation; such an operation skips the
  // capability test and is judged by the driver alone.
  uint32_t uiNeeded = 0;
  switch (eraseType) {
    case NVME_SANITIZE_BLOCKERASE: uiNeeded = NVME_SANICAP_BLOCK_ERASE; break;
    case NVME_CRYPTO_SCRAMBLE: uiNeeded = NVME_SANICAP_CRYPTO_ERASE; break;
    case NVME_OVERWRITE: uiNeeded = NVME_SANICAP_OVERWRITE; break;
    default: break;
  }
  // Block erase, for example, needs version 1.3 or later and its own bit in SANICAP; another erase
  // kind's bit does not help.
  if (uiNeeded && (!IsNvme1_3(pDrive) || !(uiSanicap & uiNeeded))) return No(p, CMD_NOT_SUPPORTED);
  return pDrive->NVMEDriveInfo.eDriverType == QUVERA_NVME_DRIVER ? Yes(p) : No(p, CMD_NOT_SUPPORTED);
}

QPX_STATUS CheckDeleteNamespaceSupport(PDRIVE_INFO pDrive, int nNamespaceId, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  return NamespaceManagementSupport(pDrive, p, &nNamespaceId);
}

QPX_STATUS CheckCreateNamespaceSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  return NamespaceManagementSupport(pDrive, p, nullptr);
}

// A fixed no with status 0, whatever the drive.
QPX_STATUS CheckSecureEraseSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  return No(p, CMD_NOT_SUPPORTED);
}

// Works in three stages: a TCG test that differs by drive type, a provisional yes, and the mount
// step, which may turn that yes into a no.
QPX_STATUS CheckPSIDRevertSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  const bool bNoSsc = pDrive->eTCGSSC == TCG_SSC_NONE;
  // Relies on the order of the TCG status values: those below TCG_STATUS_ACTIVATED count as not
  // active.
  const bool bNotActive = pDrive->eTCGStatus < TCG_STATUS_ACTIVATED;
  switch (pDrive->eDriveType) {
    case SATA:
      if (IsModelZeroOrOne(pDrive)) return No(p, CMD_NOT_SUPPORTED);
      if (bNoSsc || bNotActive) return No(p, TCG_NOT_SUPPORTED);
      break;
    case SAS:
      if (bNoSsc || bNotActive) return No(p, CMD_NOT_SUPPORTED);
      break;
    case NVME:
      // Unlike SATA and SAS, an NVMe drive need not have TCG activated; having a security
      // subsystem class is enough.
      if (bNoSsc) return No(p, CMD_NOT_SUPPORTED);
      break;
    default:
      return No(p, CMD_NOT_SUPPORTED);
  }
  // Written before the mount step because that step leaves the record alone when nothing is
  // mounted. It also gives the answer for an NVMe drive with no namespaces, where the loop below
  // never runs.
  Yes(p);
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (pDrive->eDriveType != NVME) {
    // The bool can be ignored: when the step decides, the record and eStatus already hold its
    // answer.
    MountedDecides(pDrive, -1, p, &eStatus);
    return eStatus;
  }
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // Bounded by the reported count and by the array size, so a count above MAX_NVME_NAMESPACES
  // cannot run off the array.
  for (int i = 0; i < nvme.ucNumNamespaces && i < MAX_NVME_NAMESPACES; ++i) {
    // Stops at the first namespace that is mounted or cannot be checked, and that namespace's
    // status is the one returned.
    if (MountedDecides(pDrive, static_cast<int>(nvme.aNamespaces[i].ucNamespaceID), p, &eStatus)) break;
  }
  return eStatus;
}

QPX_STATUS CheckPrepareToRemoveSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  // Answered here so that other drive types get a no with status 0; an NVMe drive that does not
  // qualify gets its no together with status 29.
  if (pDrive->eDriveType != NVME) return No(p, CMD_NOT_SUPPORTED);
  const QPX_STATUS eStatus = CheckPrepareToRemoveSupportNVME(pDrive);
  if (eStatus == QPX_STATUS_SUCCESS) return Yes(p);
  if (eStatus == QPX_STATUS_PREPARE_TO_REMOVE_NOT_SUPPORTED) return Answer(p, false, CMD_NOT_SUPPORTED, eStatus);
  return Answer(p, false, SUPPORT_CHECK_FAILED, eStatus);
}

QPX_STATUS CheckGetDebugDataSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  return IsModelZeroOrOne(pDrive) ? No(p, CMD_NOT_SUPPORTED) : Yes(p);
}

QPX_STATUS CheckReadDriveSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) { return DriveAccessSupport(pDrive, p); }

QPX_STATUS CheckWriteDriveSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) { return DriveAccessSupport(pDrive, p); }

QPX_STATUS CheckOverProvisioningSupport(PDRIVE_INFO pDrive, int, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  // Runs before the drive type is looked at, so for NVMe drives too, and its answer hides the
  // reasons below.
  if (AhciDecides(pDrive, p, &eStatus)) return eStatus;
  const int nModel = pDrive->eModel;
  switch (pDrive->eDriveType) {
    case NVME: {
      const NVME_DRIVER_TYPE eDriver = pDrive->NVMEDriveInfo.eDriverType;
      if (eDriver == INTEL_RST_DRIVER || eDriver == INTEL_RSTE_DRIVER) return No(p, CMD_NOT_SUPPORTED_INTEL_RST_DRIVER);
      if (InRanges(nModel, {{3002, 3006}, {3027, 3027}})) return No(p, CMD_NOT_SUPPORTED);
      return Yes(p);
    }
    case SATA:
      if (pDrive->SataDriveInfo.bUSBSATADevice) return No(p, DRIVE_IS_USB_CONNECTED);
      // Several different obstacles share one reason, so the record does not tell which applied.
      // Models 1023 and 1027 lie in the gaps and are not refused by the ranges.
      if (nModel == UNSUPPORTED_MODEL || pDrive->eTCGStatus == TCG_STATUS_LOCKED ||
          pDrive->eDriveStatus == DRIVE_STATUS_IN_SECURITY_LOCK || pDrive->sAvagoRaidInfo.bIsMegaRAID ||
          InRanges(nModel, {{1020, 1022}, {1024, 1026}, {1028, 1029}})) {
        return No(p, CMD_NOT_SUPPORTED);
      }
      return Yes(p);
    default:
      return No(p, CMD_NOT_SUPPORTED);
  }
}

QPX_STATUS CheckFormatUnitSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SAS) return No(p, CMD_NOT_SUPPORTED);
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  // The mount step precedes the TCG test, so a mounted drive with TCG active reports the mount.
  if (MountedDecides(pDrive, -1, p, &eStatus)) return eStatus;
  if (pDrive->eTCGStatus >= TCG_STATUS_ACTIVATED) return No(p, TCG_IS_ENABLED);
  return Yes(p);
}

// The namespace id matters only for NVMe drives; the SATA branch has no mount step.
QPX_STATUS CheckFlexcapSupport(PDRIVE_INFO pDrive, int namespaceId, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  switch (pDrive->eDriveType) {
    case SATA:
      if (pDrive->SataDriveInfo.bUSBSATADevice) return No(p, DRIVE_IS_USB_CONNECTED);
      if (pDrive->eTCGStatus > TCG_STATUS_DISABLED) return No(p, TCG_IS_ENABLED);
      if (pDrive->sAvagoRaidInfo.bIsMegaRAID) return No(p, DRIVE_IS_IN_RAID);
      if (AhciDecides(pDrive, p, &eStatus)) return eStatus;
      return Yes(p);
    case NVME:
      if (!InRanges(pDrive->eModel, {{3004, 3006}, {3009, 3011}, {3014, 3017}, {3024, 3025}, {3034, 3038}})) {
        return No(p, CMD_NOT_SUPPORTED);
      }
      // The answer concerns a single namespace layout: two or more are refused before any live
      // check is made.
      if (pDrive->NVMEDriveInfo.ucNumNamespaces > 1) return No(p, CMD_NOT_SUPPORTED_MULTIPLE_NAMESPACE);
      if (AhciDecides(pDrive, p, &eStatus)) return eStatus;
      if (MountedDecides(pDrive, namespaceId, p, &eStatus)) return eStatus;
      return Yes(p);
    default:
      return No(p, CMD_NOT_SUPPORTED);
  }
}

QPX_STATUS CheckDriveSelfTestSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT p) {
  if (!pDrive || !p) return QPX_STATUS_INVALID_PARAMETER;
  // Starts from a no, so the paths below that return only a status leave a complete record behind.
  No(p, CMD_NOT_SUPPORTED);
  if (pDrive->eModel == UNSUPPORTED_MODEL) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  switch (pDrive->eDriveType) {
    case SAS:
      return Yes(p);
    case NVME:
      // Either test is enough, and the extended one is asked about only when the short one is not
      // supported.
      if (ISCommandSupported(pDrive, NVME_SHORT_SELF_TEST) == QPX_STATUS_SUCCESS ||
          ISCommandSupported(pDrive, NVME_EXTENDED_SELF_TEST) == QPX_STATUS_SUCCESS) {
        return Yes(p);
      }
      return QPX_STATUS_SUCCESS;
    case SATA: {
      SMARTDATA data = {};
      const QPX_STATUS eStatus = GetSMARTReadDataStructure(pDrive, &data);
      if (eStatus != QPX_STATUS_SUCCESS) {
        LogMessage(__func__, LOGLEVEL_ERROR, "GetSMARTReadDataStructure failed, drive %s, Error - %d",
                   pDrive->strDriveId, eStatus);
        return eStatus;
      }
      const uint8_t ucMask = ATA_SMART_SELF_TEST_SUPPORTED | ATA_SMART_CONVEYANCE_SUPPORTED;
      // One of the two capability bits suffices. With neither, the no written at the start stands
      // and the status is 0.
      return (data.ucOfflineCapability & ucMask) ? Yes(p) : QPX_STATUS_SUCCESS;
    }
    default:
      return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
}
