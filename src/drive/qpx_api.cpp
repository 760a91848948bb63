#include "drive/qpx_api.h"

#include <cstdint>

#include "base/log.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_logs.h"
#include "cmdset/nvme_format_sanitize.h"
#include "drive/drive_enumeration.h"
#include "drive/smart_for_call.h"
#include "drive/smart_log_page_count.h"
#include "transport/nvme_operation_lock.h"

namespace {

// ---- SATA SMART and general-purpose logs -----------------------------------

constexpr int kLastLogAddress = 0xFF;
constexpr unsigned int kAllNamespaces = 0xFFFFFFFFu;

// The logs a caller may read, whether each is read through the
// general-purpose log interface (READ LOG EXT) or through SMART READ LOG,
// and the most pages the log can have: its size in ACS, else what one read
// can carry (255 pages through SMART READ LOG, 65,535 through READ LOG EXT).
// A directory listing more is read only that far.
struct SATA_LOG_PAGE {
  int nLogPageNo;
  bool bGeneralPurpose;
  uint16_t usMaxPages;
};

const SATA_LOG_PAGE kSataLogPages[] = {
    {0x00, false, 1},       // log directory
    {0x01, false, 1},       // summary SMART error log
    {0x02, false, 51},      // comprehensive SMART error log
    {0x03, true, 16383},    // extended comprehensive SMART error log
    {0x06, false, 1},       // SMART self-test log
    {0x07, true, 3449},     // extended SMART self-test log
    {0x24, true, 65535},    // current device internal status data
    {0x25, true, 65535},    // saved device internal status data
    {0x30, false, 255},     // identify device data log
    {0xB0, false, 255},     // vendor log holding the part number
    {0xDF, false, 255},     // vendor log holding the label
};

const SATA_LOG_PAGE* FindSataLogPage(int nLogPageNo) {
  for (const SATA_LOG_PAGE& page : kSataLogPages) {
    if (page.nLogPageNo == nLogPageNo) return &page;
  }
  return nullptr;
}

// The RK130 does not keep the SMART error logs.
bool IsLogRefusedByModel(const DRIVE_INFO* pDrive, int nLogPageNo) {
  return pDrive->eModel == RK130 && nLogPageNo >= 0x01 && nLogPageNo <= 0x03;
}

QPX_STATUS ReadDirectoryPageCount(PDRIVE_INFO pDrive, const SATA_LOG_PAGE& page, uint16_t* pusPageCount) {
  if (page.bGeneralPurpose) {
    return static_cast<QPX_STATUS>(GetGPLLogPageCount(pDrive, page.nLogPageNo, pusPageCount));
  }
  return GetSMARTLogPageCount(pDrive, page.nLogPageNo, pusPageCount);
}

// The page count of the log, asked for a second time when the directory
// first lists none; 20 when it lists none again.
QPX_STATUS GetLogPageCount(PDRIVE_INFO pDrive, const SATA_LOG_PAGE& page, uint16_t* pusPageCount) {
  for (int nTry = 0; nTry < 2; nTry++) {
    *pusPageCount = 0;
    const QPX_STATUS eStatus = ReadDirectoryPageCount(pDrive, page, pusPageCount);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
    if (*pusPageCount != 0) return QPX_STATUS_SUCCESS;
  }
  return QPX_STATUS_PAGE_NOT_FOUND;
}

QPX_STATUS ReadSataLog(PDRIVE_INFO pDrive, const SATA_LOG_PAGE& page, int* pnBufferSize, unsigned char* pBuffer) {
  uint16_t usPageCount = 0;
  const QPX_STATUS eCountStatus = GetLogPageCount(pDrive, page, &usPageCount);
  if (eCountStatus != QPX_STATUS_SUCCESS) return eCountStatus;
  if (usPageCount > page.usMaxPages) {
    LogMessage("QPXGetSATASMARTLog", LOGLEVEL_WARNING, "Log page %d lists %u pages, more than its %u: %u read\n",
               page.nLogPageNo, static_cast<unsigned>(usPageCount), static_cast<unsigned>(page.usMaxPages),
               static_cast<unsigned>(page.usMaxPages));
    usPageCount = page.usMaxPages;
  }
  // The size answer, also for a buffer too small for the whole log.
  const int nLogSize = usPageCount * ATA_SECTOR_SIZE;
  if (*pnBufferSize < nLogSize) {
    *pnBufferSize = nLogSize;
    return QPX_STATUS_INSUFFICIENT_MEMORY;
  }
  if (!pBuffer) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  const unsigned char ucLogPageNo = static_cast<unsigned char>(page.nLogPageNo);
  const int nStatus =
      page.bGeneralPurpose
          ? ReadLogPageEx(pDrive, ucLogPageNo, usPageCount, reinterpret_cast<unsigned short*>(pBuffer), 0)
          : GetSMARTLogPage(pDrive, ucLogPageNo, static_cast<unsigned char>(usPageCount), pBuffer);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage("QPXGetSATASMARTLog", LOGLEVEL_ERROR, "Failed to read %d bytes of log page %d from drive %s\n",
               *pnBufferSize, page.nLogPageNo, pDrive->strDriveId);
  }
  return static_cast<QPX_STATUS>(nStatus);
}

}  // namespace

QPX_STATUS QPXGetSATASMARTLog(PDRIVE_INFO pDrive, int nLogPageNo, int* pnBufferSize, unsigned char* pBuffer) {
  if (!pDrive || !pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  if (nLogPageNo < 0 || nLogPageNo > kLastLogAddress) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const QPX_STATUS eValid = IsDriveValid(pDrive, true);
  if (eValid != QPX_STATUS_SUCCESS) return eValid;
  if (IsLogRefusedByModel(pDrive, nLogPageNo)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const SATA_LOG_PAGE* pPage = FindSataLogPage(nLogPageNo);
  if (!pPage) return QPX_STATUS_INVALID_PARAMETER;
  return RunWithSmartEnabled(pDrive, [&]() { return ReadSataLog(pDrive, *pPage, pnBufferSize, pBuffer); });
}

QPX_STATUS QPXSendATACommand(PDRIVE_INFO pDrive, ATA_DATA_TRANSFER eDataTransfer, PATA_TASKFILE pCurrentTaskFile,
                             PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer, int* pnBufferSize,
                             int nTimeOut) {
  if (!pDrive || !pCurrentTaskFile) return QPX_STATUS_INVALID_PARAMETER;
  if (eDataTransfer < ATA_NO_DATA || eDataTransfer > ATA_DATA_OUT) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != SATA) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if (eDataTransfer == ATA_NO_DATA) {
    if (pBuffer || pnBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  } else if (!pBuffer || !pnBufferSize || *pnBufferSize < 1) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return static_cast<QPX_STATUS>(SendATACommand(pDrive, nullptr, eDataTransfer, pCurrentTaskFile, pPreviousTaskFile,
                                                pBuffer, pnBufferSize, nTimeOut));
}

QPX_STATUS QPXFormatNVM(PDRIVE_INFO pDrive, unsigned int uiNamespaceID, unsigned int uiSecEraseSetting,
                        unsigned int uiProtectionInfoLoc, unsigned int uiProtectionInfo,
                        unsigned int uiMetaDataSettings, unsigned int uiLBAIndex) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != NVME || pDrive->eModel == UNSUPPORTED_MODEL) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  if (nvme.ucNumNamespaces == 0) return QPX_STATUS_INVALID_PARAMETER;
  const uint32_t uiCDW10 = uiLBAIndex | uiMetaDataSettings << 4 | uiProtectionInfo << 5 | uiProtectionInfoLoc << 8 |
                           uiSecEraseSetting << 9;
  const bool bAll = uiNamespaceID == kAllNamespaces;
  NVME_OPERATION_LOCK lock(pDrive);
  if (lock.Status() != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(lock.Status());
  // Formatting every namespace goes on past a failure, so that one bad
  // namespace does not leave the others unformatted; the first failure is
  // the result.
  const bool bGoOn = bAll && nvme.ucNumNamespaces > 1;
  QPX_STATUS eResult = QPX_STATUS_INVALID_PARAMETER;
  bool bFailed = false;
  for (int i = 0; i < nvme.ucNumNamespaces && i < MAX_NVME_NAMESPACES; ++i) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[i];
    if (!bAll && ns.ucNamespaceID != uiNamespaceID) continue;
    if (uiSecEraseSetting > 2 || uiProtectionInfoLoc > 1 || uiProtectionInfo > 3 || uiMetaDataSettings > 1 ||
        uiLBAIndex >= ns.ucNumLBAFormats) {
      continue;
    }
    const QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMEFormatNVM(pDrive, uiNamespaceID, uiCDW10));
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage("QPXFormatNVM", LOGLEVEL_ERROR, "Format NVM of namespace %u (record %d) on %s failed with status %d",
                 uiNamespaceID, ns.ucNamespaceID, pDrive->strDriveId, eStatus);
    }
    if (!bFailed) eResult = eStatus;
    bFailed = bFailed || eStatus != QPX_STATUS_SUCCESS;
    if (eStatus != QPX_STATUS_SUCCESS && !bGoOn) break;
  }
  return eResult;
}
