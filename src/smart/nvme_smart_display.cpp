/*
 * Turns an NVMe SMART / health record into attribute rows, as text or as JSON.
 * ParseNVMESmartValues makes a local copy with the thresholds filled in and the temperatures in
 * Kelvin, prints the headings and passes the copy to ParseNVMESmartLog, which fixes the row order.
 * Plain values go through small helpers to PrintSmartValueRow, while the warning bytes are decoded
 * here with bit tables. The row counter is handed through to the shared row printers, and the
 * warning rows ask IsSmartJsonOutput for the output form.
 */
#include "smart/nvme_smart_display.h"

#include <cstddef>
#include <cstring>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_drive_checks.h"
#include "smart/smart_json_state.h"
#include "smart/smart_rows.h"

namespace {

// Stands in the unit column when a warning byte is 0.
constexpr char kNoWarning[] = "No critical warning indicated";

// A warning bit: its two-part message and its JSON unit.
struct WARNING_BIT {
  // One bit per entry, tested against the warning byte; several entries can match the same byte.
  uint8_t ucMask;
  const char* strFirst;
  const char* strSecond;
  const char* strJsonUnit;
};

// Covers bits 0 to 4, the same five that DisplayCriticalWarning keeps with its 0x1F mask. A
// further bit needs both places changed. The endurance group table copies entries by index, so
// their order matters too.
const WARNING_BIT kCriticalWarningBits[] = {
    {0x01, "Available Spare Space has", "Fallen Below the Threshold", "SpareSpaceTrip"},
    {0x02, "Temperature has Exceeded a", "Critical Threshold", "TemperatureTrip"},
    {0x04, "Device Reliability has been", "Degraded", "ReliabilityTrip"},
    {0x08, "Media has been Placed in", "Read-only Mode", "ReadOnly"},
    {0x10, "Volatile Memory Backup Device", "has Failed", "BackupCapFail"},
};
// The endurance group summary decodes bits 0, 2 and 3 alike.
const WARNING_BIT kEnduranceGroupBits[] = {kCriticalWarningBits[0], kCriticalWarningBits[2],
                                           kCriticalWarningBits[3]};

// Widens a single value to the two-part form PrintSmartValueRow takes, with the upper half 0.
void Row(FILE* fp, const char* strName, SMART_VALUE_KIND eKind, uint64_t ullValue, const char* strUnit,
         bool bVerbose, int* pCounter) {
  PrintSmartValueRow(fp, strName, eKind, {ullValue, 0}, strUnit, bVerbose, pCounter);
}

// Expects Kelvin. The Celsius value goes through uint32_t so that a negative one keeps 32 bits:
// 268 K is -5, passed as 0xFFFFFFFB under the signed 32-bit kind rather than sign-extended to 64
// bits.
void TemperatureRow(FILE* fp, const char* strName, uint16_t usKelvin, bool bVerbose, int* pCounter) {
  Row(fp, strName, SMART_VALUE_S32, static_cast<uint32_t>(NVMeKelvinToCelsius(usKelvin)), "Celsius", bVerbose, pCounter);
}

// Hands over the lower half first, the order in which Row places its value.
void CounterRow(FILE* fp, const char* strName, const NVME_SMART_ATTRIBUTE_128BIT& v, const char* strUnit,
                bool bVerbose, int* pCounter) {
  PrintSmartValueRow(fp, strName, SMART_VALUE_COUNTER128, {v.ullLower, v.ullUpper}, strUnit, bVerbose, pCounter);
}

// The header line of a set warning byte, then (plain text only) one detail
// line per set bit.
void PrintWarningBits(FILE* fp, const char* strName, uint8_t ucByte, const WARNING_BIT* pBits, size_t nBits,
                      bool bVerbose) {
  char line[1024];
  // For byte 0x05 both forms show 0x5. The plain form then adds the lines of masks 0x01 and 0x04,
  // spare space and reliability; the verbose form ends after this line.
  snprintf(line, sizeof line, bVerbose ? "%-31s\t\t: 0x%x\n" : "\n %-31s0x%x\n", strName, ucByte);
  PrintSmartTextRow(fp, line);
  if (bVerbose) return;
  for (size_t i = 0; i < nBits; ++i) {
    if (!(ucByte & pBits[i].ucMask)) continue;
    // The blank 31-character name field places the message under the value column of the header
    // line.
    snprintf(line, sizeof line, " %-31s%s %s\n", " ", pBits[i].strFirst, pBits[i].strSecond);
    PrintSmartTextRow(fp, line);
  }
}

// JSON: one row per set bit with value 1, or one "NA" row with 0.
void AddWarningJson(int* pCounter, const char* strName, uint8_t ucByte, const WARNING_BIT* pBits, size_t nBits) {
  // Without this row a zero byte would leave no trace in the JSON, since the loop below adds rows
  // for set bits only.
  if (ucByte == 0) {
    AddSmartJsonRow(pCounter, strName, "NA", " 0");
    return;
  }
  // Rows of one byte share the name and differ in the unit: 0x05 in the critical warning gives
  // SpareSpaceTrip and ReliabilityTrip, each with value 1.
  for (size_t i = 0; i < nBits; ++i)
    if (ucByte & pBits[i].ucMask) AddSmartJsonRow(pCounter, strName, pBits[i].strJsonUnit, " 1");
}

// True means the null record has been reported and the caller must return without touching it.
bool ReportNullRecord(const NVME_SMART_DATA* p) {
  if (p) return false;
  PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, gpQuveraDrive ? gpQuveraDrive->strDriveId : nullptr,
                          "Not valid SMART data pointer", gbIsSuppressSet, gfp);
  return true;
}

// A range test on the enumerator order of DRIVE_MODEL: a model inserted between these two gains
// the endurance group row and the sensor 3 row.
bool HasEnduranceGroupRows(DRIVE_MODEL m) { return m >= P4L75PRO && m <= P9H60MAX; }
// Two models outside that range have the third sensor without the endurance group row.
bool HasSensor3Row(DRIVE_MODEL m) { return m == P4L60PRO || m == P4L60MAX || HasEnduranceGroupRows(m); }

}  // namespace

void DisplayCriticalWarning(const NVME_SMART_DATA* pNVMESmartData, FILE* fp, int* NVMEAttr, bool bIsVerboseSet) {
  if (ReportNullRecord(pNVMESmartData)) return;
  // Bits 5 to 7 are dropped before the zero test, so 0x20 counts as no warning and 0x21 is shown
  // as 0x1.
  const uint8_t w = pNVMESmartData->ucCriticalWarningRaw & 0x1F;
  const size_t n = sizeof kCriticalWarningBits / sizeof kCriticalWarningBits[0];
  if (IsSmartJsonOutput())
    AddWarningJson(NVMEAttr, "Critical Warning", w, kCriticalWarningBits, n);
  else if (w == 0)
    Row(fp, "Critical Warning", SMART_VALUE_S32, 0, kNoWarning, bIsVerboseSet, NVMEAttr);
  else
    PrintWarningBits(fp, "Critical Warning", w, kCriticalWarningBits, n, bIsVerboseSet);
}

void DisplayEnduranceGroupCriticalWarning(const NVME_SMART_DATA* pNVMESmartData, FILE* fp, int* NVMEAttr,
                                          bool bIsVerboseSet) {
  if (ReportNullRecord(pNVMESmartData)) return;
  // Taken unmasked, unlike the critical warning byte, so the text forms show the byte as stored.
  const uint8_t e = pNVMESmartData->ucEnduranceGroupCriticalWarningSummary;
  const size_t n = sizeof kEnduranceGroupBits / sizeof kEnduranceGroupBits[0];
  const char kName[] = "EnduranceGroup Critical Warning";
  if (IsSmartJsonOutput()) {
    AddWarningJson(NVMEAttr, kName, e, kEnduranceGroupBits, n);
  } else if (e == 0) {
    char line[1024];
    // The name is 31 characters long and would fill the plain name column completely, leaving no
    // blank before the value. The verbose form has tabs after the name and keeps it whole.
    if (bIsVerboseSet)
      snprintf(line, sizeof line, "%-31s\t\t: %d %s\n", kName, e, kNoWarning);
    else  // the name broken over two lines
      snprintf(line, sizeof line, "\n %-31s%-18d%s\n %s\n", "EnduranceGroup", e, kNoWarning, "Critical Warning");
    PrintSmartTextRow(fp, line);
  } else {
    PrintWarningBits(fp, kName, e, kEnduranceGroupBits, n, bIsVerboseSet);
  }
}

void ParseNVMESmartLog(const NVME_SMART_DATA* p, FILE* fp, DRIVE_MODEL eModel, int* NVMEAttr, bool bIsVerboseSet) {
  const bool v = bIsVerboseSet;
  // Comes before the null test on purpose: it reports a null record, so the message appears once
  // and the return below can stay silent.
  DisplayCriticalWarning(p, fp, NVMEAttr, v);
  if (!p) return;
  TemperatureRow(fp, "Device Temperature", p->usTemperature, v, NVMEAttr);
  Row(fp, "Available Spare Blocks", SMART_VALUE_S32, p->ucAvailableSpare, "Percent", v, NVMEAttr);
  Row(fp, "Available Spare Threshold", SMART_VALUE_S32, p->ucAvailableSpareThreshold, "Percent", v, NVMEAttr);
  Row(fp, "Percentage Lifetime Used", SMART_VALUE_S32, p->ucPercentageUsed, "Percent", v, NVMEAttr);
  // The row exists for the models in the range only and keeps its place between the lifetime and
  // data unit rows.
  if (HasEnduranceGroupRows(eModel)) DisplayEnduranceGroupCriticalWarning(p, fp, NVMEAttr, v);
  // The count is shown as stored, not multiplied out: a value of 2 stands for 2 * 1000 * 512 =
  // 1,024,000 bytes.
  CounterRow(fp, "Data Units Read", p->ullDataUnitsRead, "1000-512byte Sectors", v, NVMEAttr);
  CounterRow(fp, "Data Units Written", p->ullDataUnitsWrite, "1000-512byte Sectors", v, NVMEAttr);
  CounterRow(fp, "Host Read Commands", p->ullHostReadCmds, "Completed", v, NVMEAttr);
  CounterRow(fp, "Host Write Commands", p->ullHostWriteCmds, "Completed", v, NVMEAttr);
  CounterRow(fp, "Controller Busy Time", p->ullCtlrBusyTime, "Minutes", v, NVMEAttr);
  CounterRow(fp, "Power Cycle Count", p->ullPowerCycles, "Power Cycles", v, NVMEAttr);
  CounterRow(fp, "Power on Hours Count", p->ullPowerOnHours, "Hours", v, NVMEAttr);
  CounterRow(fp, "Unsafe Shutdowns Counts", p->ullUnsafeShutdowns, "Shutdowns", v, NVMEAttr);
  CounterRow(fp, "Media Errors Counts", p->ullMediaErrors, "Occurrences", v, NVMEAttr);
  CounterRow(fp, "Error Info Log Entries", p->ullErrorLogEntryCount, "Entries", v, NVMEAttr);
  // The unsigned kind keeps counts above 2,147,483,647 from showing as negative.
  Row(fp, "Warning Temperature Time", SMART_VALUE_U32, p->uiWarningTemperatureTime, "Minutes", v, NVMEAttr);
  Row(fp, "Critical Temperature Time", SMART_VALUE_U32, p->uiCriticalTemperatureTime, "Minutes", v, NVMEAttr);
  // These two are identify controller fields rather than log counters. ParseNVMESmartValues fills
  // them in for NVMe records; a direct caller must do so itself, in Kelvin.
  TemperatureRow(fp, "Warning Temperature Threshold", p->usWCTEMP, v, NVMEAttr);
  TemperatureRow(fp, "Critical Temperature Threshold", p->usCCTEMP, v, NVMEAttr);
  // A sensor that reads 0 is not implemented: it gets no row.
  if (p->usTempSensor1) TemperatureRow(fp, "Temperature Sensor 1", p->usTempSensor1, v, NVMEAttr);
  if (p->usTempSensor2) TemperatureRow(fp, "Temperature Sensor 2", p->usTempSensor2, v, NVMEAttr);
  // Needs both a nonzero reading and a model that has this row.
  if (p->usTempSensor3 && HasSensor3Row(eModel))
    TemperatureRow(fp, "Temperature Sensor 3", p->usTempSensor3, v, NVMEAttr);
  Row(fp, "Thermal Management Temp1 TC", SMART_VALUE_U32, p->uiThermalMngmtTemp1TransitionCount, "Count", v,
      NVMEAttr);
  Row(fp, "Thermal Management Temp2 TC", SMART_VALUE_U32, p->uiThermalMngmtTemp2TransitionCount, "Count", v,
      NVMEAttr);
  Row(fp, "Total Time Thermal Mngmt Temp1", SMART_VALUE_U32, p->uiTotalTimeThermalMngmtTemp1, "Seconds", v,
      NVMEAttr);
  Row(fp, "Total Time Thermal Mngmt Temp2", SMART_VALUE_U32, p->uiTotalTimeThermalMngmtTemp2, "Seconds", v,
      NVMEAttr);
}

QPX_STATUS ParseNVMESmartValues(DRIVE_INFO* pDrive, FILE* fp, COMMONVARIABLES* pCommonVariables,
                                int* nNVMEAttrID, bool bIsVerboseSet) {
  NVME_SMART_DATA record;
  if (pDrive->eModel == DASK2) {
    // Equal sizes mean the memcpy neither overruns nor leaves bytes of the record unset. The check
    // covers the size only, not the order of the fields.
    static_assert(sizeof(record) == sizeof(pDrive->SASDriveInfo.sDask2Smart), "one layout");
    memcpy(&record, &pDrive->SASDriveInfo.sDask2Smart, sizeof record);
  } else {
    const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
    record = nvme.sSmart;
    // Must follow the assignment above, which would overwrite the thresholds, and precede the
    // Celsius correction, which has to shift them as well.
    record.usWCTEMP = nvme.sControllerIdentify.admin_command_capabilities.usWCTEMP;
    record.usCCTEMP = nvme.sControllerIdentify.admin_command_capabilities.usCCTEMP;
    if (pDrive->eDriveType == NVME && nvme.eDriverType == WINDOWS81_INBOX_DRIVER) {
      // That driver reports the temperatures in Celsius already.
      const size_t temps[] = {
          offsetof(NVME_SMART_DATA, usWCTEMP),      offsetof(NVME_SMART_DATA, usCCTEMP),
          offsetof(NVME_SMART_DATA, usTemperature), offsetof(NVME_SMART_DATA, usTempSensor1),
          offsetof(NVME_SMART_DATA, usTempSensor2), offsetof(NVME_SMART_DATA, usTempSensor3),
          offsetof(NVME_SMART_DATA, usTempSensor4), offsetof(NVME_SMART_DATA, usTempSensor5),
          offsetof(NVME_SMART_DATA, usTempSensor6), offsetof(NVME_SMART_DATA, usTempSensor7),
          offsetof(NVME_SMART_DATA, usTempSensor8)};
      // Offsets and memcpy are used because a reference or pointer to a misaligned uint16_t would
      // be undefined behaviour.
      uint8_t* bytes = reinterpret_cast<uint8_t*>(&record);
      for (size_t at : temps) {  // the fields are unaligned in the packed record
        uint16_t t;
        memcpy(&t, bytes + at, sizeof t);
        // Brings the value to the scale TemperatureRow expects: 40 Celsius becomes 313 and is
        // turned back into 40 for display.
        t = static_cast<uint16_t>(t + NVME_KELVIN_OFFSET);
        memcpy(bytes + at, &t, sizeof t);
      }
    }
  }
  // Headings would break JSON output, so either JSON option turns them off.
  const bool bHeadings = !pCommonVariables->bIsJsonFileSet && !pCommonVariables->bIsJSONConsoleSet;
  if (bHeadings) {
    char line[1024];
    // After a drive listing a blank line is enough, since the device has been named already. The
    // other two forms name the device themselves.
    if (pCommonVariables->bIsSMARTAndListInfoSet)
      snprintf(line, sizeof line, "\n");
    else if (bIsVerboseSet)
      snprintf(line, sizeof line, "\n%s:%s %s\n", "Smart Log for NVME device", pDrive->strDriveId,
               "namespace-id:ffffffff");
    else
      snprintf(line, sizeof line, "\n%-12s : %5s\n\n", "Device Name", pDrive->strDriveId);
    DisplayResultCommon(line, gbIsSuppressSet, gfp);
    // The widths 31 and 18 match the plain rows. Verbose rows carry their own colon and need no
    // column titles.
    if (!bIsVerboseSet) {
      snprintf(line, sizeof line, " %-31s%-18s%-8s\n", "Attribute Name", "Attribute Data", "Units");
      DisplayResultCommon(line, gbIsSuppressSet, gfp);
    }
  }
  // fp reaches the rows only; the headings above go out through DisplayResultCommon and gfp.
  ParseNVMESmartLog(&record, fp, pDrive->eModel, nNVMEAttrID, bIsVerboseSet);
  return QPX_STATUS_SUCCESS;
}

// Passes a null file, which is handed on unchanged to the row printers.
QPX_STATUS DisplayNVMESmartValues(DRIVE_INFO* pDrive, COMMONVARIABLES* pCommonVariables, int* nNVMEAttrID,
                                  bool bIsVerboseSet) {
  return ParseNVMESmartValues(pDrive, nullptr, pCommonVariables, nNVMEAttrID, bIsVerboseSet);
}
