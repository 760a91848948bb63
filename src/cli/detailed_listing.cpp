/*
 * Prints one drive as a block of lines, each label padded to 20 columns before its value.
 * DisplayListDriveInfo writes the name, size and status for every drive type and calls the helpers
 * for the lines that depend on the type, so the order of its calls is the order of the output. The
 * values come from the filled drive record and from helpers that work on it; the power value is
 * handed in by the caller and used for NVMe drives alone.
 */
#include "cli/detailed_listing.h"

#include <string>

#include "base/printer.h"
#include "cli/drive_status_text.h"
#include "cli/life_remaining.h"
#include "cli/list_print.h"
#include "cli/nvme_drive_values.h"
#include "drive/capacity_part_number.h"

namespace {

// The codes follow the PCIe link speed encoding, where 1 is the first generation; codes outside 1
// to 4 take the default text.
const char* LinkSpeedText(const DRIVE_INFO* pDrive) {
  switch (pDrive->NVMEDriveInfo.sPCIInfo.nCurrentLinkSpeed) {
    case 1: return "2.5 GT/s";
    case 2: return "5.0 GT/s";
    case 3: return "8.0 GT/s";
    case 4: return "16.0 GT/s";
    default: return pDrive->eModel == R7 ? "N/A" : "Unknown";  // R7 sits behind a USB bridge
  }
}

const char* TCGTypeText(TCG_SSC_TYPE eSSC) {
  switch (eSSC) {
    case TCG_SSC_OPAL: return "OPAL(0x0203)";
    case TCG_SSC_PYRITE: return "PYRITE-2.0(0x0303)";
    case TCG_SSC_PYRITE_1_0: return "PYRITE-1.0(0x0302)";
    default: return "Unknown";
  }
}

void PrintNamespacesAndLink(const DRIVE_INFO* pDrive) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The loop stops at the smaller of the drive's namespace count and the array size, so a larger
  // count cannot lead past the array.
  for (int n = 0; n < nvme.ucNumNamespaces && n < MAX_NVME_NAMESPACES; ++n) {
    if (nvme.aNamespaces[n].bisValid) {
      // The precision ends the output after 256 characters, even if no terminator comes before
      // that.
      PrintListText("%-20s : %.256s\n", "OS Device", nvme.aNamespaces[n].strOSDevice);
    }
  }
  PrintListText("%-20s : %s\n", "PCIe Link Speed", LinkSpeedText(pDrive));
}

// The model decides how uiPowerLimit is read: as one whole number for the power limit models,
// otherwise as packed bits. For example 0x45 then shows hint 2 and state 5.
void PrintNVMEPowerAndLife(const DRIVE_INFO* pDrive, uint32_t uiPowerLimit) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  const char* strWriteBuffer = GetWriteBufferText(nvme.eWriteCacheStatus);
  // Has to come before the next test, which also matches these models and would print a number
  // instead of "N/A".
  if (IsP8M60Model(pDrive->eModel) && nvme.eDriverType == WINDOWS10_INBOX_DRIVER) {
    PrintListText("%-20s : %s\n%-20s : %s\n", "WriteBufferEnabled", strWriteBuffer,
                  "Power Limit Value", "N/A");
  } else if (IsP8M60Model(pDrive->eModel) || IsPowerLimitModel(pDrive->eModel)) {
    PrintListText("%-20s : %s\n%-20s : %d\n", "WriteBufferEnabled", strWriteBuffer,
                  "Power Limit Value", static_cast<int>(uiPowerLimit));
  } else {
    // Power management feature: workload hint in bits 7:5, power state in bits 4:0.
    PrintListText("%-20s : %s\n%-20s : %d\n%-20s : %d\n", "WriteBufferEnabled", strWriteBuffer,
                  "Work Load Hint", static_cast<int>((uiPowerLimit >> 5) & 0x7), "Power State Value",
                  static_cast<int>(uiPowerLimit & 0x1F));
  }
  PrintListText("%-20s : %d%%\n", "Est. Life Remaining", GetNVMELifeRemaining(pDrive));
}

void PrintSataSasLifeAndTCG(PDRIVE_INFO pDrive) {
  int nLifeRemaining = LIFE_REMAINING_UNKNOWN;
  // Two cases end in "N/A": the lookup fails, or it succeeds but leaves the value unknown.
  if (GetSATAPrecentageLifeTime(pDrive, &nLifeRemaining) && nLifeRemaining != LIFE_REMAINING_UNKNOWN) {
    PrintListText("%-20s : %d%%\n", "Est. Life Remaining", nLifeRemaining);
  } else {
    PrintListText("%-20s : N/A\n", "Est. Life Remaining");
  }
  PrintListText("%-20s : %s\n", "TCG Status", GetTCGStatusText(pDrive->eTCGStatus));
  // Anything but SATA is read through the SAS part of the record, so the caller must pass only
  // SATA or SAS drives.
  const unsigned long long ullNativeMax = pDrive->eDriveType == SATA
                                              ? pDrive->SataDriveInfo.ullNativeMaxAddress
                                              : pDrive->SASDriveInfo.ullNativeMaxAddress;
  if (ullNativeMax == 0) {
    PrintListText("%-20s : %s\n", "Native Max LBA", "Not Supported");
  } else {
    PrintListText("%-20s : %llu\n", "Native Max LBA", ullNativeMax);
  }
}

void PrintNVMETCG(const DRIVE_INFO* pDrive) {
  // A drive without TCG support gets no type line.
  if (pDrive->eTCGStatus != TCG_STATUS_NOT_SUPPORTED) {
    PrintListText("%-20s : %s\n", "TCG Type", TCGTypeText(pDrive->eTCGSSC));
  }
  PrintListText("%-20s : %s\n", "TCG Status", GetTCGStatusText(pDrive->eTCGStatus));
}

}  // namespace

void DisplayListDriveInfo(PDRIVE_INFO pDrive, uint32_t uiPowerLimit) {
  if (pDrive == nullptr) return;
  const std::string strStatus = GetDriveStatusText(pDrive, DRIVE_STATUS_FORM_DETAILED_TEXT);
  const bool bIsNvme = pDrive->eDriveType == NVME;
  const bool bIsSataOrSas = pDrive->eDriveType == SATA || pDrive->eDriveType == SAS;

  // Starts with a line break to set the block off from the text before it, but does not end its
  // own line; the next format does that.
  PrintListText("\n%-20s : %s", "Device Name", pDrive->strDriveId);
  PrintListText("\n%-20s : %.2lfGB\n", "Total Size",
                GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive)));
  if (bIsNvme) PrintNamespacesAndLink(pDrive);
  // The status text may list many findings: it is printed whole, not through the line buffer.
  PrintListText("%-20s : ", "Drive Status");
  DisplayResultCommon(strStatus.c_str(), gbIsSuppressSet, gfp);
  PrintListText("\n");
  if (pDrive->eDriveType == SATA) {
    PrintListText("%-20s : %s\n", "SMARTEnabled", pDrive->SataDriveInfo.bSMARTEnabled ? "Yes" : "No");
  }
  if (bIsNvme) PrintNVMEPowerAndLife(pDrive, uiPowerLimit);
  // Drive types other than NVMe, SATA and SAS end after the status line.
  if (bIsSataOrSas) PrintSataSasLifeAndTCG(pDrive);
  if (bIsNvme) PrintNVMETCG(pDrive);
}
