#include "cli/temperature_line.h"

#include "base/printer.h"
#include "cmdset/nvme_drive_checks.h"

namespace {

constexpr uint8_t kAttributeTemperature = 0xC2;
const char kLabel[] = "Temp(C)";

const SATA_SMART_ATTRIBUTE* FindTemperatureAttribute(const DRIVE_INFO* pDrive) {
  for (const SATA_SMART_ATTRIBUTE& attribute : pDrive->SataDriveInfo.aSmartAttributes) {
    if (attribute.ucAttributeId == kAttributeTemperature) return &attribute;
  }
  return nullptr;
}

// The two forms of the line; false when the drive has no line.
bool FormatTemperatureLine(PDRIVE_INFO pDrive, char* strText, char* strJson, size_t nSize) {
  switch (pDrive->eDriveType) {
    case NVME: {
      const int nCelsius = GetActualNVMeTemperature(pDrive, pDrive->NVMEDriveInfo.sSmart.usTemperature);
      snprintf(strText, nSize, "%-20s : %d\n", kLabel, nCelsius);
      snprintf(strJson, nSize, "    \"%s\": \"%d\",\n", kLabel, nCelsius);
      return true;
    }
    case SAS: {
      const unsigned int uiCelsius = pDrive->SASDriveInfo.sSmart.ucTemperature;
      snprintf(strText, nSize, "%-20s : %u\n", kLabel, uiCelsius);
      snprintf(strJson, nSize, "    \"%s\": \"%u\",\n", kLabel, uiCelsius);
      return true;
    }
    case SATA: {
      if (pDrive->eModel == UNSUPPORTED_MODEL) return false;
      const SATA_SMART_ATTRIBUTE* pAttribute = FindTemperatureAttribute(pDrive);
      if (pAttribute == nullptr) return false;
      if (pDrive->eModel == K260) {  // its temperature attribute carries no reading
        snprintf(strText, nSize, "%-20s : N/A\n", kLabel);
        snprintf(strJson, nSize, "    \"%s\": \"N/A\",\n", kLabel);
        return true;
      }
      int nCelsius = pAttribute->nDataValue[0];
      // These SMI controllers keep the temperature in the low byte only.
      if (pDrive->eModel == RK280 || pDrive->eModel == RK350) nCelsius &= 0xFF;
      snprintf(strText, nSize, "%-20s : %d\n", kLabel, nCelsius);
      snprintf(strJson, nSize, "    \"%s\": \"%d\",\n", kLabel, nCelsius);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void DisplaySmartInfo(PDRIVE_INFO pDrive, FILE* JSONfp, LISTSUBOPTIONSFLAG listSubFlag) {
  if (pDrive == nullptr) return;
  char strText[1000];
  char strJson[1000];
  if (!FormatTemperatureLine(pDrive, strText, strJson, sizeof(strText))) return;
  const bool bConsoleJson = listSubFlag == SSD_JSON_CONSOLE_FLAG;
  if (JSONfp != nullptr || bConsoleJson) {
    if (JSONfp != nullptr) fputs(strJson, JSONfp);
    if (bConsoleJson) PrintJSONConsoleValues(strJson);
  } else if (listSubFlag == SSD_NO_LIST_SUBFLAG) {
    DisplayResultCommon(strText, gbIsSuppressSet, gfp);
  }
}
