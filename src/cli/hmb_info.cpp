/*
 * Prints the host memory buffer data held in the drive record, in stages that each depend on the
 * one before. The support answer comes first, then the sizes and limits if it is yes, then the
 * current buffer if it is enabled. A drive without support therefore shows only its name and one
 * "No".
 */
#include "cli/hmb_info.h"

#include <cstring>

#include "cli/list_print.h"

namespace {

void PrintYesNo(const char* strLabel, bool bYes) { PrintListText("%-20s : %s\n", strLabel, bYes ? "Yes" : "No"); }

// The sizes and addresses are 32-bit unsigned values of the controller.
void PrintValue(const char* strLabel, uint32_t uiValue) { PrintListText("%-20s : %u\n", strLabel, uiValue); }

}  // namespace

void DisplayHMBInfo(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr || pDrive->eDriveType != NVME) return;
  const NVME_HMB_DATA& hmb = pDrive->NVMEDriveInfo.sHmbData;
  PrintListText("\n%-20s : %.*s \n", "Device Name",
                static_cast<int>(strnlen(pDrive->strDriveId, sizeof(pDrive->strDriveId))), pDrive->strDriveId);
  PrintYesNo("HMB Supported", hmb.bIsHMBSupported);
  if (!hmb.bIsHMBSupported) return;
  PrintValue("HMB Preferred Size", hmb.uiHmpre);
  PrintValue("HMB Min Size", hmb.uiHmmin);
  PrintValue("HMB Min Entry Size", hmb.uiHmminds);
  PrintValue("HMB Max Entries", hmb.uiHmmaxd);
  PrintYesNo("HMB Enabled", hmb.bIsHMBEnabled);
  if (!hmb.bIsHMBEnabled) return;
  PrintValue("HMB Size", hmb.uiHsize);
  // The address is printed as two separate 32-bit halves, not joined into one number.
  PrintValue("HMB Lower Address", hmb.uiHmdlla);
  PrintValue("HMB Upper Address", hmb.uiHmdlua);
  PrintValue("HMB List Entry Count", hmb.uiHmdlec);
}
