/*
 * Reads one NVMe feature from a drive and prints it as a table with Current, Default and Saved
 * columns. DisplayNvmeGetFeatureData checks the feature number, and ReadFeature decides whether it
 * takes one read, one per namespace or a series over the temperature sensors. ReadAndShow then
 * pairs NvmeGetFeatureInfo, which fills a GET_FEATURE_INFO, with DisplayGetFeatureInfo, which
 * prints from that structure alone. Two file-wide flags keep headings from repeating across those
 * calls.
 */
#include "cli/nvme_feature_display.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "base/log.h"
#include "base/printer.h"
#include "base/byte_fields.h"
#include "cli/list_print.h"
#include "cli/nvme_drive_values.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_drive_checks.h"

namespace {

constexpr unsigned int NVME_FEATURE_ERROR_RECOVERY = 0x05;
// The shifted select is added to the feature number to form one dword: the saved value of feature
// 4 is requested as 0x204.
constexpr unsigned int kSelectShift = 8;  // CDW10 bits 10:8
// Select 0 would add nothing to the dword, which is why the read of the current value passes the
// plain feature number.
enum { SELECT_CURRENT = 0, SELECT_DEFAULT = 1, SELECT_SAVED = 2, SELECT_CAPABILITIES = 3 };

// Supported capabilities (select 3) bits.
constexpr uint32_t kCapabilitySaveable = 0x1;
constexpr uint32_t kCapabilityNamespaceSpecific = 0x2;
constexpr uint32_t kCapabilityChangeable = 0x4;

constexpr uint32_t kThresholdTempSelectShift = 16;  // TMPSEL, CDW11 bits 19:16
constexpr uint32_t kThresholdTypeUnder = 0x100000;  // THSEL 01b, CDW11 bits 21:20
constexpr int kTemperatureSensors = 9;              // composite and sensors 1-8

constexpr size_t kLbaRangeEntrySize = 64;
constexpr size_t kApstEntrySize = 8;
// The 256 bytes of the APST data hold 32 entries: power states 0-31.
constexpr unsigned int kApstLastPowerState = NVME_FEATURE_APST_DATA_SIZE / kApstEntrySize - 1;

// Indexed by feature number, so the order matters; the entry at 0 makes number 1 line up with
// "Arbitration".
const char* const kFeatureNames[] = {
    "Reserved", "Arbitration", "Power Management", "LBA Range Type", "Temperature Threshold",
    "Error Recovery", "Volatile Write Cache", "Number of Queues", "Interrupt Coalescing",
    "Interrupt Vector Configuration", "Write Atomicity", "Asynchronous Event Configuration",
    "Autonomous Power State Transition", "Host Memory Buffer"};

// Indexed by the temperature select value, with the composite temperature at 0 and sensor n at n.
const char* const kSensorNames[kTemperatureSensors] = {
    "Composite Temp(C)", "Temp Sensor 1 (C)", "Temp Sensor 2 (C)", "Temp Sensor 3 (C)", "Temp Sensor 4 (C)",
    "Temp Sensor 5 (C)", "Temp Sensor 6 (C)", "Temp Sensor 7 (C)", "Temp Sensor 8 (C)"};

// Asynchronous event notices, bits 8 to 14 of feature 0Bh.
const char* const kNoticeNames[] = {
    "Namespace Attribute Notices", "Firmware Activation Notices", "Telemetry Log Notices",
    "Asymmetric NS Access change Notices", "Predictable Latency Event Aggregate Log Change Notices",
    "LBA Status Information Notices", "Endurance Group Event Aggregate Log Change Notices"};
constexpr int kFirstNoticeBit = 8;

// Set by the first heading and not cleared here, so the tables of several namespaces or sensors
// share one heading.
bool gbIsFeatureHeadingPrinted = false;
// Separate from the feature heading because the column titles belong to the temperature table,
// whose rows arrive in separate DisplayGetFeatureInfo calls.
bool gbIsTemperatureHeadingPrinted = false;

// The three column texts: current, default, saved.
typedef struct _FEATURE_COLUMNS {
  std::string astrText[3];
} FEATURE_COLUMNS;

// The format must hold exactly one conversion for an unsigned long long, such as %llu or %llx; a
// narrower one would not match the argument passed.
std::string Format(const char* strFormat, unsigned long long ullValue) {
  char strText[100];
  snprintf(strText, sizeof(strText), strFormat, ullValue);
  return strText;
}

std::string Decimal(long long llValue) { return std::to_string(llValue); }

// Columns from the three completion values; Default and Saved are "NA"
// without the select field.
FEATURE_COLUMNS ValueColumns(const GET_FEATURE_INFO& info, const std::function<std::string(uint32_t)>& fnText) {
  FEATURE_COLUMNS columns;
  columns.astrText[0] = fnText(info.uiCurVal);
  // Without select support the default and saved members were not all read, so fnText is not run
  // on them and a zero cannot pass for a drive's value.
  columns.astrText[1] = info.bGfSelectSupport ? fnText(info.uiDefVal) : "NA";
  columns.astrText[2] = info.bGfSelectSupport ? fnText(info.uiSavedVal) : "NA";
  return columns;
}

// Columns from an entry of the three data buffers.
FEATURE_COLUMNS BufferColumns(const GET_FEATURE_INFO& info, size_t nOffset,
                              const std::function<std::string(const unsigned char*)>& fnText) {
  FEATURE_COLUMNS columns;
  // No bounds or null checks happen here: the caller must have attached buffers and must pass an
  // offset whose whole entry lies inside them.
  columns.astrText[0] = fnText(info.pCurBuf + nOffset);
  columns.astrText[1] = info.bGfSelectSupport ? fnText(info.pDefBuf + nOffset) : "NA";
  columns.astrText[2] = info.bGfSelectSupport ? fnText(info.pSavBuf + nOffset) : "NA";
  return columns;
}

// A field of the value; a zero-based field (the drive counts from 0) is shown
// plus one.
std::function<std::string(uint32_t)> Bits(unsigned int uiShift, uint32_t uiMask, bool bZeroBased = false) {
  // The shift and mask are captured by value because the returned function outlives this call.
  // With shift 16, mask 0xFFFF and the zero-based flag, 0x001F0000 gives 31 + 1 = 32.
  return [=](uint32_t uiValue) { return Decimal(((uiValue >> uiShift) & uiMask) + (bZeroBased ? 1 : 0)); };
}

// The format must take four strings in this order: the label, then the current, default and saved
// texts.
void PrintRow(const char* strFormat, const char* strLabel, const FEATURE_COLUMNS& columns) {
  PrintListText(strFormat, strLabel, columns.astrText[0].c_str(), columns.astrText[1].c_str(),
                columns.astrText[2].c_str());
}

// The column heading: the row format with three blanks in place of " : ".
void PrintColumnHeading(const char* strRowFormat) {
  std::string strFormat(strRowFormat);
  const size_t nColon = strFormat.find(" : ");
  // Equal lengths keep the titles above their columns, since the empty label is still padded to
  // the label width of the rows.
  if (nColon != std::string::npos) strFormat.replace(nColon, 3, "   ");
  PrintListText(strFormat.c_str(), "", "Current", "Default", "Saved");
}

void PrintFeatureHeading(unsigned int fid, const GET_FEATURE_INFO& info) {
  if (gbIsFeatureHeadingPrinted) return;
  gbIsFeatureHeadingPrinted = true;
  // A number past the end of the table gets an empty name instead of an out-of-range read.
  const char* strName = fid < sizeof(kFeatureNames) / sizeof(kFeatureNames[0]) ? kFeatureNames[fid] : "";
  PrintListText("\n%-15s : %s \n", "Feature", strName);
  // The capability bits mean something only after all the select reads succeeded; otherwise they
  // could be zero and would wrongly print as "No" and "Controller".
  const bool bKnown = info.bGfSelectSupport;
  const uint32_t uiCap = info.uiCapVal;
  PrintListText("%-15s : %s \n", "Saveable",
                !bKnown ? "Not Supported" : (uiCap & kCapabilitySaveable) ? "Yes" : "No");
  PrintListText("%-15s : %s \n", "Changeable",
                !bKnown ? "Not Supported" : (uiCap & kCapabilityChangeable) ? "Yes" : "No");
  PrintListText("%-15s : %s \n", "Specific to",
                !bKnown ? "Not Supported" : (uiCap & kCapabilityNamespaceSpecific) ? "Namespace" : "Controller");
}

void PrintArbitration(const GET_FEATURE_INFO& info) {
  const char* strFormat = "%-25s : %-15s %-15s %-15s\n";
  PrintColumnHeading(strFormat);
  PrintRow(strFormat, "Arbitration Burst", ValueColumns(info, [](uint32_t v) {
             // The low three bits are an exponent: 3 prints 1 << 3 = 8, while 7 is the special
             // value for no limit.
             const uint32_t uiBurst = v & 0x7;
             return uiBurst == 0x7 ? std::string("Unlimited") : Decimal(1u << uiBurst);
           }));
  PrintRow(strFormat, "Low Priority Weight", ValueColumns(info, Bits(8, 0xFF)));
  PrintRow(strFormat, "Medium Priority Weight", ValueColumns(info, Bits(16, 0xFF)));
  PrintRow(strFormat, "High Priority Weight", ValueColumns(info, Bits(24, 0xFF)));
}

void PrintLbaRanges(const GET_FEATURE_INFO& info) {
  const char* strFormat = "    %-30s : %-10s %-10s %-10s\n";
  PrintColumnHeading(strFormat);
  PrintListText("Namespace #%d\n", info.nNamespaceId);
  PrintRow(strFormat, "Number of LBA Ranges",
           ValueColumns(info, [](uint32_t v) { return Decimal((v & 0x3F) + 1); }));
  const unsigned int uiLastRange = info.uiCurVal & 0x3F;  // at most 63: the 64 entries of 4,096 bytes
  // The current value sets the number of entries printed. Default and Saved show the same entry
  // numbers, even where their own range counts in the row above differ.
  for (unsigned int r = 0; r <= uiLastRange; ++r) {
    // Range 2 starts at byte 128. Within an entry, byte 0 is the type, byte 1 the attribute bits,
    // bytes 16-23 the starting block and bytes 24-31 the block count.
    const size_t nEntry = r * kLbaRangeEntrySize;
    PrintListText("LBA Range #%u\n", r);
    PrintRow(strFormat, "Type", BufferColumns(info, nEntry, [](const unsigned char* p) { return Format("0x%llx", p[0]); }));
    PrintRow(strFormat, "Attribute - Overwritten",
             BufferColumns(info, nEntry, [](const unsigned char* p) { return Decimal(p[1] & 0x1); }));
    PrintRow(strFormat, "Attribute - Hidden",
             BufferColumns(info, nEntry, [](const unsigned char* p) { return Decimal((p[1] >> 1) & 0x1); }));
    PrintRow(strFormat, "Starting LBA", BufferColumns(info, nEntry, [](const unsigned char* p) {
               return Format("%llu", LittleEndianField(p + 16, 8));
             }));
    PrintRow(strFormat, "Number of Logical Blocks", BufferColumns(info, nEntry, [](const unsigned char* p) {
               return Format("%llu", LittleEndianField(p + 24, 8) + 1);  // zero-based on the drive
             }));
  }
}

void PrintTemperatureThreshold(const GET_FEATURE_INFO& info) {
  if (!gbIsTemperatureHeadingPrinted) {
    gbIsTemperatureHeadingPrinted = true;
    PrintListText("%-22s     %-9s %-9s %-9s\n", "", "Current", "Default", "Saved");
  }
  // TMPTH is bits 15:0 in Kelvin; the drive may echo TMPSEL and THSEL above them.
  const FEATURE_COLUMNS columns =
      ValueColumns(info, [](uint32_t v) { return Decimal(NVMeKelvinToCelsius(static_cast<uint16_t>(v & 0xFFFF))); });
  // Type 0 is the over-temperature threshold. An under-temperature row leaves the sensor name
  // blank because it follows the named row of the same sensor; the range test also keeps the name
  // lookup inside its table.
  const bool bOver = info.ucThresTypeSelect == 0;
  const char* strSensor = bOver && info.ucThresTempSelect < kTemperatureSensors
                              ? kSensorNames[info.ucThresTempSelect] : "";
  PrintListText("%-17s - %s :   %-9s %-9s %-9s\n", strSensor, bOver ? "OT" : "UT", columns.astrText[0].c_str(),
                columns.astrText[1].c_str(), columns.astrText[2].c_str());
}

void PrintErrorRecovery(const GET_FEATURE_INFO& info) {
  const char* strFormat = "    %-50s : %-10s %-10s %-10s\n";
  PrintColumnHeading(strFormat);
  PrintListText("%s%d\n", "Namespace#", info.nNamespaceId);
  PrintRow(strFormat, "Time Limited Error Recovery", ValueColumns(info, Bits(0, 0xFF)));
  PrintRow(strFormat, "Deallocated/Unwritten Logical Block Error Enable", ValueColumns(info, Bits(16, 0x1)));
}

void PrintAsynchronousEvents(const GET_FEATURE_INFO& info) {
  const char* strFormat = "%-60s : %-10s %-10s %-10s\n";
  PrintColumnHeading(strFormat);
  PrintRow(strFormat, "SMART/Health Critical Warnings",
           ValueColumns(info, [](uint32_t v) { return Format("0x%llx", v & 0xFF); }));
  for (size_t i = 0; i < sizeof(kNoticeNames) / sizeof(kNoticeNames[0]); ++i) {
    // The name's position gives its bit, from index 0 at bit 8 to index 6 at bit 14, so the names
    // must stay in bit order without gaps.
    const unsigned int uiBit = kFirstNoticeBit + static_cast<unsigned int>(i);
    PrintRow(strFormat, kNoticeNames[i],
             ValueColumns(info, [=](uint32_t v) { return Format("%llx", (v >> uiBit) & 0x1); }));
  }
}

void PrintAutonomousPowerStates(const GET_FEATURE_INFO& info) {
  const char* strFormat = "%-40s : %-10s %-10s %-10s\n";
  const char* strEntryFormat = "    %-36s : %-10s %-10s %-10s\n";
  PrintColumnHeading(strFormat);
  PrintRow(strFormat, "Autonomous Power State Transition Enable", ValueColumns(info, Bits(0, 0x1)));
  // The power state count is zero-based, hence the inclusive loop below. The cap at 31 keeps reads
  // inside the 256-byte buffers, as entry 31 covers bytes 248-255.
  const unsigned int uiLast = info.ucNumPS < kApstLastPowerState ? info.ucNumPS : kApstLastPowerState;
  for (unsigned int p = 0; p <= uiLast; ++p) {
    const size_t nEntry = p * kApstEntrySize;
    PrintListText("PS#%u\n", p);
    // The target state sits in bits 7:3 of the first byte, so 0x20 prints 4.
    PrintRow(strEntryFormat, "Idle Transition Power State",
             BufferColumns(info, nEntry, [](const unsigned char* e) { return Decimal((e[0] >> 3) & 0x1F); }));
    // The time is the three bytes after the state, lowest byte first: E8 03 00 prints 1000, in
    // milliseconds.
    PrintRow(strEntryFormat, "Idle Time Prior to Transition",
             BufferColumns(info, nEntry, [](const unsigned char* e) { return Decimal(LittleEndianField(e + 1, 3)); }));
  }
}

// The features of one value shown as fields of the 32-bit value.
typedef struct _VALUE_FIELD {
  const char* strLabel;
  unsigned int uiShift;
  // Applied after the shift, so it is written as if the field began at bit 0.
  uint32_t uiMask;
  bool bZeroBased;
} VALUE_FIELD;

// nFields must match the length of the table. DisplayGetFeatureInfo passes it as a literal, so
// adding a field to a table means changing the count there too.
void PrintValueFields(const char* strFormat, const VALUE_FIELD* pFields, size_t nFields,
                      const GET_FEATURE_INFO& info) {
  PrintColumnHeading(strFormat);
  for (size_t i = 0; i < nFields; ++i) {
    const VALUE_FIELD& field = pFields[i];
    PrintRow(strFormat, field.strLabel, ValueColumns(info, Bits(field.uiShift, field.uiMask, field.bZeroBased)));
  }
}

// A value of 0x45 prints power state 5 from the low five bits and workload hint 2 from the three
// bits above.
const VALUE_FIELD kPowerManagement[] = {{"Power State", 0, 0x1F, false}, {"Workload Hint", 5, 0x7, false}};
// NSQA bits 15:0 and NCQA bits 31:16.
const VALUE_FIELD kNumberOfQueues[] = {{"Number of IO Submission Queues", 0, 0xFFFF, true},
                                       {"Number of IO Completion Queues", 16, 0xFFFF, true}};
// The threshold is zero-based but the time is not: 0x0207 prints a threshold of 8 and a time of 2,
// meaning 200 microseconds.
const VALUE_FIELD kInterruptCoalescing[] = {{"Aggregation Threshold", 0, 0xFF, true},
                                            {"Aggregation Time (100us)", 8, 0xFF, false}};
const VALUE_FIELD kWriteAtomicity[] = {{"Disable Normal", 0, 0x1, false}};

// Returns the status it reports, so a caller can print the message and leave in one statement. It
// reads the drive's identifier, so pDrive must not be null.
QPX_STATUS ReportUnknownFeature(const PDRIVE_INFO pDrive) {
  PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, pDrive->strDriveId, "Feature Id not supported",
                          gbIsSuppressSet, gfp);
  return QPX_STATUS_INVALID_PARAMETER;
}

// Three zeroed data buffers of one size that free themselves.
struct FEATURE_BUFFERS {
  // A failed allocation leaves a null pointer instead of throwing, so Allocated must be checked
  // before Clear or Attach. The empty parentheses after each array zero its bytes.
  explicit FEATURE_BUFFERS(size_t nSize)
      : nBytes(nSize), pCur(new (std::nothrow) unsigned char[nSize]()),
        pDef(new (std::nothrow) unsigned char[nSize]()), pSav(new (std::nothrow) unsigned char[nSize]()) {}
  bool Allocated() const { return pCur && pDef && pSav; }
  void Clear() {
    memset(pCur.get(), 0, nBytes);
    memset(pDef.get(), 0, nBytes);
    memset(pSav.get(), 0, nBytes);
  }
  // Lends the pointers without passing ownership, so the GET_FEATURE_INFO must not be used once
  // this object is gone.
  void Attach(GET_FEATURE_INFO* pInfo) {
    pInfo->pCurBuf = pCur.get();
    pInfo->pDefBuf = pDef.get();
    pInfo->pSavBuf = pSav.get();
  }
  size_t nBytes;
  std::unique_ptr<unsigned char[]> pCur, pDef, pSav;
};

// One read and, when it succeeds, its table.
QPX_STATUS ReadAndShow(PDRIVE_INFO pDrive, unsigned int fid, int nNsId, uint32_t uiCDW11, GET_FEATURE_INFO* pInfo) {
  const QPX_STATUS eStatus = NvmeGetFeatureInfo(pDrive, fid, nNsId, uiCDW11, pInfo);
  if (eStatus == QPX_STATUS_SUCCESS) DisplayGetFeatureInfo(fid, pInfo);
  return eStatus;
}

// Features 03h and 05h: one table per valid namespace. 0 without namespaces.
QPX_STATUS ShowPerNamespace(PDRIVE_INFO pDrive, unsigned int fid, FEATURE_BUFFERS* pBuffers) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  for (int n = 0; n < nvme.ucNumNamespaces && n < MAX_NVME_NAMESPACES; ++n) {
    if (!nvme.aNamespaces[n].bisValid) continue;
    GET_FEATURE_INFO info = {};
    if (pBuffers != nullptr) {
      // Clearing before each read keeps bytes the drive does not fill from showing the previous
      // namespace's ranges.
      pBuffers->Clear();
      pBuffers->Attach(&info);
    }
    // A failing namespace does not stop the ones after it. The status is replaced on each pass, so
    // the returned one belongs to the last valid namespace.
    eStatus = ReadAndShow(pDrive, fid, nvme.aNamespaces[n].ucNamespaceID, 0, &info);
  }
  return eStatus;
}

// Feature 04h: the over- and under-temperature threshold of each sensor the
// drive answers for. A failing read ends that sensor; only a failing first
// read of the composite temperature is the result.
QPX_STATUS ShowTemperatureThresholds(PDRIVE_INFO pDrive) {
  QPX_STATUS eResult = QPX_STATUS_SUCCESS;
  for (int nSensor = 0; nSensor < kTemperatureSensors; ++nSensor) {
    // Sensor 2 gives 0x20000 for the over-temperature read, and the under-temperature read below
    // adds the type bit to make 0x120000.
    const uint32_t uiCDW11 = static_cast<uint32_t>(nSensor) << kThresholdTempSelectShift;
    GET_FEATURE_INFO info = {};
    // The printer sees this structure and not CDW11, so the sensor, and below it the threshold
    // type, must be recorded here as well.
    info.ucThresTempSelect = static_cast<unsigned char>(nSensor);
    const QPX_STATUS eStatus = ReadAndShow(pDrive, NVME_FEATURE_TEMPERATURE_THRESHOLD, 0, uiCDW11, &info);
    if (eStatus != QPX_STATUS_SUCCESS) {
      if (nSensor == 0) eResult = eStatus;
      // Skipping the under-temperature read as well avoids a row without a sensor name, since the
      // name is printed on the over-temperature row.
      continue;
    }
    GET_FEATURE_INFO under = {};
    under.ucThresTempSelect = static_cast<unsigned char>(nSensor);
    under.ucThresTypeSelect = 1;
    // The status is dropped on purpose: a sensor that answers for the over-temperature threshold
    // alone just has no second row.
    ReadAndShow(pDrive, NVME_FEATURE_TEMPERATURE_THRESHOLD, 0, uiCDW11 | kThresholdTypeUnder, &under);
  }
  return eResult;
}

// These features need one read with namespace 0, CDW11 0 and no data buffer. A number added here
// also needs a case in DisplayGetFeatureInfo, or only its heading is printed.
bool IsValueFeature(unsigned int fid) {
  switch (fid) {
    case 1: case 2: case 6: case 7: case 8: case 10: case 11: return true;
    default: return false;
  }
}

QPX_STATUS ReadFeature(PDRIVE_INFO pDrive, unsigned int fid) {
  if (IsValueFeature(fid)) {
    GET_FEATURE_INFO info = {};
    return ReadAndShow(pDrive, fid, 0, 0, &info);
  }
  switch (fid) {
    case NVME_FEATURE_LBA_RANGE_TYPE: {
      // Declared in this scope so that the buffers outlive all the reads and tables made by
      // ShowPerNamespace.
      FEATURE_BUFFERS buffers(NVME_FEATURE_DATA_SIZE);
      if (!buffers.Allocated()) return QPX_STATUS_SUCCESS;
      return ShowPerNamespace(pDrive, fid, &buffers);
    }
    case NVME_FEATURE_TEMPERATURE_THRESHOLD:
      return ShowTemperatureThresholds(pDrive);
    case NVME_FEATURE_ERROR_RECOVERY:
      // This feature is decoded from the completion value alone, so no buffers are passed and the
      // pointers stay null.
      return ShowPerNamespace(pDrive, fid, nullptr);
    case NVME_FEATURE_AUTONOMOUS_POWER_STATE: {
      FEATURE_BUFFERS buffers(NVME_FEATURE_APST_DATA_SIZE);
      if (!buffers.Allocated()) return QPX_STATUS_SUCCESS;
      GET_FEATURE_INFO info = {};
      // The printer takes the number of entries to show from the identify data, because it has no
      // access to the drive record.
      info.ucNumPS = pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucNPSS;
      buffers.Attach(&info);
      return ReadAndShow(pDrive, fid, 0, 0, &info);
    }
    default:
      // DisplayNvmeGetFeatureData turns this status into the message for an unsupported feature.
      return QPX_STATUS_INVALID_PARAMETER;
  }
}

}  // namespace

QPX_STATUS NvmeGetFeatureInfo(PDRIVE_INFO pDrive, unsigned int fid, int nNsId, uint32_t uiCDW11,
                              PGET_FEATURE_INFO pInfo) {
  // The caller should pass a zeroed structure with buffers already attached if the feature returns
  // data; bGfSelectSupport is not cleared here, only set at the end.
  if (pDrive == nullptr || pInfo == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  pInfo->nNamespaceId = nNsId;
  const uint32_t uiNamespace = static_cast<uint32_t>(nNsId);
  QPX_STATUS eStatus = static_cast<QPX_STATUS>(
      NVMEGetFeatures(pDrive, fid, &pInfo->uiCurVal, pInfo->pCurBuf, uiNamespace, uiCDW11));
  // The current value decides the result of the whole call. The reads after it can only add the
  // other columns.
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage("NvmeGetFeatureInfo", LOGLEVEL_WARNING, "GetFeatures failed for SELECT: Current\n");
    return eStatus;
  }
  const uint16_t usONCS = pDrive->NVMEDriveInfo.sControllerIdentify.nvm_command_capabilties.usONCS;
  // The drive reports here whether it accepts the select field at all. Without it the extra reads
  // are skipped and the other two columns print "NA".
  if ((usONCS & NVME_ONCS_SAVE_SELECT) == 0) return QPX_STATUS_SUCCESS;
  // Ties each select to the members that receive its result. Capabilities come back in the
  // completion value, so that row has no buffer.
  const struct {
    unsigned int uiSelect;
    uint32_t* puiValue;
    unsigned char* pBuffer;
    const char* strName;
  } kSelects[] = {{SELECT_DEFAULT, &pInfo->uiDefVal, pInfo->pDefBuf, "Default"},
                  {SELECT_SAVED, &pInfo->uiSavedVal, pInfo->pSavBuf, "Saved"},
                  {SELECT_CAPABILITIES, &pInfo->uiCapVal, nullptr, "Capabilities"}};
  for (const auto& select : kSelects) {
    eStatus = static_cast<QPX_STATUS>(NVMEGetFeatures(pDrive, fid + (select.uiSelect << kSelectShift),
                                                      select.puiValue, select.pBuffer, uiNamespace, uiCDW11));
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage("NvmeGetFeatureInfo", LOGLEVEL_WARNING, "GetFeatures failed for SELECT: %s\n", select.strName);
      // The current value is already good, so this is still a success. The flag stays unset, which
      // hides even a default value that was read before the failure.
      return QPX_STATUS_SUCCESS;
    }
  }
  // Set after all three reads, because the printers treat it as proof that the default, saved and
  // capability members are all filled.
  pInfo->bGfSelectSupport = true;
  return QPX_STATUS_SUCCESS;
}

void DisplayGetFeatureInfo(unsigned int fid, const GET_FEATURE_INFO* pInfo) {
  if (pInfo == nullptr) return;
  const GET_FEATURE_INFO& info = *pInfo;
  // Comes before the switch, so a number without a case below still gets its heading if none was
  // printed earlier.
  PrintFeatureHeading(fid, info);
  switch (fid) {
    case 1: PrintArbitration(info); break;
    case 2: PrintValueFields("%-25s : %-15s %-15s %-15s\n", kPowerManagement, 2, info); break;
    case 3: PrintLbaRanges(info); break;
    case 4: PrintTemperatureThreshold(info); break;
    case 5: PrintErrorRecovery(info); break;
    case 6: {
      const char* strFormat = "%-25s : %-15s %-15s %-15s\n";
      PrintColumnHeading(strFormat);
      PrintRow(strFormat, "Volatile Write Cache",
               ValueColumns(info, [](uint32_t v) { return std::string(v & 0x1 ? "Enabled" : "Disabled"); }));
      break;
    }
    case 7: PrintValueFields("%-35s : %-15s %-15s %-15s\n", kNumberOfQueues, 2, info); break;
    case 8: PrintValueFields("%-25s : %-15s %-15s %-15s\n", kInterruptCoalescing, 2, info); break;
    case 10: PrintValueFields("%-25s : %-15s %-15s %-15s\n", kWriteAtomicity, 1, info); break;
    case 11: PrintAsynchronousEvents(info); break;
    case 12: PrintAutonomousPowerStates(info); break;
    default: break;
  }
}

QPX_STATUS DisplayNvmeGetFeatureData(PDRIVE_INFO pDrive, unsigned int fid) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // Refused before any command reaches the drive. Number 9 has a name in the table, but neither a
  // read path nor a printer.
  if (fid == 0 || fid == 9 || fid > 12) return ReportUnknownFeature(pDrive);
  const QPX_STATUS eStatus = ReadFeature(pDrive, fid);
  // Also catches a read that itself returns this status, so both cases give the same message.
  if (eStatus == QPX_STATUS_INVALID_PARAMETER) return ReportUnknownFeature(pDrive);
  // The drive rejected a number this program knows, so the message differs from the one above.
  // Other failures are returned without a message from this function.
  if (eStatus == QPX_STATUS_NVME_ERROR_INVALID_FIELD) {
    PrintErrorMessageCommon(eStatus, pDrive->strDriveId, "Feature Id not supported by drive/driver",
                            gbIsSuppressSet, gfp);
  }
  return eStatus;
}
