/*
 * Writes the NVMe part of a debug-data package. GetDebugDataNVME leads: it puts drive-info.txt
 * into the main folder, lets the drive's model choose the vendor log routines for the control
 * folder, and ends with the PCI device list in the OS folder. Failures of drive-info.txt and of
 * GetVendorSpecificLogs are logged and the collection goes on, so past the argument check its
 * status reflects the PCI list alone. GetGenericLogs is an entry of its own that GetDebugDataNVME
 * does not call.
 */
#include "debugdata/nvme_debug_data.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "cmdset/nvme_log_page.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/drive_status_texts.h"
#include "debugdata/nvme_partner_logs.h"
#include "debugdata/nvme_vendor_dumps.h"
#include "drive/capacity_part_number.h"
#include "vu/nvme_vs_operation.h"

namespace {

// ---- drive-info.txt ---------------------------------------------------------

// The NVMe rows of the status texts.
const DRIVE_STATUS_TEXT kNvmeStatusTexts[] = {
    {DRIVE_STATUS_READ_ONLY_LOW_CAPACITANCE,
     "Drive's on board capacitor has failed, drive is now in Write Protect(Read Only) Mode."},
    {DRIVE_STATUS_READ_ONLY_RELIABILITY_DEGRADED, "Drive in write protect mode due to degraded device reliability"},
    {DRIVE_STATUS_READ_ONLY_LOW_FREE_SPACE, "Drive in write protect mode due to low available space"},
    {DRIVE_STATUS_TEMPERATURE_TRIP, "Drive temperature is either above or below the temperature threshold."},
    {DRIVE_STATUS_BACKUPCAP_FAILED, "Drive volatile memory backup device has failed."},
    {DRIVE_STATUS_IN_GOOD_HEALTH, nullptr},
};

// Critical warning bits 0-4 of the SMART / health log, in bit order.
const char* const kCriticalWarningTexts[] = {
    "Drive is in Write Protect (Read Only) Mode due to low available free space!",
    "Drive temperature is either above or below the temperature threshold.",
    "Drive is in Write Protect (Read Only) Mode due to degraded device reliability!",
    "Drive is in read-only state",
    "Drive volatile memory backup device has failed.",
};

// A panic dump outranks whatever status the drive reports. The multiple-warning state is spelled
// out from the raw SMART byte; the other states go to DriveStatusText with the NVMe rows first.
std::string NvmeStatusText(const DRIVE_INFO* pDrive) {
  if (pDrive->bIsPanicDumpExists) return "Attention! Drive is in Panic State!";
  if (pDrive->eDriveStatus == DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE) {
    std::string text = "Drive has met multiple Critical Warnings!";
    const uint8_t ucWarnings = pDrive->NVMEDriveInfo.sSmart.ucCriticalWarningRaw;
    for (size_t bit = 0; bit < sizeof kCriticalWarningTexts / sizeof kCriticalWarningTexts[0]; ++bit) {
      // Each set bit adds a line: 05h has bits 0 and 2 set and so prints the low free space and
      // degraded reliability texts. Bits above 4 have no text and add nothing. The 23 blanks match
      // the width of "%-20s : " in drive-info.txt, which puts the lines under the first one.
      if (ucWarnings & (1u << bit)) text += std::string("\n") + std::string(23, ' ') + kCriticalWarningTexts[bit];
    }
    return text;
  }
  return DriveStatusText(pDrive->eDriveStatus, kNvmeStatusTexts);
}

const char* WriteCacheText(WRITE_CACHE_STATUS eStatus) {
  if (eStatus == WC_ENABLED) return "Enabled";
  if (eStatus == WC_DISABLED) return "Disabled";
  return "Not Supported";
}

// The drive's totals are printed as stored, while the sizes of a namespace are kept in blocks and
// turned into bytes here.
void PrintNamespaces(FILE* fp, const DRIVE_INFO* pDrive) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  fprintf(fp, "\n%-22s : %s\n%-22s : %d\n%-22s : %llu bytes\n%-22s : %llu bytes\n%-22s : %llu bytes\n",
          "Device Name", pDrive->strDriveId, "Namespace Count", static_cast<int>(nvme.ucNumNamespaces),
          "Total Space", static_cast<unsigned long long>(pDrive->ullTotalCapacity), "Available Space",
          static_cast<unsigned long long>(nvme.ullUnAllocatedSpace), "Largest Media Fragment",
          static_cast<unsigned long long>(nvme.ullLargestMediaFragment));
  // The count printed above is the drive's own; the loop is capped at MAX_NVME_NAMESPACES so that
  // a larger count cannot lead past the table.
  const int nCount = nvme.ucNumNamespaces < MAX_NVME_NAMESPACES ? nvme.ucNumNamespaces : MAX_NVME_NAMESPACES;
  for (int i = 0; i < nCount; ++i) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[i];
    // Slots not marked valid are passed over, so fewer blocks than the printed count may follow.
    if (!ns.bisValid) continue;
    // Held in 64 bits for the products below: 1000 blocks of 512 bytes print as 512000 bytes,
    // while "Total addressable LBAs" prints the plain 1000.
    const unsigned long long ullBlock = ns.usLBADataSize;
    fprintf(fp, "\n%-22s : %d\n%-22s : 0x%016llX\n%-22s : %s\n", "Namespace ID", static_cast<int>(ns.ucNamespaceID),
            "Namespace EUI", static_cast<unsigned long long>(ns.ullEUI), "OS Device", ns.strOSDevice);
    fprintf(fp, "%-22s : %llu bytes\n%-22s : %llu bytes\n%-22s : %llu bytes\n%-22s : %llu\n", "Total Size",
            ns.ullTotalSize * ullBlock, "Max Capacity", ns.ullMaxCapacity * ullBlock, "Total Allocated",
            ns.ullAllocatedSize * ullBlock, "Total addressable LBAs", static_cast<unsigned long long>(ns.ullTotalSize));
    fprintf(fp, "%-22s : %u bytes\n%-22s : %u bytes\n", "LBA Data Size", static_cast<unsigned>(ns.usLBADataSize),
            "Metadata Size", static_cast<unsigned>(ns.usMetaDataSize));
  }
}

// ---- Generic logs 04h-06h -----------------------------------------------------

struct GENERIC_LOG {
  uint8_t ucLogPage;
  const char* strFileName;
  const char* cmdInfo;  // key of the command status file
};

const GENERIC_LOG kGenericLogs[] = {
    {0x04, "changed_namespace_log.bin", "NVME_CHANGED_NAMESPACE_LIST"},
    {0x05, "command_effects_log.bin", "NVME_CMD_EFFECTS_LOG"},
    {0x06, "drive_self_test.bin", "NVME_DRIVE_SELF_TEST_LOG"},
};
// Serves as buffer size, request length and file length at once, so each generic log file is
// written at this size.
constexpr int kGenericLogBytes = 4096;

bool KeepsGenericLogs(const DRIVE_INFO* pDrive) {
  return IsNvmeModelIn(pDrive, {{P4J30ECO, P4J30PRO}, P1U70IT, {Y3W2, P1X90}, {P4L60PRO, Y2S}, P2Q60, Y9,
                                {P4L75PRO, P3H30}, P1W30});
}

}  // namespace

QPX_STATUS DumpDriveInfoNVME(const char* strDir, PDRIVE_INFO pDrive) {
  if (!strDir || !pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const std::string path = FileIn(strDir, "drive-info.txt");
  // The deleter closes the file on the error path below, where release() has not been reached.
  std::unique_ptr<FILE, int (*)(FILE*)> fp(OpenOutputFile(path.c_str(), false), fclose);
  if (!fp) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create file %s", path.c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  const std::string banner(20, '*');
  fprintf(fp.get(), "%s\nDrive Info\n%s\n", banner.c_str(), banner.c_str());
  fprintf(fp.get(), "%-20s : %s\n%-20s : %s\n%-20s : %-20s\n%-20s : %-20s\n", "Device Name", pDrive->strDriveId,
          "Model No", pDrive->strModelNumber, "Serial No", pDrive->strSerialNumber, "FW-Rev", pDrive->strFirmwareRev);
  fprintf(fp.get(), "%-20s : %.2lfGB\n%-20s : %s\n", "Total Size",
          GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive)), "Drive Status",
          NvmeStatusText(pDrive).c_str());
  fprintf(fp.get(), "%-20s : %s\n", "WriteCacheEnabled", WriteCacheText(pDrive->NVMEDriveInfo.eWriteCacheStatus));
  fprintf(fp.get(), "\n%s\nNamespace Info\n%s\n", banner.c_str(), banner.c_str());
  PrintNamespaces(fp.get(), pDrive);
  // ferror finds errors of the earlier prints, and fclose those of the final flush. release()
  // gives up ownership first, so the file is not closed a second time; if ferror already answers
  // true, fclose is skipped here and the deleter does the closing.
  if (ferror(fp.get()) || fclose(fp.release()) != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to write into file %s", path.c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetGenericLogs(PDRIVE_INFO pDrive, const char* strCtrlDirName) {
  if (!pDrive || !strCtrlDirName) return QPX_STATUS_INVALID_PARAMETER;
  // A model outside the list is no failure: success is returned with no request sent and no file
  // written.
  if (!KeepsGenericLogs(pDrive)) return QPX_STATUS_SUCCESS;
  // Selects which of the two log page calls is used; both get the same page, buffer and length.
  const bool bChunked = IsNvmeModelIn(pDrive, {{P4L60PRO, P4L60MAX}});
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  unsigned char buffer[kGenericLogBytes];
  for (const GENERIC_LOG& log : kGenericLogs) {
    // Cleared for every log, so bytes of the previous page cannot end up in the next file when a
    // request fills less than the buffer.
    memset(buffer, 0, sizeof buffer);
    status = static_cast<QPX_STATUS>(
        bChunked ? NVMEGetLogPage(pDrive, log.ucLogPage, buffer, kGenericLogBytes, 0, 0)
                 : BasicGetLogPageNVME(pDrive, log.ucLogPage, buffer, kGenericLogBytes, 0));
    if (status != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_WARNING, "Getting log %x failed for Drive : %s", log.ucLogPage,
                 pDrive->strDriveId);
      LogDbgDataCmdInfo(pDrive, strCtrlDirName, log.cmdInfo, "Failed", status);
      // One failed page does not stop the others. The failure leaves a row in the command status
      // file and no .bin file from this pass.
      continue;
    }
    const std::string path = FileIn(strCtrlDirName, log.strFileName);
    status = WriteBinaryFile(path.c_str(), buffer, kGenericLogBytes, true);
  }
  return status;
}

QPX_STATUS GetDebugDataNVME(PDRIVE_INFO pDrive, const char* strMainDirName, const char* strCtrlDirName,
                            const char* strOSDirName, int nDTS) {
  // strOSDirName is left out of this check because it is optional; see the end of the function.
  if (!pDrive || !strMainDirName || !strCtrlDirName) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid parameters %s", __func__);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (DumpDriveInfoNVME(strMainDirName, pDrive) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_WARNING, "Dump drive info failed for drive : %s", pDrive->strDriveId);
  // The Windows 8.1 inbox driver passes no vendor commands.
  if (pDrive->NVMEDriveInfo.eDriverType != WINDOWS81_INBOX_DRIVER) {
    const bool bPartner = IsNvmeModelIn(pDrive, {{P8S90PRO, P8S90MAX}, P8S90ECO});
    const bool bDrevik = IsNvmeModelIn(pDrive, {{P4J30ECO, P4J30PRO}});
    // The model tests come first in the && chain, so GetVendorSpecificLogs is not even called for
    // the excluded models. The models of bPartner and bDrevik get their own routines below
    // instead. P8P70PRO is named both here and in the next list, so it gets GetHolvenarkLogs
    // without the vendor specific logs.
    if (!bPartner && !bDrevik && !IsNvmeModelIn(pDrive, {{P8M60MAX, P8P70PRO}}) &&
        GetVendorSpecificLogs(pDrive, strCtrlDirName, nDTS) != QPX_STATUS_SUCCESS)
      LogMessage(__func__, LOGLEVEL_WARNING, "Dump vendor specific logs failed for drive : %s", pDrive->strDriveId);
    if (IsNvmeModelIn(pDrive, {{P8P70ECO, P8P70PRO}})) GetHolvenarkLogs(pDrive, strCtrlDirName);
    if (bPartner) GetSolvarinLogs(pDrive, strCtrlDirName);
    if (bDrevik) GetDrevikLogs(pDrive, strCtrlDirName);
  }
  // A null or empty OS folder means the PCI list is not wanted, and the call ends with success
  // whatever was logged above.
  if (!strOSDirName || !*strOSDirName) return QPX_STATUS_SUCCESS;
  const QPX_STATUS status = GetPCIDeviceList(strOSDirName);
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_WARNING, "GetPCIDeviceList failed");
    // The row goes to the control folder's status file, not to the OS folder, so the header must
    // have been written there beforehand.
    LogDbgDataCmdInfo(pDrive, strCtrlDirName, "PCI_DEVICE_LIST", "Failed", status);
  }
  return status;
}
