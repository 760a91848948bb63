#include "cli/drive_detail_printer.h"

#include <cstring>
#include <string>

#include "base/printer.h"
#include "cli/drive_status_text.h"
#include "cli/json_text.h"
#include "cli/life_remaining.h"
#include "cli/nvme_drive_values.h"
#include "cmdset/nvme_commands.h"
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

bool WritesJson(const DETAIL_OUTPUT& out) { return out.pJsonFile != nullptr || out.bConsoleJson; }

void EmitJson(const DETAIL_OUTPUT& out, const std::string& strJson) {
  if (out.pJsonFile != nullptr) fputs(strJson.c_str(), out.pJsonFile);
  if (out.bConsoleJson) PrintJSONConsoleValues(strJson.c_str());
}

// One member: four blanks, the key, the separator (": " or " : "), the
// escaped value, a comma and a line break.
std::string JsonMember(const char* strKey, const std::string& strValue, const char* strSeparator = ": ") {
  return "    \"" + std::string(strKey) + "\"" + strSeparator + "\"" + JsonEscapedText(strValue.c_str()) +
         "\",\n";
}

std::string Number(long long llValue) { return std::to_string(llValue); }

// A text field of the drive record, which may fill its array without a terminator.
template <size_t N>
std::string FieldText(const char (&strField)[N]) {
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

void PrintIdentity(PDRIVE_INFO pDrive, const DETAIL_OUTPUT& out) {
  char strCapacity[64];
  snprintf(strCapacity, sizeof(strCapacity), "%.2lfGB",
           GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive)));
  if (out.bText) {
    const std::string strStatus = GetDriveStatusText(pDrive, DRIVE_STATUS_FORM_LIST_TEXT);
    char strLines[1024];
    snprintf(strLines, sizeof(strLines), "\n%-20s : %s\n%-20s : %s\n%-20s : %-20s\n%-20s : %-20s\n",
             "Device Name", FieldText(pDrive->strDriveId).c_str(), "Model No",
             FieldText(pDrive->strModelNumber).c_str(), "Serial No",
             FieldText(pDrive->strSerialNumber).c_str(), "FW-Rev", FieldText(pDrive->strFirmwareRev).c_str());
    DisplayResultCommon(strLines, gbIsSuppressSet, gfp);
    snprintf(strLines, sizeof(strLines), "%-20s : %s\n%-20s : ", "Total Size", strCapacity, "Drive Status");
    DisplayResultCommon(strLines, gbIsSuppressSet, gfp);
    // The status text may list many findings: printed whole, not through the line buffer.
    DisplayResultCommon(strStatus.c_str(), gbIsSuppressSet, gfp);
    DisplayResultCommon("\n", gbIsSuppressSet, gfp);
  }
  if (WritesJson(out)) {
    const std::string strStatus = GetDriveStatusText(pDrive, DRIVE_STATUS_FORM_JSON);
    EmitJson(out, JsonMember("deviceName", FieldText(pDrive->strDriveId)) +
                      JsonMember("deviceStatus", strStatus) +
                      JsonMember("serialNumber", FieldText(pDrive->strSerialNumber)) +
                      JsonMember("modelNumber", FieldText(pDrive->strModelNumber)) +
                      JsonMember("firmwareVersion", FieldText(pDrive->strFirmwareRev)) +
                      JsonMember("driveType", DriveTypeText(pDrive)) +
                      JsonMember("driveDensityGB", strCapacity) +
                      JsonMember("bootDrive", pDrive->bIsBootDevice ? "true" : "false"));
  }
}

std::string SataDetailMembers(PDRIVE_INFO pDrive) {
  const SATA_DRIVE_INFO& sata = pDrive->SataDriveInfo;
  int nLifeRemaining = LIFE_REMAINING_UNKNOWN;
  const bool bHasLife =
      GetSATAPrecentageLifeTime(pDrive, &nLifeRemaining) && nLifeRemaining != LIFE_REMAINING_UNKNOWN;
  return JsonMember("SMARTEnabled", sata.bSMARTEnabled ? "Yes" : "No") +
         JsonMember("Est. Life Remaining", bHasLife ? Number(nLifeRemaining) + "%" : "N/A") +
         JsonMember("TCG Status", GetTCGStatusText(pDrive->eTCGStatus)) +
         JsonMember("Native Max LBA", NativeMaxText(sata.ullNativeMaxAddress)) +
         JsonMember("Security Frozen", sata.bSecurityFrozenEnabled ? "Yes" : "No");
}

std::string SasDetailMembers(const DRIVE_INFO* pDrive) {
  return JsonMember("TCG Status", GetTCGStatusText(pDrive->eTCGStatus)) +
         JsonMember("Native Max LBA", NativeMaxText(pDrive->SASDriveInfo.ullNativeMaxAddress));
}

bool UsesPowerThreshold(DRIVE_MODEL eModel) { return IsP8M60Model(eModel) || IsPowerLimitModel(eModel); }

// The power value members: power limit or power state, and the workload hint.
std::string NVMEPowerMembers(PDRIVE_INFO pDrive) {
  const NVME_DRIVER_TYPE eDriver = pDrive->NVMEDriveInfo.eDriverType;
  uint32_t uiPowerValue = 0;
  if (eDriver != WINDOWS10_INBOX_DRIVER && eDriver != INTEL_RST_DRIVER &&
      ReadNVMEPowerValue(pDrive, &uiPowerValue) != QPX_STATUS_SUCCESS) {
    return std::string();
  }
  const DRIVE_MODEL eModel = pDrive->eModel;
  if (UsesPowerThreshold(eModel)) ApplyPowerThreshold(pDrive, &uiPowerValue);
  if (IsP8M60Model(eModel) && eDriver == WINDOWS10_INBOX_DRIVER) {
    return JsonMember("Power Limit Value", "N/A");
  }
  if (UsesPowerThreshold(eModel)) {
    return JsonMember("Power Limit Value", Number(static_cast<int>(uiPowerValue)), " : ");
  }
  return JsonMember("Power State Value", Number(uiPowerValue & 0x1F), " : ") +
         JsonMember("Work Load Hint", Number((uiPowerValue >> 5) & 0x7), " : ");
}

std::string NVMETemperatureThresholdMember(PDRIVE_INFO pDrive) {
  const NVME_DRIVER_TYPE eDriver = pDrive->NVMEDriveInfo.eDriverType;
  if (eDriver == WINDOWS10_INBOX_DRIVER || eDriver == INTEL_RST_DRIVER) return std::string();
  uint32_t uiThreshold = 0;
  if (NVMEGetFeatures(pDrive, NVME_FEATURE_TEMPERATURE_THRESHOLD, &uiThreshold, nullptr, 0, 0) !=
      QPX_STATUS_SUCCESS) {
    return std::string();
  }
  if (eDriver == QUVERA_NVME_DRIVER || eDriver == USB_NVME_BRIDGE_DRIVER) {
    return JsonMember("Temp. Threshold (C)", Number(static_cast<int>(uiThreshold & 0xFFFF) - 273));
  }
  return JsonMember("Temp. Threshold (C)", "N/A");
}

std::string NVMEDetailMembers(PDRIVE_INFO pDrive) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  char strFormfactor[FORM_FACTOR_TEXT_SIZE] = "";
  std::string strMembers = JsonMember("WriteBufferEnabled", GetWriteBufferText(nvme.eWriteCacheStatus));
  ParseFormfactorVDB(pDrive, strFormfactor);
  strMembers += NVMEPowerMembers(pDrive);
  strMembers += JsonMember("Est. Life Remaining", Number(GetNVMELifeRemaining(pDrive)) + "%");
  strMembers += NVMETemperatureThresholdMember(pDrive);
  const char* strVPDSMBUS = "N/A";
  const char* strNVMESMBUS = "N/A";
  if (IsSMBusModel(pDrive->eModel) && nvme.eDriverType != WINDOWS10_INBOX_DRIVER) {
    ReadSMBusStates(pDrive, strFormfactor, &strVPDSMBUS, &strNVMESMBUS);  // a failure keeps "N/A"
  }
  return strMembers + JsonMember("VPD SMBUS", strVPDSMBUS) + JsonMember("NVME SMBUS", strNVMESMBUS);
}

void PrintDetailMembers(PDRIVE_INFO pDrive, const DETAIL_OUTPUT& out) {
  switch (pDrive->eDriveType) {
    case SATA: EmitJson(out, SataDetailMembers(pDrive)); break;
    case SAS: EmitJson(out, SasDetailMembers(pDrive)); break;
    case NVME: EmitJson(out, NVMEDetailMembers(pDrive)); break;
    default: break;
  }
}

}  // namespace

void DisplayDriveInfo(PDRIVE_INFO pDrive, FILE* JSONfp, LISTSUBOPTIONSFLAG listSubFlag) {
  if (pDrive == nullptr) return;
  const DETAIL_OUTPUT out = ChooseOutput(JSONfp, listSubFlag);
  PrintIdentity(pDrive, out);
  if (out.bDetail && WritesJson(out)) PrintDetailMembers(pDrive, out);
}
