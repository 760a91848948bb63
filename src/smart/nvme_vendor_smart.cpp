/*
 * Turns vendor SMART records into attribute rows by static tables that give each row its heading,
 * byte position, value kind and unit. A display function picks the table of its record and hands
 * both to PrintRows, which passes them on as plain bytes to the shared row printer. Vormel has no
 * table: its one row is a ratio worked out from two counters. The tables hold no state, and the
 * JSON row counter travels through the calls as NVMEAttr, so rows of successive logs can go on
 * counting from one another.
 */
#include "smart/nvme_vendor_smart.h"

#include "smart/smart_rows.h"

namespace {

// Gives up the record's type so that one printer can address fields by byte offset. The result
// points into the caller's record and must not outlive it.
const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// The rows of the Tosk log: each value is the listed bytes alone.
const SMART_FIELD_ROW kToskRows[] = {
    {"Total NAND Writes", offsetof(NVME_VU_EXT_SMART_TOSK, ucNANDWriteRaw), 6, SMART_VALUE_U64, "Gigabytes"},
    {"Total NAND Reads", offsetof(NVME_VU_EXT_SMART_TOSK, ucNANDReadRaw), 6, SMART_VALUE_U64, "Gigabytes"},
    {"Thermal Throttle Status", offsetof(NVME_VU_EXT_SMART_TOSK, ucThermThrotRaw) + 1, 4, SMART_VALUE_U64, "Minutes"},
    {"Max Lifetime Temperature", offsetof(NVME_VU_EXT_SMART_TOSK, ucTemperatureRaw), 2, SMART_VALUE_U64, "Kelvin"},
    {"Min Lifetime Temperature", offsetof(NVME_VU_EXT_SMART_TOSK, ucTemperatureRaw) + 2, 2, SMART_VALUE_U64, "Kelvin"},
    {"Average Lifetime Temperature", offsetof(NVME_VU_EXT_SMART_TOSK, ucTemperatureRaw) + 4, 2, SMART_VALUE_U64,
     "Kelvin"},
    {"Max Power Consumption", offsetof(NVME_VU_EXT_SMART_TOSK, ucPowerRaw), 2, SMART_VALUE_U64, "Watts"},
    {"Min Power Consumption", offsetof(NVME_VU_EXT_SMART_TOSK, ucPowerRaw) + 2, 2, SMART_VALUE_U64, "Watts"},
    {"Average Power Consumption", offsetof(NVME_VU_EXT_SMART_TOSK, ucPowerRaw) + 4, 2, SMART_VALUE_U64, "Watts"},
    {"Power Protection Status", offsetof(NVME_VU_EXT_SMART_TOSK, ucPowerLossNorm), 2, SMART_VALUE_U64, "Percent"},
    {"Average Erase Cycles", offsetof(NVME_VU_EXT_SMART_TOSK, ucWearLevelRaw) + 4, 2, SMART_VALUE_U64, "Cycles"},
    {"Number of Host Writes", offsetof(NVME_VU_EXT_SMART_TOSK, ucHostWritesRaw), 2, SMART_VALUE_U64, "Gigabytes"},
};

// Fixes the record type, so a row below names only its field and cannot mix in a field of another
// log. The macro is undefined after the table, which keeps the one-letter name out of the rest of
// the code.
#define M(name, field, kind, unit) SMART_FIELD(name, MIROVELLE_EXTENDED_SMART_LOG, field, kind, unit)
// The value kind has to match the field's width in the log structure. Here the two 128-bit values
// use the counter kind, while kPellwick2Rows shows the same headings with the hex kind, so the two
// tables cannot be merged although their headings agree.
const SMART_FIELD_ROW kMirovelleRows[] = {
    M("Grown Bad Block Count", uiGrownBadBlockCount, SMART_VALUE_U32, "Count"),
    M("Erase Fail count", ullEraseFailCount, SMART_VALUE_U64, "Count"),
    M("Program Fail Counts", ullProgramFailCounts, SMART_VALUE_COUNTER128, "Count"),
    M("Total Bytes Written", ullTotalBytesWritten, SMART_VALUE_COUNTER128, "Bytes"),
    M("User Block Min Erase Count", uiUserBlockMinEraseCount, SMART_VALUE_U32, "Count"),
    M("User Block Avg Erase Count", uiUserBlockAvgEraseCount, SMART_VALUE_U32, "Count"),
    M("User Block Max Erase Count", uiUserBlockMaxEraseCount, SMART_VALUE_U32, "Count"),
};
#undef M

// Same pattern as above, bound to the Galdo record.
#define G(name, field, kind, unit) SMART_FIELD(name, GALDO_EXTENDED_SMART_LOG, field, kind, unit)
// Galdo keeps its erase and program failures in 32 bits and its byte totals in 64, narrower than
// in the Mirovelle table. The three User Block headings take their numbers from the uiSuperBlock
// fields, so searching for a field by its heading fails here.
const SMART_FIELD_ROW kGaldoRows[] = {
    G("Grown Bad Block Count", uiGrownBadBlockCount, SMART_VALUE_U32, "Count"),
    G("Erase Fail count", uiEraseFailCount, SMART_VALUE_U32, "Count"),
    G("Program Fail Counts", uiProgramFailCounts, SMART_VALUE_U32, "Count"),
    G("Total Bytes Written", ullTotalBytesWritten, SMART_VALUE_U64, "Bytes"),
    G("Total bytes read", ullTotalBytesRead, SMART_VALUE_U64, "Bytes"),
    G("User Block Min Erase Count", uiSuperBlockMinEraseCount, SMART_VALUE_U32, "Count"),
    G("User Block Avg Erase Count", uiSuperBlockAvgEraseCount, SMART_VALUE_U32, "Count"),
    G("User Block Max Erase Count", uiSuperBlockMaxEraseCount, SMART_VALUE_U32, "Count"),
    G("SLC Lifetime Used", usSLCLifetimeUsed, SMART_VALUE_U16, "% Lifetime Used"),
    G("TLC Lifetime Used", usTLCLifetimeUsed, SMART_VALUE_U16, "% Lifetime Used"),
    G("Unmapped LBA Count", ullUnmappedLBACount, SMART_VALUE_U64, "Count"),
};
#undef G

// Bound to the Pellwick2 record, whose field names repeat those of Mirovelle; only the type given
// here keeps the offsets apart.
#define P(name, field, kind, unit) SMART_FIELD(name, PELLWICK2OMRA_EXTENDED_SMART, field, kind, unit)
// These are the headings of kMirovelleRows in the same order. The difference is the hex kind of
// the two 128-bit rows, which must stay as long as the log stores them in that form.
const SMART_FIELD_ROW kPellwick2Rows[] = {
    P("Grown Bad Block Count", uiGrownBadBlockCount, SMART_VALUE_U32, "Count"),
    P("Erase Fail count", ullEraseFailCount, SMART_VALUE_U64, "Count"),
    P("Program Fail Counts", ullProgramFailCounts, SMART_VALUE_HEX128, "Count"),
    P("Total Bytes Written", ullTotalBytesWritten, SMART_VALUE_HEX128, "Bytes"),
    P("User Block Min Erase Count", uiUserBlockMinEraseCount, SMART_VALUE_U32, "Count"),
    P("User Block Avg Erase Count", uiUserBlockAvgEraseCount, SMART_VALUE_U32, "Count"),
    P("User Block Max Erase Count", uiUserBlockMaxEraseCount, SMART_VALUE_U32, "Count"),
};
#undef P

// Bound to the SabruneV record and dropped again after its table.
#define S(name, field, kind, unit) SMART_FIELD(name, SABRUNEV_EXTENDED_SMART_LOG, field, kind, unit)
// Row positions count here: kSabruneVJsonOrder refers to these 21 rows by index, 0 to 20. A row
// added, removed or moved needs the same change in that list, or the JSON form shows rows twice,
// misses some or reads past the table.
const SMART_FIELD_ROW kSabruneVRows[] = {
    S("Grown Bad Block Count", uiGrownBadBlockCount, SMART_VALUE_U32, "Count"),
    S("Erase Fail count", ullEraseFailCount, SMART_VALUE_U64, "Count"),
    S("Program Fail Counts", ullProgramFailCounts, SMART_VALUE_HEX128, "Count"),
    S("Total Bytes Written", ullTotalBytesWritten, SMART_VALUE_HEX128, "Bytes"),
    S("Total bytes read", ullTotalBytesRead, SMART_VALUE_HEX128, "Bytes"),
    S("Host Write GB Count HMB On", uiHostWriteGBCountHMBOn, SMART_VALUE_U32, "GB"),
    S("Host Write GB Count HMB Off", uiHostWriteGBCountHMBOff, SMART_VALUE_U32, "GB"),
    S("Host Read GB Count HMB On", uiHostReadGBCountHMBOn, SMART_VALUE_U32, "GB"),
    S("Host Read GB Count HMB Off", uiHostReadGBCountHMBOff, SMART_VALUE_U32, "GB"),
    S("Power On Hour HMB On", uiPowerOnHourHMBOn, SMART_VALUE_U32, "Hours"),
    S("Power On Hour HMB Off", uiPowerOnHourHMBOff, SMART_VALUE_U32, "Hours"),
    S("Table Erase Count HMB On", uiTableEraseCountHMBOn, SMART_VALUE_U32, "Count"),
    S("Table Erase Count HMB Off", uiTableEraseCountHMBOff, SMART_VALUE_U32, "Count"),
    S("Enter PS4 Count HMB On", uiEnterPS4CountHMBOn, SMART_VALUE_U32, "Count"),
    S("Enter PS4 Count HMB Off", uiEnterPS4CountHMBOff, SMART_VALUE_U32, "Count"),
    S("HMB Corruption Count", uiHMBCorruptionCount, SMART_VALUE_U32, "Count"),
    S("HMB Reset Count", uiHMBResetCount, SMART_VALUE_U32, "Count"),
    S("Abnormal Powercycle Count", uiAbnormalPowerCycleCount, SMART_VALUE_U32, "Count"),
    S("User Block Min Erase Count", uiUserBlockMinEraseCount, SMART_VALUE_U32, "Count"),
    S("User Block Avg Erase Count", uiUserBlockAvgEraseCount, SMART_VALUE_U32, "Count"),
    S("User Block Max Erase Count", uiUserBlockMaxEraseCount, SMART_VALUE_U32, "Count"),
};
#undef S
// The JSON form lists the PS4-off row after the HMB counters.
const size_t kSabruneVJsonOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 14, 18, 19, 20};

// N is deduced from the array, so the row count handed on cannot drift from the table. pJsonOrder
// carries no length of its own: a list given here must hold N indexes, each below N.
template <size_t N>
void PrintRows(const void* pRecord, const SMART_FIELD_ROW (&rows)[N], bool bVerbose, int* NVMEAttr,
               const size_t* pJsonOrder = nullptr) {
  static_assert(N > 0, "a log shows rows");
  PrintSmartFieldRows(nullptr, Bytes(pRecord), rows, N, bVerbose, NVMEAttr, pJsonOrder);
}

}  // namespace

// One row with the whole-number ratio of flash writes to host writes. The drive and the options
// are unnamed parameters, so callers may pass null for them.
QPX_STATUS DisplayVormelExtendedSmart(DRIVE_INFO*, NVME_VU_EXT_SMART_VORMEL_DATA sSmart, COMMONVARIABLES*,
                                      int* NVMEAttr) {
  const uint32_t flash = sSmart.LIFETIME_WRITES_TO_FLASH.Raw0_3;
  const uint32_t host = sSmart.LIFETIME_WRITE_FROM_HOST.Raw0_3;
  // The division drops the fraction: 350 flash units over 100 host units give 3, and 50 over 100
  // give 0. A drive without host writes also shows 0, which avoids dividing by zero.
  const uint32_t wamp = host ? flash / host : 0;
  PrintSmartValueRow(nullptr, "WAmp", SMART_VALUE_U32, {wamp, 0}, "Gigabytes", false, NVMEAttr);
  return QPX_STATUS_SUCCESS;
}

// The record arrives as a copy, and the rows are printed from that copy before it goes out of
// scope.
QPX_STATUS DisplayToskExtendedSmart(DRIVE_INFO*, NVME_VU_EXT_SMART_TOSK sSmart, COMMONVARIABLES*, int* NVMEAttr) {
  // Several Tosk raw fields pack more than one value, hence the offsets written by hand in the
  // table: ucTemperatureRaw holds the maximum at byte 0, the minimum at byte 2 and the average at
  // byte 4, two bytes each. The fixed false leaves the rows unaffected by -V.
  PrintRows(&sSmart, kToskRows, false, NVMEAttr);
  return QPX_STATUS_SUCCESS;
}

// Unlike the Vormel and Tosk displays, this one reads the verbosity from the options, so
// pCommonVariables must not be null.
QPX_STATUS DisplayMIROVELLEExtendedSmart(DRIVE_INFO*, const MIROVELLE_EXTENDED_SMART_LOG& sSmart,
                                         COMMONVARIABLES* pCommonVariables, int* NVMEAttr) {
  PrintRows(&sSmart, kMirovelleRows, pCommonVariables->bIsSMARTVerbositySet, NVMEAttr);
  return QPX_STATUS_SUCCESS;
}

// Also needs valid options. The log is passed by value, so the caller's record stays untouched.
QPX_STATUS DisplayGaldoExtendedSmart(DRIVE_INFO*, GALDO_EXTENDED_SMART_LOG sSmart, COMMONVARIABLES* pCommonVariables,
                                     int* NVMEAttr) {
  PrintRows(&sSmart, kGaldoRows, pCommonVariables->bIsSMARTVerbositySet, NVMEAttr);
  return QPX_STATUS_SUCCESS;
}

// Takes the record by pointer and hands it on unchecked, so pSMART must point to a complete log.
// With no status to return, callers cannot learn anything from this call.
void DisplayPellwick2ExtendedSmart(DRIVE_INFO*, PELLWICK2OMRA_EXTENDED_SMART* pSMART,
                                   COMMONVARIABLES* pCommonVariables, int* NVMEAttr) {
  PrintRows(pSMART, kPellwick2Rows, pCommonVariables->bIsSMARTVerbositySet, NVMEAttr);
}

QPX_STATUS DisplaySabruneVExtendedSmart(PDRIVE_INFO, SABRUNEV_EXTENDED_SMART_LOG sSABRUNEVExtSmart,
                                        PCOMMONVARIABLES pCommonVariables, int* NVMEAttr) {
  // The one display with its own JSON order. Row 14, Enter PS4 Count HMB Off, moves behind row 17,
  // Abnormal Powercycle Count; the other rows keep their sequence.
  PrintRows(&sSABRUNEVExtSmart, kSabruneVRows, pCommonVariables->bIsSMARTVerbositySet, NVMEAttr, kSabruneVJsonOrder);
  return QPX_STATUS_SUCCESS;
}
