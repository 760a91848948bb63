/*
 * Shows the throttle level and two event counters of an NVME_VU_SMART_VARESK record, as text rows
 * or as members of gpSmartJsonObject. DisplayNVMEVUSmartValues prints the headings for text output
 * and then calls ParseNVMEVUSmartLog for the rows. PrintTemperature stands apart and writes its
 * row through the shared row printers with a row counter.
 */
#include "smart/nvme_varesk_smart.h"

#include <cstring>
#include <string>

#include "base/printer.h"
#include "smart/smart_json_state.h"
#include "smart/smart_rows.h"

namespace {

// The value is hexadecimal in both forms, and in JSON it is a string: 255 gives "0xFF". The text
// width of 16 digits holds any 64-bit value.
void CounterRow(const char* strName, unsigned long long ullValue) {
  char row[512];
  if (IsSmartJsonOutput()) {
    snprintf(row, sizeof row, "0x%llX", ullValue);
    AddSmartJsonMember(gpSmartJsonObject, (std::string("SMART ") + strName).c_str(), cJSON_CreateString(row));
  } else {
    snprintf(row, sizeof row, "\n %-31s0x%-16llX%s\n", strName, ullValue, "Count");
    DisplayResultCommon(row, gbIsSuppressSet, gfp);
  }
}

}  // namespace

void DisplayThermalThrottle(unsigned char ucThrottling) {
  static const char* const kLevels[] = {"No Thermal Throttle indicated", "Light Thermal Throttle indicated",
                                        "Heavy Thermal Throttle indicated", "Shutdown Throttle indicated"};
  // Levels above 3 get no row at all; the test also keeps the index inside the four texts.
  if (ucThrottling > 3) return;
  char row[512];
  if (IsSmartJsonOutput()) {
    // JSON carries the bare level number; the description appears in text only.
    AddSmartJsonMember(gpSmartJsonObject, "SMART Thermal Throttle", SmartJsonNumber(ucThrottling));
  } else {
    snprintf(row, sizeof row, "\n %-31s%-18d%s\n", "Thermal Throttle", ucThrottling, kLevels[ucThrottling]);
    DisplayResultCommon(row, gbIsSuppressSet, gfp);
  }
}

void ParseNVMEVUSmartLog(const NVME_VU_SMART_VARESK* sVUSmartData) {
  DisplayThermalThrottle(sVUSmartData->ThermalThrottle);
  CounterRow("ECRC Event", sVUSmartData->ullECRC);
  CounterRow("LCRC Event", sVUSmartData->ullLCRC);
}

QPX_STATUS DisplayNVMEVUSmartValues(DRIVE_INFO*, COMMONVARIABLES* pCommonVariables, NVME_VU_SMART_VARESK* sVUSmartData) {
  // Either JSON option suppresses the headings, which are not part of a JSON document.
  if (!pCommonVariables->bIsJsonFileSet && !pCommonVariables->bIsJSONConsoleSet) {
    DisplayResultCommon("\n", gbIsSuppressSet, gfp);
    char line[256];
    snprintf(line, sizeof line, " %-31s%-34s\n", "Attribute Name", "Attribute Data");
    DisplayResultCommon(line, gbIsSuppressSet, gfp);
  }
  ParseNVMEVUSmartLog(sVUSmartData);
  return QPX_STATUS_SUCCESS;
}

void PrintTemperature(unsigned int uiattrVal, FILE* fp, int* NVMEAttr, const char* strCopyString) {
  // The unit hangs on the exact name: the two time rows get a blank unit, and any other spelling
  // is labelled Celsius.
  const bool bTimeRow = strcmp(strCopyString, "Critical Composite Temperature Time") == 0;
  const char* strUnit = (bTimeRow || strcmp(strCopyString, "Warning Temperature Time") == 0) ? " " : "Celsius";
  // Reads the bits as signed, so 0xFFFFFFFB shows as -5.
  const int nValue = static_cast<int>(uiattrVal);
  if (IsSmartJsonOutput()) {
    char value[32];
    snprintf(value, sizeof value, " %d", nValue);
    AddSmartJsonRow(NVMEAttr, strCopyString, strUnit, value);
    return;
  }
  char row[512];
  // The 35-character name of the time row takes one tab less.
  snprintf(row, sizeof row, bTimeRow ? "%-31s\t: %d %s\n" : "%-31s\t\t: %d %s\n", strCopyString, nValue, strUnit);
  PrintSmartTextRow(fp, row);
}
