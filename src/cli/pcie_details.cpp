/*
 * Formats link, address and driver facts held in a drive record as aligned text lines or as JSON
 * members. The plain and the two JSON listing modes get only the address and customer from
 * DisplayListPCIeInfo; its other modes get the full table. JSON members are written with a
 * trailing comma and without braces, so the caller has to supply the enclosing object and whatever
 * follows the last comma. Numeric facts pass through small text buffers first, so that a hidden or
 * zero value can become \"NA\" without changing the layout.
 */
#include "cli/pcie_details.h"

#include <cstring>
#include <string>

#include "base/printer.h"
#include "cli/json_text.h"
#include "cli/list_print.h"
#include "drive/customer_detection.h"

namespace {

const char kNotAvailable[] = "NA";

// Link speed texts by the PCI Express speed code; the supported speeds of
// code 2 name both rates the link can run at.
const char* SupportedLinkSpeedText(uint8_t ucCode) {
  // Null stands for code 0 and codes above 5. It must go through PrintSpeedLine, which turns it
  // into \"Unknown\", and never straight to a %s.
  switch (ucCode) {
    case 1: return "2.5 GT/s";
    case 2: return "5.0 GT/s and 2.5 GT/s";
    case 3: return "8.0 GT/s";
    case 4: return "16.0 GT/s";
    case 5: return "32.0 GT/s";
    default: return nullptr;
  }
}

const char* CurrentLinkSpeedText(uint8_t ucCode) {
  // A running link has one rate, so only code 2 needs its own text; code 3, for instance, gives
  // \"8.0 GT/s\" in both functions.
  return ucCode == 2 ? "5.0 GT/s" : SupportedLinkSpeedText(ucCode);
}

// The drivers of another host's RAID stack hide these facts.
bool HidesPciFacts(NVME_DRIVER_TYPE eDriver) {
  return eDriver == INTEL_RST_DRIVER || eDriver == INTEL_RST_RAID_DRIVER;
}

// A fact shown in hexadecimal, or "NA" when the driver hides it or it is 0.
void FactText(char* strText, size_t nSize, const char* strFormat, unsigned int uiValue, bool bHidden) {
  if (bHidden || uiValue == 0) {
    snprintf(strText, nSize, "%s", kNotAvailable);
  } else {
    // The format arrives as a parameter, so it must consume exactly one unsigned int. A 32-bit
    // value needs at most eight hexadecimal digits, which fit the callers' 16-byte buffers.
    snprintf(strText, nSize, strFormat, uiValue);
  }
}

void PrintSpeedLine(const char* strLabel, const char* strSpeed) {
  if (strSpeed != nullptr) {
    PrintListText("%-22s : %s\n", strLabel, strSpeed);
  } else {
    PrintListText("%-22s : Unknown\n", strLabel);
  }
}

const char* CustomerName(DRIVE_CUSTOMER eCustomer) {
  switch (eCustomer) {
    case QUVERA: return "Quvera";
    case UZR: return "UZR";
    case BELLWIN: return "Bellwin";
    case VARN: return "VARN";
    case UZA: return "UZA";
    case JX: return "JX";
    case TREVALSEN: return "Trevalsen";
    case ZORVEK: return "Zorvek";
    case JXI: return "JXI";
    case JXE: return "JXE";
    // UNKNOWN and any customer without a case here end up as \"NA\".
    default: return kNotAvailable;
  }
}

// The PCI address and the customer, as text lines or as JSON members.
void PrintAddressAndVendor(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG eMode, FILE* JSONfp) {
  const PCI_INFO& pci = pDrive->NVMEDriveInfo.sPCIInfo;
  char strPath[32];
  if (pDrive->eModel == R7) {
    snprintf(strPath, sizeof(strPath), "N/A");
  } else {
    // The masks keep each part to its printed width, so a negative or oversized number cannot
    // widen the address. Bus 0x3B, device 0, function 0 gives \"3B:00.0\".
    snprintf(strPath, sizeof(strPath), "%02X:%02X.%X", pci.nBus & 0xFF, pci.nDevice & 0xFF,
             pci.nFunction & 0xF);
  }
  // Set beforehand because the result of GetDriveCustomer is not looked at: if the call leaves the
  // variable alone, \"NA\" is printed.
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  const char* strVendor = CustomerName(eCustomer);
  char strText[1000];
  // An open JSON file rules out the text form even in the plain mode.
  if (eMode == SSD_NO_LIST_SUBFLAG && JSONfp == nullptr) {
    snprintf(strText, sizeof(strText), "%-20s : %s\n%-20s : %s\n", "PCI Path (B:D.F)", strPath, "Vendor",
             strVendor);
    DisplayResultCommon(strText, gbIsSuppressSet, gfp);
    return;
  }
  // Both values are fixed texts of this printer: nothing to escape.
  snprintf(strText, sizeof(strText), "    \"%s\": \"%s\",\n    \"%s\": \"%s\",\n", "PCI Path (B:D.F)", strPath,
           "Vendor", strVendor);
  // File and console are served independently, so one call can write the same members to both.
  if (JSONfp != nullptr) fputs(strText, JSONfp);
  if (eMode == SSD_JSON_CONSOLE_FLAG) PrintJSONConsoleValues(strText);
}

const char* SataSpeedText(SATA_LINK_SPEED eSpeed) {
  switch (eSpeed) {
    case SATA_GEN1: return "Gen1 (1.5 Gbps)";
    case SATA_GEN2: return "Gen2 (3.0 Gbps)";
    case SATA_GEN3: return "Gen3 (6.0 Gbps)";
    default: return "Unknown";
  }
}

// One "label: value" line in the form the mode asks for.
void PrintDriveLine(const char* strLabel, const std::string& strValue, LISTSUBOPTIONSFLAG eMode, FILE* JSONfp) {
  const bool bConsoleJson = eMode == SSD_JSON_CONSOLE_FLAG;
  // Either JSON target replaces the text line. A mode that is neither plain nor console JSON
  // prints nothing when no file is given.
  if (JSONfp != nullptr || bConsoleJson) {
    // Only the value is escaped. Labels go in as they are, so they must not contain quotes or
    // backslashes.
    const std::string strMember = "    \"" + std::string(strLabel) + "\": \"" + JsonEscapedText(strValue.c_str()) + "\",\n";
    if (JSONfp != nullptr) fputs(strMember.c_str(), JSONfp);
    if (bConsoleJson) PrintJSONConsoleValues(strMember.c_str());
  } else if (eMode == SSD_NO_LIST_SUBFLAG) {
    PrintListText("%-20s : %s\n", strLabel, strValue.c_str());
  }
}

}  // namespace

void DisplaySATASpeedInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp) {
  if (pDrive == nullptr) return;
  PrintDriveLine("Sata Link Speed", SataSpeedText(pDrive->SataDriveInfo.sSataCurrentLinkSpeed), listSubFlag, JSONfp);
}

void DisplaySATAMaxSpeedInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp) {
  if (pDrive == nullptr) return;
  PrintDriveLine("Sata Link Max Speed", SataSpeedText(pDrive->SataDriveInfo.sSataMaxLinkSpeed), listSubFlag, JSONfp);
}

void DisplayControllerInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp) {
  // The choice below treats everything that is not SATA as SAS, so other types have to be turned
  // away first.
  if (pDrive == nullptr || (pDrive->eDriveType != SATA && pDrive->eDriveType != SAS)) return;
  const SATA_SAS_CONTROLLER_INFO& controller =
      pDrive->eDriveType == SATA ? pDrive->SataDriveInfo.sControllerInfo : pDrive->SASDriveInfo.sControllerInfo;
  char strAddress[32];
  snprintf(strAddress, sizeof(strAddress), " (%02X:%02X.%X)", controller.nBus & 0xFF, controller.nDevice & 0xFF,
           controller.nFunction & 0xF);
  // The name is cut at the array's size in case it fills the array without a terminator.
  const std::string strDriver(pDrive->sDriver.strDriverName,
                              strnlen(pDrive->sDriver.strDriverName, sizeof(pDrive->sDriver.strDriverName)));
  // The address text starts with its own space: driver \"ahci\" on bus 0, device 0x17, function 0
  // becomes \"ahci (00:17.0)\".
  PrintDriveLine("Controller Info", strDriver + strAddress, listSubFlag, JSONfp);
}

void DisplayListPCIeInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp) {
  if (pDrive == nullptr) return;
  if (listSubFlag == SSD_NO_LIST_SUBFLAG || listSubFlag == SSD_JSON_FILE_FLAG ||
      listSubFlag == SSD_JSON_CONSOLE_FLAG) {
    PrintAddressAndVendor(pDrive, listSubFlag, JSONfp);
    return;
  }
  const PCI_INFO& pci = pDrive->NVMEDriveInfo.sPCIInfo;
  // Applies to the six facts formatted below. Vendor and device IDs, link speeds and the PCI
  // address are printed from the record for these drivers too.
  const bool bHidden = HidesPciFacts(pDrive->NVMEDriveInfo.eDriverType);
  char strRevision[16], strMaxWidth[16], strNegotiatedWidth[16], strClassCode[16], strSubsystemId[16],
      strSubsystemVendorId[16];
  FactText(strRevision, sizeof(strRevision), "%02x", pci.nRevisionId, bHidden);
  // Widths are shown in hexadecimal like the other facts: a stored 16 appears as 10, a stored 4 as
  // 04.
  FactText(strMaxWidth, sizeof(strMaxWidth), "%02x", pci.nMaximumLinkWidth, bHidden);
  FactText(strNegotiatedWidth, sizeof(strNegotiatedWidth), "%02x", pci.nNegotiatedLinkWidth, bHidden);
  FactText(strSubsystemVendorId, sizeof(strSubsystemVendorId), "%04x", pci.nSubsystemVendorId, bHidden);
  FactText(strSubsystemId, sizeof(strSubsystemId), "%04x", pci.nSubsystemDeviceId, bHidden);
  // A PCI class code has 24 bits, hence the mask and six digits: 0x010802 prints as 010802.
  // Masking comes before the zero test, so a value with only higher bits set shows as \"NA\".
  FactText(strClassCode, sizeof(strClassCode), "%06x", pci.nClassCode & 0xFFFFFF, bHidden);

  // The precision bounds the device name to its array, so it needs no terminator; printf expects
  // that precision as an int.
  PrintListText("\n%-22s : %.*s\n%-22s : %04X\n%-22s : %04X\n%-22s : %s\n", "Device Name",
            static_cast<int>(strnlen(pDrive->strDriveId, sizeof(pDrive->strDriveId))), pDrive->strDriveId,
            "VendorId", pci.nVendorId, "DeviceId", pci.nDeviceId, "RevisionId", strRevision);
  PrintSpeedLine("SupportedLinkSpeed", SupportedLinkSpeedText(pci.nSupportedLinkSpeed));
  PrintListText("%-22s : %s\n", "MaxLinkWidth", strMaxWidth);
  PrintSpeedLine("CurrentLinkSpeed", CurrentLinkSpeedText(pci.nCurrentLinkSpeed));
  PrintListText("%-22s : %s\n%-22s : %02X:%02X.%X\n", "NegotiatedLinkWidth", strNegotiatedWidth, "PCI Path (B:D.F)",
            pci.nBus & 0xFF, pci.nDevice & 0xFF, pci.nFunction & 0xF);
  PrintListText("%-22s : %s\n%-22s : %s\n%-22s : %s\n", "SubsystemVendorId", strSubsystemVendorId, "SubsystemId",
            strSubsystemId, "ClassCode", strClassCode);
}
