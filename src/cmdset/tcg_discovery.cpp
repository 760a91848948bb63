/*
 * Finds out whether a drive supports TCG and records its SSC and locking state in the drive
 * record. CheckTCGSupport answers from identify or inquiry data without a discovery. GetTCGDetails
 * issues Level 0 Discovery and passes the answer to ApplyDiscovery0, which walks the descriptors
 * with NoteFeature and then applies corrections that depend on the combined result.
 */
#include "cmdset/tcg_discovery.h"

#include "base/log.h"
#include "cmdset/scsi_commands.h"
#include "cmdset/tcg_command.h"
#include "record/scsi_layouts.h"
#include "record/tcg_layouts.h"

namespace {

// IDENTIFY DEVICE words read here.
constexpr int kWordTrustedComputing = 48;  // bit 0: trusted computing feature set
constexpr int kWordCommandSets = 82;       // bit 1: security feature set
constexpr int kWordSecurityStatus = 128;   // bit 2: security locked
constexpr int kInquiryLength = sizeof(INQUIRY_STD_DATA);
constexpr int kInquiryTcgByte = 114;       // '6': TCG Enterprise
// Also the size of the buffer in GetTCGDetails, so DiscoveryLength must not return more than this.
constexpr int kLargeDiscoveryLength = 1024;

// Assembles the word from its bytes, low byte first. Word 82 bit 1 is read from bytes 164 and 165
// and tested with mask 0x0002.
bool IdentifyBit(const DRIVE_INFO* pDrive, int nWord, int nBit) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pDrive->SataDriveInfo.usIdentifyData) + 2 * nWord;
  return ((p[0] | (p[1] << 8)) >> nBit) & 1;
}

// Three SATA models are asked for 1024 bytes; other drives get the usual TCG_BUFFER_SIZE.
int DiscoveryLength(const DRIVE_INFO* pDrive) {
  const bool bLarge = pDrive->eDriveType == SATA &&
                      (pDrive->eModel == JV620 || pDrive->eModel == JV621 || pDrive->eModel == JV624);
  return bLarge ? kLargeDiscoveryLength : TCG_BUFFER_SIZE;
}

// Visitor that writes straight into the drive record. If several SSC descriptors are listed, the
// last one decides eTCGSSC.
void NoteFeature(uint16_t usCode, const unsigned char* pFeature, int nFeatureLength, void* pContext) {
  PDRIVE_INFO pDrive = static_cast<PDRIVE_INFO>(pContext);
  switch (usCode) {
    case TCG_FEATURE_LOCKING:
      // The flags byte must lie within the descriptor before it is read.
      if (nFeatureLength <= static_cast<int>(offsetof(LOCKINGFEATURE, ucFlags))) return;
      if (pFeature[offsetof(LOCKINGFEATURE, ucFlags)] & TCG_LOCKING_ENABLED) pDrive->eTCGStatus = TCG_STATUS_ACTIVATED;
      // Tested after the enabled bit so that locked wins when both are set. With neither set, the
      // earlier status stays.
      if (pFeature[offsetof(LOCKINGFEATURE, ucFlags)] & TCG_LOCKING_LOCKED) pDrive->eTCGStatus = TCG_STATUS_LOCKED;
      return;
    case TCG_FEATURE_OPAL_V2: pDrive->eTCGSSC = TCG_SSC_OPAL; return;
    case TCG_FEATURE_ENTERPRISE: pDrive->eTCGSSC = TCG_SSC_ENTERPRISE; return;
    case TCG_FEATURE_PYRITE_V2: pDrive->eTCGSSC = TCG_SSC_PYRITE; return;
    case TCG_FEATURE_PYRITE_V1: pDrive->eTCGSSC = TCG_SSC_PYRITE_1_0; return;
    default: return;
  }
}

}  // namespace

// The result is set to 0 before the drive is examined, so it reads as unsupported on each later
// error return. Only the SAS branch sends a command; SATA and NVMe use identify data already in
// the record.
QPX_STATUS CheckTCGSupport(PDRIVE_INFO pDrive, int* pnSupport) {
  if (pDrive == nullptr || pnSupport == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  *pnSupport = 0;
  switch (pDrive->eDriveType) {
    case SATA:
      // A drive locked by ATA security returns an error rather than a plain 0, so the caller can
      // tell "can't determine" from "not supported".
      if (IdentifyBit(pDrive, kWordSecurityStatus, 2)) {
        LogMessage(__func__, LOGLEVEL_WARNING, "Unable to get TCG status.Attention! Drive in security lock state.\n");
        return QPX_STATUS_COMMAND_NOT_SUPPORTED;
      }
      *pnSupport = IdentifyBit(pDrive, kWordTrustedComputing, 0) ? 1 : 0;
      return QPX_STATUS_SUCCESS;
    case SAS: {
      unsigned char aucInquiry[kInquiryLength] = {};
      const QPX_STATUS eStatus = static_cast<QPX_STATUS>(GetInquiryData(pDrive, 0, aucInquiry, kInquiryLength));
      if (eStatus != QPX_STATUS_SUCCESS) {
        LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to get Inquiry data for drive %s. Status = %d",
                   pDrive->strDriveId, eStatus);
        return eStatus;
      }
      *pnSupport = aucInquiry[kInquiryTcgByte] == '6' ? 1 : 0;
      return QPX_STATUS_SUCCESS;
    }
    case NVME:
      *pnSupport = (pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.usOACS & NVME_OACS_SECURITY)
                       ? 1
                       : 0;
      return QPX_STATUS_SUCCESS;
    // Other drive types count as a successful check with support 0.
    default:
      return QPX_STATUS_SUCCESS;
  }
}

// Updates the record in place. If the walk fails on a malformed descriptor, the changes from the
// descriptors before it remain.
QPX_STATUS ApplyDiscovery0(PDRIVE_INFO pDrive, const unsigned char* pData, int nLength) {
  if (pDrive == nullptr || pData == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eStatus = WalkDiscovery0Features(pData, nLength, NoteFeature, pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // Has to wait for the end of the walk, since the locking and SSC descriptors may come in either
  // order. An Enterprise drive that NoteFeature marked activated ends as disabled; a locked one
  // stays locked.
  if (pDrive->eTCGSSC == TCG_SSC_ENTERPRISE && pDrive->eTCGStatus != TCG_STATUS_LOCKED) {
    pDrive->eTCGStatus = TCG_STATUS_DISABLED;
  }
  // Runs last and so overrides the results above: behind MegaRAID, a SATA drive that reports
  // trusted computing (word 48 bit 0) but not the security feature set (word 82 bit 1) is recorded
  // as locked.
  if (pDrive->eDriveType == SATA && pDrive->sAvagoRaidInfo.bIsMegaRAID && IdentifyBit(pDrive, kWordTrustedComputing, 0) &&
      !IdentifyBit(pDrive, kWordCommandSets, 1)) {
    pDrive->eTCGStatus = TCG_STATUS_LOCKED;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetTCGDetails(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char aucData[kLargeDiscoveryLength] = {};
  const int nLength = DiscoveryLength(pDrive);
  const QPX_STATUS eStatus = TcgSecurityReceive(pDrive, nullptr, TCG_SECURITY_PROTOCOL, TCG_DISCOVERY0_COMID, aucData,
                                                static_cast<uint32_t>(nLength));
  // An unsupported command is a valid finding, not a failure: both TCG fields are reset and
  // success is returned. Other errors leave the record as it was.
  if (eStatus == QPX_STATUS_COMMAND_NOT_SUPPORTED) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Issuing Discovery0 command return status of NOT_SUPPORTED for %s. Marking drive as not supporting "
               "TCG.\n",
               pDrive->strDriveId);
    pDrive->eTCGStatus = TCG_STATUS_NOT_SUPPORTED;
    pDrive->eTCGSSC = TCG_SSC_NONE;
    return QPX_STATUS_SUCCESS;
  }
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Discovery0 data from %s\n", pDrive->strDriveId);
    return eStatus;
  }
  // The requested length, not the buffer size, bounds the walk.
  return ApplyDiscovery0(pDrive, aucData, nLength);
}
