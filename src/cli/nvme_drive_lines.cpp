/*
 * Prints label and value pairs for one drive, either as aligned text through DisplayResultCommon
 * or as JSON members to a file, the console or both. The NVMe printer settles the form first, and
 * its emit lambda then sends each pair that way. Character arrays from the drive record pass
 * through FieldText to become strings.
 */
#include "cli/nvme_drive_lines.h"

#include <cstring>
#include <string>

#include "base/printer.h"
#include "cli/drive_detail_printer.h"
#include "cli/json_text.h"

namespace {

template <size_t N>
std::string FieldText(const char (&strField)[N]) {
  // strnlen stops at N, so a field filled to its last byte without a terminator is still read
  // within its bounds.
  return std::string(strField, strnlen(strField, N));
}

const char* LinkSpeedText(const DRIVE_INFO* pDrive) {
  if (pDrive->eModel == R7) return "N/A";
  switch (pDrive->NVMEDriveInfo.sPCIInfo.nCurrentLinkSpeed) {
    case 1: return "2.5 GT/s";
    case 2: return "5.0 GT/s";
    case 3: return "8.0 GT/s";
    case 4: return "16.0 GT/s";
    default: return "Unknown";
  }
}

}  // namespace

void DisplayNVMeDriveInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp) {
  if (pDrive == nullptr || pDrive->eDriveType != NVME) return;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  const bool bConsoleJson = listSubFlag == SSD_JSON_CONSOLE_FLAG;
  const bool bJson = bConsoleJson || JSONfp != nullptr;
  if (!bJson && listSubFlag != SSD_NO_LIST_SUBFLAG) return;
  const auto emit = [&](const std::string& strKey, const std::string& strValue) {
    if (!bJson) {
      char strLine[1000];
      snprintf(strLine, sizeof(strLine), "%-20s : %s\n", strKey.c_str(), strValue.c_str());
      DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
      return;
    }
    // The path's reverse solidi and any quote are escaped.
    const std::string strMember =
        "    \"" + JsonEscapedText(strKey.c_str()) + "\": \"" + JsonEscapedText(strValue.c_str()) + "\",\n";
    // The member ends in a comma, even for the last pair, so the object is left open for whatever
    // the caller writes next.
    if (JSONfp != nullptr) fputs(strMember.c_str(), JSONfp);
    if (bConsoleJson) PrintJSONConsoleValues(strMember.c_str());
  };
  emit("ZNS Supported", nvme.bIsZNSSupported ? "Yes" : "No");
  emit("PCIe Link Speed", LinkSpeedText(pDrive));
  emit("Device Path", FieldText(pDrive->sDriver.strDevicePath));
  // Counts valid namespaces, not slots, so JSON keys are distinct and run without gaps: valid
  // slots 0 and 2 give "OS Device 1" and "OS Device 2".
  int nCount = 0;
  for (int n = 0; n < nvme.ucNumNamespaces && n < MAX_NVME_NAMESPACES; ++n) {
    if (!nvme.aNamespaces[n].bisValid) continue;
    ++nCount;
    emit(bJson ? "OS Device " + std::to_string(nCount) : std::string("OS Device"),
         FieldText(nvme.aNamespaces[n].strOSDevice));
  }
}

void DisplaySerialPortInfo(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return;
  PrintIdentityLines(pDrive);
  const std::string strPort = FieldText(pDrive->strSerialPort);
  char strLine[1000];
  snprintf(strLine, sizeof(strLine), "%-20s : %s\n", "Serial Port: ", strPort.empty() ? "No" : strPort.c_str());
  DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
}
