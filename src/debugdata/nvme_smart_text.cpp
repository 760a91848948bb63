/*
 * Turns a saved NVMe SMART log into text, either as a comma-separated table with decimal and hex
 * columns or as plain name and value lines in a subfolder. Both writers load the dump from disk
 * into the log's layout struct, take the 128-bit counters from one shared table and convert
 * temperatures from Kelvin to Celsius. Nothing here talks to the drive, so the dump must already
 * lie in the folder. The output is opened only after the dump has been accepted, so an unreadable
 * dump leaves no text file behind.
 */
#include "debugdata/nvme_smart_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "cmdset/nvme_drive_checks.h"
#include "debugdata/debug_data_files.h"
#include "record/nvme_layouts.h"

namespace {

// The first 512 bytes of <strDir>/smart_data.bin; false (logged) when the
// file cannot be read or is shorter than one log.
bool ReadSmartDump(const char* strDir, NVME_SMART_DATA* pSmart) {
  long nSize = 0;
  // A null folder skips the read and ends in the same logged failure as a missing file.
  unsigned char* pData = strDir ? ReadBinaryFile(strDir, "smart_data.bin", &nSize, 1) : nullptr;
  // Compared as signed values: against a plain sizeof, a negative size would turn into a huge
  // unsigned number and pass.
  const bool bRead = pData && nSize >= static_cast<long>(sizeof(*pSmart));
  // Relies on the struct having the byte layout of the log. Bytes beyond it are ignored, and on
  // failure *pSmart is left unset.
  if (bRead) memcpy(pSmart, pData, sizeof(*pSmart));
  free(pData);
  if (!bRead) LogMessage("ParseNVMESmartBinToTxt", LOGLEVEL_ERROR, "Unable to read the data from smart_data.bin");
  return bRead;
}

// Gives the digits without 0x, which the caller's format adds. The lower half is padded to 16
// digits only when the upper half is in use: upper 1 and lower 2Ah give a 1, fourteen zeros and
// 2a, while a plain 5 gives 05. The longest text has 32 digits and fits the buffer.
std::string Hex128(NVME_SMART_ATTRIBUTE_128BIT v) {
  char text[40];
  if (v.ullUpper)
    snprintf(text, sizeof(text), "%llx%016llx", static_cast<unsigned long long>(v.ullUpper),
             static_cast<unsigned long long>(v.ullLower));
  else
    snprintf(text, sizeof(text), "%02llx", static_cast<unsigned long long>(v.ullLower));
  return text;
}

std::string Decimal128(NVME_SMART_ATTRIBUTE_128BIT v) { return Uint128DecimalText(v.ullUpper, v.ullLower); }

// Describes one 128-bit counter for both outputs. pField is a pointer to a member, not to data, so
// each writer applies it to the record it has just loaded.
struct COUNTER_ROW {
  const char* strName;      // table row
  const char* strUnit;
  const char* strLineName;  // "name = value" line
  NVME_SMART_ATTRIBUTE_128BIT NVME_SMART_DATA::*pField;
};

// The order here is the order in both outputs, and a row added here appears in both.
const COUNTER_ROW kCounters[] = {
    {"Data Units Read", "1000-512byte Sectors", "DataUnitsRead", &NVME_SMART_DATA::ullDataUnitsRead},
    {"Data Units Written", "1000-512byte Sectors", "DataUnitsWritten", &NVME_SMART_DATA::ullDataUnitsWrite},
    {"Host Read Commands", "Completed", "HostReadCommands", &NVME_SMART_DATA::ullHostReadCmds},
    {"Host Write Commands", "Completed", "HostWriteCommands", &NVME_SMART_DATA::ullHostWriteCmds},
    {"Controller Busy Time", "Minutes", "ControllerBusyTime", &NVME_SMART_DATA::ullCtlrBusyTime},
    {"Power Cycle Count", "Power Cycles", "PowerCycles", &NVME_SMART_DATA::ullPowerCycles},
    {"Power on Hours Count", "Hours", "PowerOnHours", &NVME_SMART_DATA::ullPowerOnHours},
    {"Unsafe Shutdowns Counts", "Shutdowns", "UnsafeShutdowns", &NVME_SMART_DATA::ullUnsafeShutdowns},
    {"Media Errors Counts", "Occurrences", "MediaAndDataIntegrityErrors", &NVME_SMART_DATA::ullMediaErrors},
    {"Error Info Log Entries", "Entries", "NumberOfErrorInformationLogEntries",
     &NVME_SMART_DATA::ullErrorLogEntryCount},
};

// The hex column shows the value as unsigned 32 bits: 45 gives 0x2d, but a temperature of -5 gives
// 0xfffffffb.
void Row(FILE* fp, const char* strName, int nValue, const char* strUnit) {
  fprintf(fp, "%s,%d,0x%02x,%s\n", strName, nValue, static_cast<unsigned>(nValue), strUnit);
}

// A row of one of the log's unsigned 32-bit counters.
void CountRow(FILE* fp, const char* strName, uint32_t uiValue, const char* strUnit) {
  // Passed through Row's int, a count above 2147483647 would print as negative.
  fprintf(fp, "%s,%u,0x%02x,%s\n", strName, uiValue, uiValue, strUnit);
}

// Depends on the order of the DRIVE_MODEL enumerators: a model placed between these two is
// included without a change here.
bool IsEnduranceGroupModel(DRIVE_MODEL eModel) { return eModel >= P4L75PRO && eModel <= P9H60MAX; }

}  // namespace

QPX_STATUS ParseNVMESmartBinToTxt(const char* strDataDirPath, DRIVE_MODEL eModel, const char* strOutFile) {
  NVME_SMART_DATA s;
  // strOutFile is tested first, so a null name causes no file access. A null folder fails in
  // ReadSmartDump, so FileIn below does not see one.
  if (!strOutFile || !ReadSmartDump(strDataDirPath, &s)) return QPX_STATUS_INVALID_PARAMETER;
  const std::string path = FileIn(strDataDirPath, strOutFile);
  FILE* fp = OpenOutputFile(path.c_str(), true);
  if (!fp) return QPX_STATUS_INVALID_PARAMETER;
  fprintf(fp, "Attribute,Data (dec),Data (hex),Units\n");
  static const char* const kWarnings[] = {"SpareSpaceTrip", "TemperatureTrip", "ReliabilityTrip", "ReadOnly",
                                          "BackupCapFail"};
  const uint8_t ucWarning = s.ucCriticalWarningRaw;
  // Each set bit among the low five gets its own row with the value 1: 05h gives SpareSpaceTrip
  // and ReliabilityTrip. With none of them set, one row with 0 keeps the attribute in the table.
  if (ucWarning & 0x1F) {
    for (int bit = 0; bit < 5; ++bit)
      if (ucWarning & (1u << bit)) Row(fp, "Critical Warning", 1, kWarnings[bit]);
  } else {
    Row(fp, "Critical Warning", 0, "No critical warning indicated");
  }
  Row(fp, "Device Temperature", NVMeKelvinToCelsius(s.usTemperature), "Celsius");
  Row(fp, "Available Spare Blocks", s.ucAvailableSpare, "Percent");
  Row(fp, "Available Spare Threshold", s.ucAvailableSpareThreshold, "Percent");
  Row(fp, "Percentage Lifetime Used", s.ucPercentageUsed, "Percent");
  if (IsEnduranceGroupModel(eModel))
    Row(fp, "Endurance Group Critical Warning Summary", s.ucEnduranceGroupCriticalWarningSummary, "-");
  // The counters are wider than any printf integer type, so they are formatted as strings first.
  // Those temporaries live until the fprintf call is complete, which keeps the c_str() pointers
  // valid.
  for (const COUNTER_ROW& c : kCounters)
    fprintf(fp, "%s,%s,0x%s,%s\n", c.strName, Decimal128(s.*c.pField).c_str(), Hex128(s.*c.pField).c_str(),
            c.strUnit);
  CountRow(fp, "Warning Temperature Time", s.uiWarningTemperatureTime, "Minutes");
  CountRow(fp, "Critical Temperature Time", s.uiCriticalTemperatureTime, "Minutes");
  // These two thresholds are not part of the drive's SMART answer: GetAndDumpSMARTDataNVME copies
  // them in from the identify data before it saves the dump.
  Row(fp, "Warning Temperature Threshold", NVMeKelvinToCelsius(s.usWCTEMP), "Celsius");
  Row(fp, "Critical Temperature Threshold", NVMeKelvinToCelsius(s.usCCTEMP), "Celsius");
  // A sensor that reads 0 is not implemented: it gets no row.
  if (s.usTempSensor1) Row(fp, "Temperature Sensor 1", NVMeKelvinToCelsius(s.usTempSensor1), "Celsius");
  // This table stops at the second sensor; the name and value form lists eight.
  if (s.usTempSensor2) Row(fp, "Temperature Sensor 2", NVMeKelvinToCelsius(s.usTempSensor2), "Celsius");
  CountRow(fp, "Thermal Management Temp1 TC", s.uiThermalMngmtTemp1TransitionCount, "Count");
  CountRow(fp, "Thermal Management Temp2 TC", s.uiThermalMngmtTemp2TransitionCount, "Count");
  CountRow(fp, "Total Time Thermal Mngmt Temp1", s.uiTotalTimeThermalMngmtTemp1, "Seconds");
  CountRow(fp, "Total Time Thermal Mngmt Temp2", s.uiTotalTimeThermalMngmtTemp2, "Seconds");
  fclose(fp);
  return QPX_STATUS_SUCCESS;
}

// The model is left unnamed because this text does not vary with it; the parameters otherwise
// match ParseNVMESmartBinToTxt.
QPX_STATUS ParseNVMESmartBinToTxtSabv(const char* strDataDirPath, DRIVE_MODEL, const char* strOutFile) {
  NVME_SMART_DATA s;
  if (!strOutFile || !ReadSmartDump(strDataDirPath, &s)) return QPX_STATUS_INVALID_PARAMETER;
  const std::string dir = FileIn(strDataDirPath, "LRIO");
  // A folder left by an earlier run is fine, hence EEXIST. mkdir creates only the last level, and
  // the parent exists because the dump was just read from it.
  if (mkdir(dir.c_str(), 0775) != 0 && errno != EEXIST) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed create directory\n");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  FILE* fp = OpenOutputFile((dir + "/" + strOutFile).c_str(), true);
  if (!fp) return QPX_STATUS_INVALID_PARAMETER;
  // The warning bits stay one decimal number here: bits 0 and 2 together print as 5.
  fprintf(fp, "CriticalWarning = %u\n", s.ucCriticalWarningRaw);
  fprintf(fp, "CompositeTemperature = %d\n", NVMeKelvinToCelsius(s.usTemperature));
  fprintf(fp, "AvailableSpare = %u\n", s.ucAvailableSpare);
  fprintf(fp, "AvailableSpareThreshold = %u\n", s.ucAvailableSpareThreshold);
  fprintf(fp, "PercentageUsed = %u\n", s.ucPercentageUsed);
  for (const COUNTER_ROW& c : kCounters) fprintf(fp, "%s = %s\n", c.strLineName, Decimal128(s.*c.pField).c_str());
  fprintf(fp, "WarningCompositeTemperatureTime = %u\n", s.uiWarningTemperatureTime);
  fprintf(fp, "CriticalCompositeTemperatureTime = %u\n", s.uiCriticalTemperatureTime);
  // Copied into an array so that one loop can number the sensors from 1.
  const uint16_t ausSensors[] = {s.usTempSensor1, s.usTempSensor2, s.usTempSensor3, s.usTempSensor4,
                                 s.usTempSensor5, s.usTempSensor6, s.usTempSensor7, s.usTempSensor8};
  // Prints all eight sensors, including those that read 0, which the table form leaves out.
  for (int i = 0; i < 8; ++i) fprintf(fp, "TemperatureSensor%d = %d\n", i + 1, NVMeKelvinToCelsius(ausSensors[i]));
  fprintf(fp, "ThermalManagementTemp1TransitionCnt = %u\n", s.uiThermalMngmtTemp1TransitionCount);
  fprintf(fp, "ThermalManagementMTemp2TransitionCnt = %u\n", s.uiThermalMngmtTemp2TransitionCount);
  fprintf(fp, "TotalTimeForThermalManagementTemp1 = %u\n", s.uiTotalTimeThermalMngmtTemp1);
  fprintf(fp, "TotalTimeForThermalManagementTemp2 = %u\n", s.uiTotalTimeThermalMngmtTemp2);
  fclose(fp);
  return QPX_STATUS_SUCCESS;
}
