/*
 * Shows the SAS health values from one static table, used for both the text and the JSON form.
 * DisplaySASDriveSmartValues picks the form, and both walk the table in order, calling each row's
 * function on the summary in the drive record. Nothing is read from the drive here, so that record
 * must be filled beforehand.
 */
#include "smart/sas_smart_display.h"

#include <string>

#include "base/printer.h"
#include "cli/temperature_line.h"
#include "smart/smart_json_state.h"

namespace {

// pfnValue is a plain function pointer, so the lambdas in the table must not capture anything. The
// two units exist because text and JSON differ for the lifetime row: "% Lifetime Used" against
// "Percent".
struct SAS_SMART_ROW {
  const char* strName;
  const char* strTextUnit;
  const char* strJsonUnit;
  std::string (*pfnValue)(const SAS_SMART_DATA&);
};

// In JSON attribute-id order.
const SAS_SMART_ROW kRows[] = {
    {"Current Temperature", "Current Temperature (C)", "Current Temperature (C)",
     [](const SAS_SMART_DATA& s) { return ScsiTemperatureText(s.ucTemperature); }},
    {"Highest Lifetime Temperature", "Highest Lifetime Temperature (C)", "Highest Lifetime Temperature (C)",
     [](const SAS_SMART_DATA& s) { return std::to_string(s.ucWorstTemperature); }},
    {"Start-Stop Cycles", "Cycles", "Cycles", [](const SAS_SMART_DATA& s) { return std::to_string(s.uiPowerCycleCount); }},
    {"Percentage Lifetime Used", "% Lifetime Used", "Percent",
     [](const SAS_SMART_DATA& s) { return std::to_string(s.ucLifetimeUsed); }},
    {"Negotiated Logical Link Rate", "Gbps", "Gbps", [](const SAS_SMART_DATA& s) { return std::to_string(s.ucLinkSpeed); }},
    {"Power On Hours Count", "Hours", "Hours", [](const SAS_SMART_DATA& s) { return std::to_string(s.uiPowerOnHours); }},
};

}  // namespace

void ParseSASDriveSmartValues(PDRIVE_INFO pDrive) {
  char line[512];
  snprintf(line, sizeof line, "%-30s %-18s %-5s\n\n", "Attribute Name", "Attribute Data", "Units");
  DisplayResultCommon(line, gbIsSuppressSet, gfp);
  for (const SAS_SMART_ROW& row : kRows) {
    // The text from pfnValue is a temporary that lives until snprintf returns, so its pointer is
    // valid for this call only.
    snprintf(line, sizeof line, "%-30s %s\t\t%s\n\n", row.strName, row.pfnValue(pDrive->SASDriveInfo.sSmart).c_str(),
             row.strTextUnit);
    DisplayResultCommon(line, gbIsSuppressSet, gfp);
  }
}

void ParseSASDriveJSONSmartValues(PDRIVE_INFO pDrive, cJSON* pObject) {
  // Ids are the row positions, 0 to 5. A row inserted before the end would renumber those after it
  // for readers of the JSON.
  int id = 0;
  for (const SAS_SMART_ROW& row : kRows) {
    // Values become strings with a leading blank, not JSON numbers, so 35 is stored as " 35".
    const std::string value = " " + row.pfnValue(pDrive->SASDriveInfo.sSmart);
    AddSmartAttributeMember(pObject, id++, row.strName, row.strJsonUnit, cJSON_CreateString(value.c_str()));
  }
}

void DisplaySASDriveSmartValues(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommonVariables) {
  // JSON output goes into the shared object and returns before the heading, which belongs to the
  // text form alone.
  if (pCommonVariables->bIsJsonFileSet || pCommonVariables->bIsJSONConsoleSet) {
    ParseSASDriveJSONSmartValues(pDrive, gpSmartJsonObject);
    return;
  }
  char line[512];
  // When SMART is shown together with the drive listing, an empty line replaces the device name.
  if (pCommonVariables->bIsSMARTAndListInfoSet)
    snprintf(line, sizeof line, "\n");
  else
    snprintf(line, sizeof line, "\n%-12s : %5s\n\n", "Device Name", pDrive->strDriveId);
  DisplayResultCommon(line, gbIsSuppressSet, gfp);
  ParseSASDriveSmartValues(pDrive);
}
