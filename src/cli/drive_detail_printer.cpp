/*
 * Turns a drive record into console text or into the members of a JSON object. DisplayDriveInfo
 * lets ChooseOutput translate the list mode into switches, prints the text form if asked, and for
 * JSON builds an object, has AddDriveInfoMembers fill it and then writes it. AddDriveInfoMembers
 * can also fill an object the caller owns: identity members first, then in the detail modes those
 * of the drive type. Some NVMe detail members are read from the drive at that moment, so they can
 * be missing when a command fails.
 */
#include "cli/drive_detail_printer.h"

#include <cstring>
#include <string>

#include "base/printer.h"
#include "cli/drive_status_text.h"
#include "cli/json_text.h"
#include "cli/life_remaining.h"
#include "cli/nvme_drive_values.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_drive_checks.h"
#include "drive/capacity_part_number.h"
#include "drive/form_factor.h"

namespace {

// Where the block goes, from the list mode and the JSON file.
typedef struct _DETAIL_OUTPUT {
  FILE* pJsonFile;     // JSON file, or null
  bool bConsoleJson;   // JSON onto the console
  bool bText;          // the text form
  bool bDetail;        // the detail members
} DETAIL_OUTPUT;

// The three SSD_DRIVE modes differ from their plain counterparts in bDetail alone, so they are
// first mapped to those and the tests below need to know one set. Other modes pass through
// unchanged.
DETAIL_OUTPUT ChooseOutput(FILE* JSONfp, LISTSUBOPTIONSFLAG eMode) {
  DETAIL_OUTPUT out = {JSONfp, false, false, false};
  LISTSUBOPTIONSFLAG eTreated = eMode;
  switch (eMode) {
    case SSD_DRIVE_JSON_FILE_FLAG: eTreated = SSD_JSON_FILE_FLAG; out.bDetail = true; break;
    case SSD_DRIVE_JSON_CONSOLE_FLAG: eTreated = SSD_JSON_CONSOLE_FLAG; out.bDetail = true; break;
    case SSD_DRIVE_JSON_FILE_AND_CONSOLE_FLAG:
      eTreated = SSD_JSON_FILE_AND_CONSOLE_FLAG;
      out.bDetail = true;
      break;
    default: break;
  }
  out.bConsoleJson = eTreated == SSD_JSON_CONSOLE_FLAG;
  out.bText = eTreated == SSD_NO_LIST_SUBFLAG;
  return out;
}

// An open JSON file is enough by itself, whatever the mode says.
bool WritesJson(const DETAIL_OUTPUT& out) { return out.pJsonFile != nullptr || out.bConsoleJson; }

// One member of the drive's JSON object; cJSON escapes the text.
void AddMember(cJSON* pObject, const char* strKey, const std::string& strValue) {
  cJSON_AddStringToObject(pObject, strKey, strValue.c_str());
}

std::string Number(long long llValue) { return std::to_string(llValue); }

// A text field of the drive record, which may fill its array without a terminator.
template <size_t N>
std::string FieldText(const char (&strField)[N]) {
  // strnlen stops at the array size, so a field filled to its last byte is read no further. Taking
  // the array by reference keeps N known, and a plain pointer would not compile.
  return std::string(strField, strnlen(strField, N));
}

const char* DriveTypeText(const DRIVE_INFO* pDrive) {
  switch (pDrive->eDriveType) {
    case SATA: return "SATA";
    case SAS: return "SAS";
    case NVME: return pDrive->eModel == R7 ? "USB-NVMe" : "NVME";
    default: return "Unknown";
  }
}

std::string NativeMaxText(unsigned long long ullNativeMax) {
  return ullNativeMax == 0 ? std::string("Not Supported") : std::to_string(ullNativeMax);
}

}  // namespace

void PrintIdentityLines(const DRIVE_INFO* pDrive) {
  char strLines[1024];
  // The temporary strings live until the call ends, so their c_str() pointers stay valid inside
  // snprintf. Longer output is cut at 1023 characters.
  snprintf(strLines, sizeof(strLines), "\n%-20s : %s\n%-20s : %s\n%-20s : %-20s\n%-20s : %-20s\n",
           "Device Name", FieldText(pDrive->strDriveId).c_str(), "Model No",
           FieldText(pDrive->strModelNumber).c_str(), "Serial No",
           FieldText(pDrive->strSerialNumber).c_str(), "FW-Rev", FieldText(pDrive->strFirmwareRev).c_str());
  DisplayResultCommon(strLines, gbIsSuppressSet, gfp);
}

namespace {

// Prints the same capacity and status as the JSON members, but with the status in its list text
// form.
void PrintIdentityText(PDRIVE_INFO pDrive) {
  char strCapacity[64];
  snprintf(strCapacity, sizeof(strCapacity), "%.2lfGB",
           GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive)));
  const std::string strStatus = GetDriveStatusText(pDrive, DRIVE_STATUS_FORM_LIST_TEXT);
  PrintIdentityLines(pDrive);
  char strLines[1024];
  // Ends without a line break so that the status text continues the line.
  snprintf(strLines, sizeof(strLines), "%-20s : %s\n%-20s : ", "Total Size", strCapacity, "Drive Status");
  DisplayResultCommon(strLines, gbIsSuppressSet, gfp);
  // The status text may list many findings: printed whole, not through the line buffer.
  DisplayResultCommon(strStatus.c_str(), gbIsSuppressSet, gfp);
  DisplayResultCommon("\n", gbIsSuppressSet, gfp);
}

// All values are added as text, including the capacity with its "GB" and the boot flag as "true"
// or "false", so a reader of the JSON gets strings, not numbers or booleans.
void AddIdentityMembers(PDRIVE_INFO pDrive, cJSON* pObject) {
  char strCapacity[64];
  snprintf(strCapacity, sizeof(strCapacity), "%.2lfGB",
           GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive)));
  AddMember(pObject, "deviceName", FieldText(pDrive->strDriveId));
  AddMember(pObject, "deviceStatus", GetDriveStatusText(pDrive, DRIVE_STATUS_FORM_JSON));
  AddMember(pObject, "serialNumber", FieldText(pDrive->strSerialNumber));
  AddMember(pObject, "modelNumber", FieldText(pDrive->strModelNumber));
  AddMember(pObject, "firmwareVersion", FieldText(pDrive->strFirmwareRev));
  AddMember(pObject, "driveType", DriveTypeText(pDrive));
  AddMember(pObject, "driveDensityGB", strCapacity);
  AddMember(pObject, "bootDrive", pDrive->bIsBootDevice ? "true" : "false");
}

void AddSataDetailMembers(PDRIVE_INFO pDrive, cJSON* pObject) {
  const SATA_DRIVE_INFO& sata = pDrive->SataDriveInfo;
  int nLifeRemaining = LIFE_REMAINING_UNKNOWN;
  // The lookup runs before the comparison, which reads the value it has just filled in. A failed
  // lookup and an unknown value both become "N/A".
  const bool bHasLife =
      GetSATAPrecentageLifeTime(pDrive, &nLifeRemaining) && nLifeRemaining != LIFE_REMAINING_UNKNOWN;
  AddMember(pObject, "SMARTEnabled", sata.bSMARTEnabled ? "Yes" : "No");
  AddMember(pObject, "Est. Life Remaining", bHasLife ? Number(nLifeRemaining) + "%" : "N/A");
  AddMember(pObject, "TCG Status", GetTCGStatusText(pDrive->eTCGStatus));
  AddMember(pObject, "Native Max LBA", NativeMaxText(sata.ullNativeMaxAddress));
  AddMember(pObject, "Security Frozen", sata.bSecurityFrozenEnabled ? "Yes" : "No");
}

void AddSasDetailMembers(const DRIVE_INFO* pDrive, cJSON* pObject) {
  AddMember(pObject, "TCG Status", GetTCGStatusText(pDrive->eTCGStatus));
  AddMember(pObject, "Native Max LBA", NativeMaxText(pDrive->SASDriveInfo.ullNativeMaxAddress));
}

// Tells the models whose power value is a single limit from those where it packs state and hint.
bool UsesPowerThreshold(DRIVE_MODEL eModel) { return IsP8M60Model(eModel) || IsPowerLimitModel(eModel); }

// The power value members: power limit or power state, and the workload hint.
void AddNVMEPowerMembers(PDRIVE_INFO pDrive, cJSON* pObject) {
  const NVME_DRIVER_TYPE eDriver = pDrive->NVMEDriveInfo.eDriverType;
  // Starts at 0 because the two drivers named below skip the read.
  uint32_t uiPowerValue = 0;
  // The driver tests come first, so no command is sent through those drivers. With the others, a
  // failed read leaves out the power members altogether.
  if (eDriver != WINDOWS10_INBOX_DRIVER && eDriver != INTEL_RST_DRIVER &&
      ReadNVMEPowerValue(pDrive, &uiPowerValue) != QPX_STATUS_SUCCESS) {
    return;
  }
  const DRIVE_MODEL eModel = pDrive->eModel;
  // Has to run before the value is printed, as it may change it through the pointer.
  if (UsesPowerThreshold(eModel)) ApplyPowerThreshold(pDrive, &uiPowerValue);
  // Comes before the general limit case, which covers the same models and would show a number.
  if (IsP8M60Model(eModel) && eDriver == WINDOWS10_INBOX_DRIVER) {
    AddMember(pObject, "Power Limit Value", "N/A");
  } else if (UsesPowerThreshold(eModel)) {
    AddMember(pObject, "Power Limit Value", Number(static_cast<int>(uiPowerValue)));
  } else {
    // The state is in the low five bits and the hint in the three above them: 0x62 gives state 2
    // and hint 3.
    AddMember(pObject, "Power State Value", Number(uiPowerValue & 0x1F));
    AddMember(pObject, "Work Load Hint", Number((uiPowerValue >> 5) & 0x7));
  }
}

void AddNVMETemperatureThresholdMember(PDRIVE_INFO pDrive, cJSON* pObject) {
  const NVME_DRIVER_TYPE eDriver = pDrive->NVMEDriveInfo.eDriverType;
  // For these drivers, and after a failed read, the member is absent; "N/A" is used only when the
  // read worked but the driver is not one of the two below.
  if (eDriver == WINDOWS10_INBOX_DRIVER || eDriver == INTEL_RST_DRIVER) return;
  uint32_t uiThreshold = 0;
  if (NVMEGetFeatures(pDrive, NVME_FEATURE_TEMPERATURE_THRESHOLD, &uiThreshold, nullptr, 0, 0) !=
      QPX_STATUS_SUCCESS) {
    return;
  }
  if (eDriver == QUVERA_NVME_DRIVER || eDriver == USB_NVME_BRIDGE_DRIVER) {
    // The threshold is in the low 16 bits, in kelvin; the bits above them select the sensor and
    // the kind of threshold.
    AddMember(pObject, "Temp. Threshold (C)", Number(NVMeKelvinToCelsius(static_cast<uint16_t>(uiThreshold & 0xFFFF))));
  } else {
    AddMember(pObject, "Temp. Threshold (C)", "N/A");
  }
}

void AddNVMEDetailMembers(PDRIVE_INFO pDrive, cJSON* pObject) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  char strFormfactor[FORM_FACTOR_TEXT_SIZE] = "";
  AddMember(pObject, "WriteBufferEnabled", GetWriteBufferText(nvme.eWriteCacheStatus));
  // Has to come before the SMBus read below, which is given the form factor text.
  ParseFormfactorVDB(pDrive, strFormfactor);
  AddNVMEPowerMembers(pDrive, pObject);
  AddMember(pObject, "Est. Life Remaining", Number(GetNVMELifeRemaining(pDrive)) + "%");
  AddNVMETemperatureThresholdMember(pDrive, pObject);
  // Both start as "N/A" and are replaced through their addresses if the SMBus read succeeds, so
  // the two members are present for every NVMe drive.
  const char* strVPDSMBUS = "N/A";
  const char* strNVMESMBUS = "N/A";
  if (IsSMBusModel(pDrive->eModel) && nvme.eDriverType != WINDOWS10_INBOX_DRIVER) {
    ReadSMBusStates(pDrive, strFormfactor, &strVPDSMBUS, &strNVMESMBUS);  // a failure keeps "N/A"
  }
  AddMember(pObject, "VPD SMBUS", strVPDSMBUS);
  AddMember(pObject, "NVME SMBUS", strNVMESMBUS);
}

}  // namespace

// Adds to the object without creating or freeing it. A null drive or object adds nothing.
void AddDriveInfoMembers(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, cJSON* pObject) {
  if (pDrive == nullptr || pObject == nullptr) return;
  AddIdentityMembers(pDrive, pObject);
  // Only bDetail is wanted here and it depends on the mode alone, so no file is passed.
  if (!ChooseOutput(nullptr, listSubFlag).bDetail) return;
  switch (pDrive->eDriveType) {
    case SATA: AddSataDetailMembers(pDrive, pObject); break;
    case SAS: AddSasDetailMembers(pDrive, pObject); break;
    case NVME: AddNVMEDetailMembers(pDrive, pObject); break;
    default: break;
  }
}

void DisplayDriveInfo(PDRIVE_INFO pDrive, FILE* JSONfp, LISTSUBOPTIONSFLAG listSubFlag) {
  if (pDrive == nullptr) return;
  const DETAIL_OUTPUT out = ChooseOutput(JSONfp, listSubFlag);
  // Independent of the JSON part: with an open file, the text mode prints and also writes JSON.
  if (out.bText) PrintIdentityText(pDrive);
  if (!WritesJson(out)) return;
  JSON_OBJECT_PTR pObject(cJSON_CreateObject());
  // cJSON returns null when it runs out of memory; the drive is then left out of the JSON output.
  if (!pObject) return;
  AddDriveInfoMembers(pDrive, listSubFlag, pObject.get());
  WriteJsonMembers(pObject.get(), out.pJsonFile, out.bConsoleJson);
}
