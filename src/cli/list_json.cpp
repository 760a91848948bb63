/*
 * Turns each drive into a cJSON object, renders it as text through the layout tables and appends
 * that text to the JSON file, the console or both. A listing runs BeginQPXListJSON, then
 * DisplayQPXListJSONDriveDetails per drive, then EndQPXListJSON. Begin resets two flags, each
 * written drive updates them, and End closes what they show as opened: gbIsFirstListDrive follows
 * the file and gbIsConsoleArrayOpen the console. Between drives a stream ends inside an open
 * object, so its text is complete only after End.
 */
#include "cli/list_json.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "base/text_utils.h"
#include "catalogue/sata_attribute_catalogue.h"
#include "base/byte_fields.h"
#include "cli/drive_detail_printer.h"
#include "cli/json_layout.h"
#include "cli/json_text.h"
#include "cli/list_command.h"
#include "cli/run_globals.h"
#include "cli/temperature_line.h"
#include "cmdset/ata_smart_trip.h"
#include "cmdset/nvme_drive_checks.h"
#include "cmdset/nvme_log_page.h"
#include "drive/customer_detection.h"

namespace {

// The drive array: the first object opens on the array's line, each later
// one after the previous one's brace; the last closes with the array.
const char kArrayOpening[] = "\"drives\" :[{";
// Only the file gets this outer brace, matched by the last one in kFileClosing; the console's
// array is printed without it.
const char kFileOpening[] = "{\n";
// Closes the previous drive's object before opening the next, which is why a drive's own text
// carries no braces.
const char kNextDrive[] = "\n},\n    {\n";
const char kConsoleClosing[] = "\n    }\n]";
const char kFileClosing[] = "\n    }\n]}";

// A drive array has been printed on the console.
bool gbIsConsoleArrayOpen = false;

// A null pointer and an empty name both mean that no file is wanted.
bool HasFileName(const char* strJsonFileName) { return strJsonFileName != nullptr && strJsonFileName[0] != '\0'; }

// The array size bounds the read, so a field filled to its last byte without a terminator is
// copied in full and no further.
template <size_t N>
std::string FieldText(const char (&strField)[N]) {
  return std::string(strField, strnlen(strField, N));
}

// Trailing blanks removed from a text field of the record, which may fill
// its array without a terminator.
template <size_t N>
void TrimFieldEnd(char (&strField)[N]) {
  // Blanks are overwritten with terminators from the end backwards. The index stays below N even
  // for a full field, and the cast matters because isspace is undefined for negative char values.
  size_t nLength = strnlen(strField, N);
  while (nLength > 0 && isspace(static_cast<unsigned char>(strField[nLength - 1]))) strField[--nLength] = '\0';
}

void AddText(cJSON* pObject, const char* strKey, const std::string& strValue) {
  cJSON_AddStringToObject(pObject, strKey, strValue.c_str());
}

// Numbers are stored as JSON strings, so 70 becomes "70"; a reader of the listing has to convert
// them.
void AddNumber(cJSON* pObject, const char* strKey, long long llValue) {
  AddText(pObject, strKey, std::to_string(llValue));
}

// Text keeps all 64 bits. cJSON holds its numbers as double, which is exact for whole numbers only
// up to 2^53.
void AddUnsigned(cJSON* pObject, const char* strKey, unsigned long long ullValue) {
  AddText(pObject, strKey, std::to_string(ullValue));
}

// Adds a new object to the array and answers it.
cJSON* AddObject(cJSON* pArray) {
  // The array takes ownership of the object. The returned pointer is borrowed for adding members
  // and must not be deleted by the caller.
  cJSON* pObject = cJSON_CreateObject();
  cJSON_AddItemToArray(pArray, pObject);
  return pObject;
}

// A match anywhere in the model number counts, and it is case-sensitive: "QVFD" is found inside a
// longer name, "qvfd" is not.
bool IsQuveraModelNumber(const std::string& strModel) {
  return strModel.find("Quvera") != std::string::npos || strModel.find("QVFD") != std::string::npos ||
         strModel.find("GUFD") != std::string::npos;
}

void AddDriverInfo(const DRIVE_INFO* pDrive, cJSON* pObject) {
  cJSON* pDriver = cJSON_AddObjectToObject(pObject, "driverInfo");
  const DRIVER_INFO& driver = pDrive->sDriver;
  AddText(pDriver, "hostName", FieldText(driver.strHostName));
  AddText(pDriver, "osVersion", FieldText(driver.strOperatingSystem));
  AddText(pDriver, "driverName", FieldText(driver.strDriverName));
  AddText(pDriver, "driverVersion", FieldText(driver.strDriverVersion));
}

// ---- SMART members -----------------------------------------------------------

// One object per attribute slot in use; the first object belongs to slot 0
// and stays empty when that slot is.
void AddSataSmart(PDRIVE_INFO pDrive, cJSON* pArray) {
  // Keeps a defined value for the name lookup below if the detection sets nothing.
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  const SATA_DRIVE_INFO& sata = pDrive->SataDriveInfo;
  cJSON* pCurrent = AddObject(pArray);
  for (int i = 0; i < MAX_SMART_ATTRIBUTES; ++i) {
    const SATA_SMART_ATTRIBUTE& attribute = sata.aSmartAttributes[i];
    if (attribute.ucAttributeId == 0) continue;
    // Slot 0 uses the object made before the loop. With slots 0 and 2 in use the array gets two
    // objects; with slots 1 and 2 in use it gets three, the first one empty.
    if (i != 0) pCurrent = AddObject(pArray);
    char strName[256];
    GetClientDriveSATA_SMART_ATTRIBUTEString(attribute.ucAttributeId, sizeof(strName) - 1, strName, pDrive->eModel,
                                             eCustomer);
    // Joins three words, lowest first: 0x1234, 0x0001 and 0x0000 give 0x11234, written as 70196.
    // The upper words are widened before the shift, since shifting a 32-bit int by 32 is
    // undefined.
    unsigned long long ullRaw = attribute.nDataValue[0] | (static_cast<unsigned long long>(attribute.nDataValue[1]) << 16) |
                                (static_cast<unsigned long long>(attribute.nDataValue[2]) << 32);
    // This controller keeps the temperature in the low byte only.
    if (pDrive->eModel == RK280 && attribute.ucAttributeId == 0xC2) ullRaw = attribute.nDataValue[0] & 0xFF;
    AddNumber(pCurrent, "attributeID", attribute.ucAttributeId);
    AddText(pCurrent, "attributeDescription", strName);
    AddNumber(pCurrent, "attributeValue", attribute.ucValue);
    AddUnsigned(pCurrent, "attributeRawData", ullRaw);
    AddNumber(pCurrent, "attributeWorst", attribute.ucWorst);
    // The thresholds are kept apart from the attributes and matched by id; an attribute without an
    // entry is listed with threshold 0.
    const SATA_SMART_ATTRIBUTE_THRESHOLD* pThreshold = FindSmartThreshold(sata, attribute.ucAttributeId);
    AddNumber(pCurrent, "attributeThreshold", pThreshold ? pThreshold->ucThreshold : 0);
  }
}

// Everything comes from the record, so no query is made here. The current temperature goes through
// ScsiTemperatureText, while the worst one is written as the plain number.
void AddSasSmart(const DRIVE_INFO* pDrive, cJSON* pArray) {
  const SAS_SMART_DATA& smart = pDrive->SASDriveInfo.sSmart;
  cJSON* pObject = AddObject(pArray);
  AddNumber(pObject, "sasLinkSpeed", smart.ucLinkSpeed);
  AddText(pObject, "currentTemperature", ScsiTemperatureText(smart.ucTemperature));
  AddNumber(pObject, "worstTemperature", smart.ucWorstTemperature);
  AddUnsigned(pObject, "powerCycleCount", smart.uiPowerCycleCount);
  AddUnsigned(pObject, "powerOnHours", smart.uiPowerOnHours);
  AddNumber(pObject, "percentageLifeUsed", smart.ucLifetimeUsed);
}

// The lowest set bit decides, as only one text fits the member. For 0x06, bits 1 and 2 are set and
// the temperature text of bit 1 is returned.
const char* CriticalWarningText(uint8_t ucWarning) {
  static const char* const kTexts[] = {
      "Available Spare Space has Fallen Below the Threshold", "Temperature has Exceeded a Critical Threshold",
      "Device Reliability has been Degraded", "Media has been Placed in Read-only Mode",
      "Volatile Memory Backup Device has Failed"};
  for (int nBit = 0; nBit < 5; ++nBit) {
    if (ucWarning & (1u << nBit)) return kTexts[nBit];
  }
  return "No critical warning indicated";
}

// The counter is wider than the integer types used here, so it is turned into decimal text from
// its two halves, upper half first. Upper 1 with lower 0 gives 18446744073709551616.
void AddCounter(cJSON* pObject, const char* strKey, const NVME_SMART_ATTRIBUTE_128BIT& counter) {
  AddText(pObject, strKey, Uint128DecimalText(counter.ullUpper, counter.ullLower));
}

// The log stores the low half first, so the upper half is read 8 bytes further on. For offset 144
// the lower half is bytes 144 to 151 and the upper half bytes 152 to 159.
void AddCounterAt(cJSON* pObject, const char* strKey, const unsigned char* pLog, size_t nOffset) {
  AddText(pObject, strKey,
          Uint128DecimalText(LittleEndianField(pLog + nOffset + 8, 8), LittleEndianField(pLog + nOffset, 8)));
}

// ---- Vendor SMART logs -------------------------------------------------------

constexpr int kVendorLogBytes = 512;
constexpr size_t kMirovelleLogBytes = 5376;
// NVMe leaves log ids from C0h up to the vendor, so an id means something only together with the
// drive model. VendorLogOf has to settle the model before one of these is requested.
constexpr unsigned char kLogVormelExtendedSmart = 0xC4;
constexpr unsigned char kLogToskExtendedSmart = 0xCA;
constexpr unsigned char kLogMirovelleExtendedSmart = 0xD0;

// Raw0_3 of LIFETIME_WRITES_TO_FLASH and of LIFETIME_WRITE_FROM_HOST in log C4h.
constexpr size_t kVormelFlashWritesOffset = 410;
constexpr size_t kVormelHostWritesOffset = 426;

// Describes one little-endian number in a log: {"totalNandWrites", 5, 6} covers bytes 5 to 10. The
// width may not exceed 8, because the value is passed on as an unsigned long long.
typedef struct _LOG_FIELD {
  const char* strKey;
  size_t nOffset;
  size_t nBytes;
} LOG_FIELD;

// Members of log CAh: raw values of its attributes.
const LOG_FIELD kToskFields[] = {
    {"totalNandWrites", 5, 6},           {"totalNandReads", 17, 6},
    {"thermalThrottleStatus", 30, 4},    {"maxLifetimeTemperature", 41, 2},
    {"minLifetimeTemperature", 43, 2},   {"averageLifetimeTemperature", 45, 2},
    {"maxPowerConsumption", 53, 2},      {"minPowerConsumption", 55, 2},
    {"averagePowerConsumption", 57, 2},  {"powerProtectionStatus", 63, 2},
    {"averageEraseCycles", 81, 2},       {"numberOfHostWrites", 89, 2},
};

enum VENDOR_LOG { VENDOR_LOG_NONE, VENDOR_LOG_VORMEL, VENDOR_LOG_TOSK, VENDOR_LOG_MIROVELLE };

// Decides both the log id requested and the offsets used to read it, so a model belongs in a group
// only if its log has that group's layout. Models not named here get no vendor query and no vendor
// members.
VENDOR_LOG VendorLogOf(DRIVE_MODEL eModel) {
  switch (eModel) {
    case P4G10ECO: case P4G10MAX: return VENDOR_LOG_VORMEL;
    case P8M60MAX: case P8M60PRO: return VENDOR_LOG_TOSK;
    case P1X80: case Y8: case P1Z40: case P1X80S: case P1Z40V: case P1Z60: case Y2S: case PRYLE: case P2Q60:
    case Y9:
      return VENDOR_LOG_MIROVELLE;
    default:
      return VENDOR_LOG_NONE;
  }
}

// Adds to the same object as the standard SMART members. A log that cannot be read is only logged:
// the drive is still listed, without these members, and its status does not change.
void AddVendorMembers(PDRIVE_INFO pDrive, cJSON* pObject) {
  const VENDOR_LOG eLog = VendorLogOf(pDrive->eModel);
  if (eLog == VENDOR_LOG_NONE) return;
  // The buffer starts zeroed and the query asks for its first 512 bytes. The furthest field read
  // below ends at byte 430 (426 + 4), within that range; a field beyond 512 would need a longer
  // request.
  std::string strBuffer(kMirovelleLogBytes, '\0');
  unsigned char* pLog = reinterpret_cast<unsigned char*>(&strBuffer[0]);
  const unsigned char ucLogId = eLog == VENDOR_LOG_VORMEL ? kLogVormelExtendedSmart
                                : eLog == VENDOR_LOG_TOSK ? kLogToskExtendedSmart
                                                          : kLogMirovelleExtendedSmart;
  if (NVMEGetLogPage(pDrive, ucLogId, pLog, kVendorLogBytes, 0, 0) != QPX_STATUS_SUCCESS) {
    LogMessage("DisplayNVMESmartQPXListJSON", LOGLEVEL_ERROR,
               eLog == VENDOR_LOG_MIROVELLE ? "Failed to get SMART Ext Log data for %s\n"
                                            : "Failed to get SMART Log data for %s\n",
               pDrive->strDriveId);
    return;
  }
  switch (eLog) {
    case VENDOR_LOG_VORMEL: {
      const uint32_t uiHostWrites = static_cast<uint32_t>(LittleEndianField(pLog + kVormelHostWritesOffset, 4));
      const uint32_t uiFlashWrites = static_cast<uint32_t>(LittleEndianField(pLog + kVormelFlashWritesOffset, 4));
      // Whole-number division: 700 flash writes over 200 host writes give 3. Zero host writes give
      // 0, which avoids dividing by zero.
      AddUnsigned(pObject, "WAmp", uiHostWrites == 0 ? 0 : uiFlashWrites / uiHostWrites);
      break;
    }
    case VENDOR_LOG_TOSK:
      for (const LOG_FIELD& field : kToskFields) {
        AddUnsigned(pObject, field.strKey, LittleEndianField(pLog + field.nOffset, field.nBytes));
      }
      break;
    // Only the Mirovelle logs arrive here, since VENDOR_LOG_NONE has already returned. Its
    // counters differ in width: the two read with AddCounterAt take 16 bytes, the others 4 or 8.
    default:
      AddUnsigned(pObject, "grownBadBlockCount", LittleEndianField(pLog + 12, 4));
      AddUnsigned(pObject, "eraseFailCount", LittleEndianField(pLog + 96, 8));
      AddCounterAt(pObject, "programFailCount", pLog, 144);
      AddCounterAt(pObject, "totalBytesWritten", pLog, 176);
      AddUnsigned(pObject, "userBlockMinEraseCount", LittleEndianField(pLog + 244, 4));
      AddUnsigned(pObject, "userBlockAvgEraseCount", LittleEndianField(pLog + 248, 4));
      AddUnsigned(pObject, "userBlockMaxEraseCount", LittleEndianField(pLog + 252, 4));
      break;
  }
}

// The standard members come from the SMART data and identify data already in the record; the
// vendor members at the end need a query to the drive.
void AddNvmeSmart(PDRIVE_INFO pDrive, cJSON* pArray) {
  const NVME_SMART_DATA& smart = pDrive->NVMEDriveInfo.sSmart;
  const NVME_IDD_ADM_CMD_SET_ATTR& admin = pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities;
  cJSON* pObject = AddObject(pArray);
  AddText(pObject, "criticalWarning", CriticalWarningText(smart.ucCriticalWarningRaw));
  AddNumber(pObject, "currentTemperature", GetActualNVMeTemperature(pDrive, smart.usTemperature));
  AddNumber(pObject, "availableSpareSpace", smart.ucAvailableSpare);
  AddNumber(pObject, "availableSpareSpaceThreshold", smart.ucAvailableSpareThreshold);
  AddNumber(pObject, "percentLifeUsed", smart.ucPercentageUsed);
  AddCounter(pObject, "dataUnitsRead", smart.ullDataUnitsRead);
  AddCounter(pObject, "dataUnitsWritten", smart.ullDataUnitsWrite);
  AddCounter(pObject, "hostReads", smart.ullHostReadCmds);
  AddCounter(pObject, "hostWrites", smart.ullHostWriteCmds);
  AddCounter(pObject, "controllerBusyTime", smart.ullCtlrBusyTime);
  AddCounter(pObject, "powerCycleCount", smart.ullPowerCycles);
  AddCounter(pObject, "powerOnHours", smart.ullPowerOnHours);
  AddCounter(pObject, "unsafeShutdowns", smart.ullUnsafeShutdowns);
  AddCounter(pObject, "mediaErrors", smart.ullMediaErrors);
  AddCounter(pObject, "errorLogCount", smart.ullErrorLogEntryCount);
  AddUnsigned(pObject, "warningTemperatureTime", smart.uiWarningTemperatureTime);
  AddUnsigned(pObject, "criticalTemperatureTime", smart.uiCriticalTemperatureTime);
  // The two thresholds belong to the controller's identify data, not to the SMART log. They pass
  // through the same conversion as the measured temperatures, so the values can be compared.
  AddNumber(pObject, "warningTemperatureThreshold", GetActualNVMeTemperature(pDrive, admin.usWCTEMP));
  AddNumber(pObject, "criticalTemperatureThreshold", GetActualNVMeTemperature(pDrive, admin.usCCTEMP));
  AddNumber(pObject, "temperatureSensor1", GetActualNVMeTemperature(pDrive, smart.usTempSensor1));
  AddNumber(pObject, "temperatureSensor2", GetActualNVMeTemperature(pDrive, smart.usTempSensor2));
  AddUnsigned(pObject, "thermalMngmtTemp1TransitionCount", smart.uiThermalMngmtTemp1TransitionCount);
  AddUnsigned(pObject, "thermalMngmtTemp2TransitionCount", smart.uiThermalMngmtTemp2TransitionCount);
  AddUnsigned(pObject, "totalTimeThermalMngmtTemp1", smart.uiTotalTimeThermalMngmtTemp1);
  AddUnsigned(pObject, "totalTimeThermalMngmtTemp2", smart.uiTotalTimeThermalMngmtTemp2);
  AddVendorMembers(pDrive, pObject);
}

// ---- Namespaces --------------------------------------------------------------

// The LBA formats come from the namespace record, which holds what the
// drive's identify data said when the record was filled.
void AddLbaFormats(const NVME_NAMESPACE& ns, cJSON* pObject) {
  cJSON* pFormats = cJSON_AddArrayToObject(pObject, "LBA Formats");
  // The count is capped at the size of lba_formats, so a larger number in the record cannot lead
  // the loop past the array.
  const int nFormats = ns.ucNumLBAFormats < NVME_LBA_FORMAT_COUNT ? ns.ucNumLBAFormats : NVME_LBA_FORMAT_COUNT;
  // Without formats the array still holds one empty object, as the SMART and namespace arrays do
  // when they have nothing to show.
  if (nFormats == 0) AddObject(pFormats);
  for (int j = 0; j < nFormats; ++j) {
    const NVME_NS_LBA_FORMAT& format = ns.lba_formats[j];
    cJSON* pFormat = AddObject(pFormats);
    // LBADS is a power of two; a value beyond 32 bits describes no block size.
    const unsigned long long ullSize = format.ucLBADataSize < 32 ? 1ull << format.ucLBADataSize : 0;
    // The size is 2 to the power of ucLBADataSize: 9 gives "512 bytes", 12 gives "4096 bytes", and
    // 32 or more gives "0 bytes".
    AddText(pFormat, "LBA Data Size", std::to_string(ullSize) + " bytes");
    AddText(pFormat, "MetaData Size", std::to_string(format.usMetadataSize) + " bytes");
  }
}

// One object per valid namespace; the first object belongs to position 0
// and stays empty when that namespace is not valid.
void AddNamespaces(const DRIVE_INFO* pDrive, cJSON* pObject) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  cJSON* pArray = cJSON_AddArrayToObject(pObject, "Namespace IDs");
  cJSON* pCurrent = AddObject(pArray);
  // Both limits are needed: the count comes from the record, and the array holds
  // MAX_NVME_NAMESPACES entries.
  for (int n = 0; n < nvme.ucNumNamespaces && n < MAX_NVME_NAMESPACES; ++n) {
    const NVME_NAMESPACE& ns = nvme.aNamespaces[n];
    if (!ns.bisValid) continue;
    // Position 0 fills the object made before the loop, so only later valid namespaces add one.
    if (n != 0) pCurrent = AddObject(pArray);
    char strEUI[32];
    // Padded to 16 hex digits, so leading zeros of the identifier stay visible. With "0x" and the
    // terminator this takes 19 of the 32 bytes.
    snprintf(strEUI, sizeof(strEUI), "0x%016llX", static_cast<unsigned long long>(ns.ullEUI));
    AddNumber(pCurrent, "Namespace ID", ns.ucNamespaceID);
    AddText(pCurrent, "Namespace EUI", strEUI);
    AddText(pCurrent, "OS Device", FieldText(ns.strOSDevice));
    // The record counts blocks, and the multiplication turns them into bytes: 1000000 blocks of
    // 512 bytes give "512000000 bytes". The two sizes below work the same way.
    AddText(pCurrent, "Total Size", std::to_string(ns.ullTotalSize * ns.usLBADataSize) + " bytes");
    AddText(pCurrent, "Max Capacity", std::to_string(ns.ullMaxCapacity * ns.usLBADataSize) + " bytes");
    AddText(pCurrent, "Total Allocated", std::to_string(ns.ullAllocatedSize * ns.usLBADataSize) + " bytes");
    AddUnsigned(pCurrent, "LBA Data Size", ns.usLBADataSize);
    AddUnsigned(pCurrent, "MetaData Size", ns.usMetaDataSize);
    AddLbaFormats(ns, pCurrent);
  }
}

// Builds the whole tree for one drive. The smart pointer owns it, and the raw pointers handed to
// the Add functions are valid only while it lives.
JSON_OBJECT_PTR BuildDriveObject(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG eMode) {
  JSON_OBJECT_PTR pObject(cJSON_CreateObject());
  if (!pObject) return pObject;
  cJSON* pDriveObject = pObject.get();
  AddDriveInfoMembers(pDrive, eMode, pDriveObject);
  AddSmartInfoMember(pDrive, pDriveObject);
  // Written as the text "true" or "false", not as a JSON boolean.
  AddText(pDriveObject, "isQuvera", IsQuveraModelNumber(FieldText(pDrive->strModelNumber)) ? "true" : "false");
  const bool bIsNvme = pDrive->eDriveType == NVME;
  if (bIsNvme) AddText(pDriveObject, "ZNS Supported", pDrive->NVMEDriveInfo.bIsZNSSupported ? "Yes" : "No");
  AddDriverInfo(pDrive, pDriveObject);
  cJSON* pSmart = cJSON_AddArrayToObject(pDriveObject, "smartData");
  switch (pDrive->eDriveType) {
    case SATA: AddSataSmart(pDrive, pSmart); break;
    case SAS: AddSasSmart(pDrive, pSmart); break;
    case NVME: AddNvmeSmart(pDrive, pSmart); break;
    // A drive of another type still gets a "smartData" array, holding one empty object.
    default: AddObject(pSmart); break;
  }
  if (bIsNvme) AddNamespaces(pDrive, pDriveObject);
  return pObject;
}

// ---- Layout -------------------------------------------------------------------

// The drive object's members at 4 blanks; driverInfo's and the SMART
// members at 12 (the NVMe 128-bit counters at 10 with " : "); the
// namespaces at 8 with their LBA formats at 12.
const JSON_MEMBER_LAYOUT kDriverInfoMembers[] = {{"osVersion", ":", -1, nullptr}};
// The last value counts the entries of the member table before it. Here it is a literal 1, so it
// has to be raised by hand when kDriverInfoMembers grows.
const JSON_LAYOUT kDriverInfoLayout = {12, ": ", 0, 4, -1, false, kDriverInfoMembers, 1};
const JSON_LAYOUT kSmartDataLayout = {12, ":", 12, 12, 4, false, nullptr, 0};

#define COUNTER(key) {key, " : ", 10, nullptr}
// Entries are tied to members by key, so each key must be spelled exactly as in the AddCounter and
// AddCounterAt calls. The last two belong to a vendor log and appear only for models that have it.
const JSON_MEMBER_LAYOUT kNvmeCounterMembers[] = {
    COUNTER("dataUnitsRead"),   COUNTER("dataUnitsWritten"), COUNTER("hostReads"),        COUNTER("hostWrites"),
    COUNTER("controllerBusyTime"), COUNTER("powerCycleCount"), COUNTER("powerOnHours"),   COUNTER("unsafeShutdowns"),
    COUNTER("mediaErrors"),     COUNTER("errorLogCount"),    COUNTER("programFailCount"), COUNTER("totalBytesWritten"),
};
#undef COUNTER
const JSON_LAYOUT kNvmeSmartDataLayout = {12, ":", 12, 12, 4, false, kNvmeCounterMembers,
                                          sizeof(kNvmeCounterMembers) / sizeof(kNvmeCounterMembers[0])};

const JSON_LAYOUT kLbaFormatsLayout = {12, ": ", 12, 8, -1, false, nullptr, 0};
// The layouts point to one another, so the inner ones are defined first: LBA formats, then
// namespaces, then the drive.
const JSON_MEMBER_LAYOUT kNamespaceMembers[] = {{"LBA Formats", ":", 11, &kLbaFormatsLayout}};
const JSON_LAYOUT kNamespacesLayout = {8, ": ", 8, 4, -1, false, kNamespaceMembers, 1};

const JSON_MEMBER_LAYOUT kDriveMembers[] = {
    {"isQuvera", " : ", -1, nullptr},          {"driverInfo", " : ", -1, &kDriverInfoLayout},
    {"smartData", " : ", -1, &kSmartDataLayout}, {"Power Limit Value", " : ", -1, nullptr},
    {"Power State Value", " : ", -1, nullptr},  {"Work Load Hint", " : ", -1, nullptr},
};
// Differs from kDriveMembers in the layout of "smartData" and in the added "Namespace IDs". A
// change to one of the shared entries has to be made in both tables.
const JSON_MEMBER_LAYOUT kNvmeDriveMembers[] = {
    {"isQuvera", " : ", -1, nullptr},              {"driverInfo", " : ", -1, &kDriverInfoLayout},
    {"smartData", " : ", -1, &kNvmeSmartDataLayout}, {"Power Limit Value", " : ", -1, nullptr},
    {"Power State Value", " : ", -1, nullptr},      {"Work Load Hint", " : ", -1, nullptr},
    {"Namespace IDs", ":", -1, &kNamespacesLayout},
};
const JSON_LAYOUT kDriveLayout = {4, ": ", 0, 0, -1, false, kDriveMembers, sizeof(kDriveMembers) / sizeof(kDriveMembers[0])};
const JSON_LAYOUT kNvmeDriveLayout = {4, ": ", 0, 0, -1, false, kNvmeDriveMembers,
                                      sizeof(kNvmeDriveMembers) / sizeof(kNvmeDriveMembers[0])};

// The drive object's members as text, without its braces.
std::string DriveMembersText(const DRIVE_INFO* pDrive, const cJSON* pObject) {
  // The braces are left out because the opening, separator and closing texts supply them,
  // depending on what each stream already holds.
  return JsonMembersText(pObject, pDrive->eDriveType == NVME ? kNvmeDriveLayout : kDriveLayout);
}

}  // namespace

QPX_STATUS BeginQPXListJSON(const char* strJsonFileName, std::string* pstrFailure) {
  // Both flags are reset before the file name is looked at, because a console listing without a
  // file depends on them too. Without the reset, a second listing in the same run would start with
  // a separator.
  gbIsConsoleArrayOpen = false;
  gbIsFirstListDrive = true;
  if (!HasFileName(strJsonFileName)) return QPX_STATUS_SUCCESS;
  remove(strJsonFileName);
  // Opening the file here makes an unusable path fail before a drive is queried. False makes the
  // file anew; the per-drive calls pass true to append.
  FILE* pFile = OpenOutputFile(strJsonFileName, false);
  // The reason is taken from errno first, before logging or another library call can change it.
  if (pFile == nullptr) {
    *pstrFailure = OutputFileFailure(strJsonFileName, errno);
    LogMessage("Util", LOGLEVEL_ERROR, "%s", pstrFailure->c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  fclose(pFile);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS DisplayQPXListJSONDriveDetails(PDRIVE_INFO pDrive, char* strJsonFileName, int nCurrentIndex,
                                          int nTotalCount, LISTSUBOPTIONSFLAG eMode) {
  (void)nCurrentIndex;  // separators follow what was written, not positions
  (void)nTotalCount;
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // The mode governs only the console. The file is written whenever a name is given, so one call
  // can serve both.
  const bool bConsole = eMode == SSD_JSON_CONSOLE_FLAG || eMode == SSD_DRIVE_JSON_CONSOLE_FLAG;
  FILE* pFile = nullptr;
  // The file is opened before the drive object is built, so a failure returns early, with no
  // vendor log query and no console output for this drive.
  if (HasFileName(strJsonFileName)) {
    pFile = OpenOutputFile(strJsonFileName, true);
    if (pFile == nullptr) {
      const std::string strFailure = OutputFileFailure(strJsonFileName, errno);
      LogMessage("Util", LOGLEVEL_ERROR, "%s", strFailure.c_str());
      DisplayResultCommon(strFailure.c_str(), gbIsSuppressSet, gfp);
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
  }
  // This changes the caller's record, not a copy, and must come before the object is built so that
  // its members carry no trailing blanks.
  TrimFieldEnd(pDrive->strModelNumber);
  TrimFieldEnd(pDrive->strSerialNumber);
  const JSON_OBJECT_PTR pObject = BuildDriveObject(pDrive, eMode);
  const std::string strMembers = DriveMembersText(pDrive, pObject.get());
  if (pFile != nullptr) {
    // The first drive opens the document and the array; a later one closes its predecessor and
    // opens its own object. Whether it is the first depends on what was written, so a skipped
    // first drive does no harm.
    const std::string strOpening = gbIsFirstListDrive ? std::string(kFileOpening) + kArrayOpening : kNextDrive;
    fputs((strOpening + strMembers).c_str(), pFile);
    fclose(pFile);
    // Cleared only after a write to the file, so a console-only listing leaves it true.
    gbIsFirstListDrive = false;
  }
  if (bConsole) {
    // The console chooses its separator by its own flag, since the file and the console need not
    // hold the same drives.
    PrintJSONConsoleValues(((gbIsConsoleArrayOpen ? kNextDrive : kArrayOpening) + strMembers).c_str());
    gbIsConsoleArrayOpen = true;
  }
  return QPX_STATUS_SUCCESS;
}

// To be called once per listing: the console flag is read but not reset here, so a second call
// would print the closing brackets again. The next Begin resets it.
bool EndQPXListJSON(const char* strJsonFileName) {
  if (gbIsConsoleArrayOpen) PrintJSONConsoleValues(kConsoleClosing);
  if (HasFileName(strJsonFileName)) {
    // Still true means no drive reached the file. Appending the closing brackets would then leave
    // them without an opening, so the complete empty document is written instead.
    if (gbIsFirstListDrive) {
      WriteEmptyQPXListJSON(strJsonFileName);
    } else if (FILE* pFile = OpenOutputFile(strJsonFileName, true)) {
      fputs(kFileClosing, pFile);
      fclose(pFile);
    }
  }
  return gbIsConsoleArrayOpen;
}

void WriteEmptyQPXListJSON(const char* strJsonFileName) {
  if (!HasFileName(strJsonFileName)) return;
  if (FILE* pFile = OpenOutputFile(strJsonFileName, false)) {
    // Complete on its own, with the array opened and closed, so nothing may be appended to it
    // afterwards.
    fputs("{\n\"drives\" :[]}\n", pFile);
    fclose(pFile);
  }
}
