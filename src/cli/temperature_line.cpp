/*
 * Turns the temperature of a drive into a text line, a JSON line or a member of a cJSON object.
 * FormatTemperatureValue picks the source by drive type and writes the bare value, or answers
 * false when the drive gets no line. Both public writers go through it, so they agree on the value
 * and on when it is left out. The value is a string even in JSON, because "N/A" can take the place
 * of a number.
 */
#include "cli/temperature_line.h"

#include "base/printer.h"
#include "cmdset/nvme_drive_checks.h"

namespace {

constexpr uint8_t kAttributeTemperature = 0xC2;
constexpr uint8_t kScsiNoTemperature = 0xFF;
const char kLabel[] = "Temp(C)";

// The result points into the drive record and is valid only as long as that record. The first
// entry with the id wins; null means there is none.
const SATA_SMART_ATTRIBUTE* FindTemperatureAttribute(const DRIVE_INFO* pDrive) {
  for (const SATA_SMART_ATTRIBUTE& attribute : pDrive->SataDriveInfo.aSmartAttributes) {
    if (attribute.ucAttributeId == kAttributeTemperature) return &attribute;
  }
  return nullptr;
}

// The value of the line (its two forms print the same text); false when
// the drive has no line.
bool FormatTemperatureValue(PDRIVE_INFO pDrive, char* strValue, size_t nSize) {
  switch (pDrive->eDriveType) {
    case NVME:
      snprintf(strValue, nSize, "%d", GetActualNVMeTemperature(pDrive, pDrive->NVMEDriveInfo.sSmart.usTemperature));
      return true;
    case SAS:
      snprintf(strValue, nSize, "%s", ScsiTemperatureText(pDrive->SASDriveInfo.sSmart.ucTemperature).c_str());
      return true;
    case SATA: {
      if (pDrive->eModel == UNSUPPORTED_MODEL) return false;
      const SATA_SMART_ATTRIBUTE* pAttribute = FindTemperatureAttribute(pDrive);
      // The lookup comes before the K260 case, so a K260 without the attribute gets no line rather
      // than "N/A".
      if (pAttribute == nullptr) return false;
      if (pDrive->eModel == K260) {  // its temperature attribute carries no reading
        snprintf(strValue, nSize, "N/A");
        return true;
      }
      // A raw value of 0x1E25 would print as 7717; on an RK280 or RK350 the mask below leaves
      // 0x25, which prints as 37.
      int nCelsius = pAttribute->nDataValue[0];
      // These SMI controllers keep the temperature in the low byte only.
      if (pDrive->eModel == RK280 || pDrive->eModel == RK350) nCelsius &= 0xFF;
      snprintf(strValue, nSize, "%d", nCelsius);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::string ScsiTemperatureText(uint8_t ucCelsius) {
  // std::to_string widens the byte to int, so 37 becomes the text "37" and not the character with
  // that code.
  return ucCelsius == kScsiNoTemperature ? "N/A" : std::to_string(ucCelsius);
}

void AddSmartInfoMember(PDRIVE_INFO pDrive, cJSON* pObject) {
  if (pDrive == nullptr || pObject == nullptr) return;
  char strValue[32];
  if (!FormatTemperatureValue(pDrive, strValue, sizeof(strValue))) return;
  // cJSON copies the string, so the local buffer may go out of scope afterwards.
  cJSON_AddStringToObject(pObject, kLabel, strValue);
}

void DisplaySmartInfo(PDRIVE_INFO pDrive, FILE* JSONfp, LISTSUBOPTIONSFLAG listSubFlag) {
  if (pDrive == nullptr) return;
  char strValue[32];
  if (!FormatTemperatureValue(pDrive, strValue, sizeof(strValue))) return;
  char strText[1000];
  char strJson[1000];
  snprintf(strText, sizeof(strText), "%-20s : %s\n", kLabel, strValue);
  // The line ends with a comma, so the caller must write another member after it to keep the
  // object valid JSON.
  snprintf(strJson, sizeof(strJson), "    \"%s\": \"%s\",\n", kLabel, strValue);
  const bool bConsoleJson = listSubFlag == SSD_JSON_CONSOLE_FLAG;
  // JSON output rules out the text line: with a JSON file given, nothing goes to the text printer
  // even in list mode 0. File and console can both receive the line in one call.
  if (JSONfp != nullptr || bConsoleJson) {
    if (JSONfp != nullptr) fputs(strJson, JSONfp);
    if (bConsoleJson) PrintJSONConsoleValues(strJson);
  } else if (listSubFlag == SSD_NO_LIST_SUBFLAG) {
    DisplayResultCommon(strText, gbIsSuppressSet, gfp);
  }
}
