/*
 * Reads the unified SMART log of the drive in gpQuveraDrive and shows it as a text table or as
 * JSON. DisplayUnifiedSMARTLog fetches the raw image through ReadUnifiedLog, then hands the buffer
 * and its size to one of the two Parse functions. Both walk the image with EntryCount and Entry,
 * so they agree on how many entries there are, and both skip ID 0 and split the assert entry into
 * three values. The JSON lands either in the shared gpSmartJsonObject or in a document built,
 * printed and freed here.
 */
#include "smart/unified_smart_log.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "catalogue/unified_smart_attributes.h"
#include "cli/run_globals.h"
#include "cmdset/ata_logs.h"
#include "record/drive_info.h"
#include "record/nvme_vendor_smart_layouts.h"
#include "smart/smart_json_state.h"
#include "smart/smart_rows.h"

namespace {

constexpr char kFailed[] = "Getting the unified SMART attributes failed";
constexpr unsigned short kAssertCountId = 72;   // three 16-bit assert counters
constexpr unsigned short kHoldupFailureId = 110;

// The entries the image holds: the header's count, bounded by the bytes.
int EntryCount(const unsigned char* pBuffer, int nBufferSize) {
  const int hdr = static_cast<int>(sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_HEADER));
  if (!pBuffer || nBufferSize < hdr) return 0;
  UNIFIED_SATA_SMART_ATTRIBUTE_HEADER header;
  memcpy(&header, pBuffer, sizeof header);
  // Whole entries that fit behind the header; the division drops a cut-off last one. With room for
  // 5 entries and a header count of 8 the result is 5, and with a count of 3 it is 3.
  const int room = (nBufferSize - hdr) / static_cast<int>(sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY));
  return header.usEntryCount < room ? header.usEntryCount : room;
}

// Copies entry i out of the image with memcpy, so the byte buffer needs no particular alignment. i
// must lie below EntryCount for the same buffer, since nothing is checked here.
UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY Entry(const unsigned char* pBuffer, int i) {
  UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY e;
  memcpy(&e, pBuffer + sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_HEADER) + i * sizeof e, sizeof e);
  return e;
}

// Counter n, from 0 to 2, sits in bits 16n to 16n+15. A raw value of 0x000300020001 gives 1, 2 and
// 3, and the top 16 bits of the raw value are not shown.
unsigned long long AssertCounter(uint64_t raw, int n) { return (raw >> (16 * n)) & 0xFFFF; }
const char* const kAssertNames[] = {"Release Asserts", "Debug Asserts", "Total FW Asserts"};

// The whole log in a new buffer, or the failure status.
int ReadUnifiedLog(PDRIVE_INFO pDrive, std::unique_ptr<unsigned char[]>* pBuffer, int* pnSize) {
  *pnSize = 0;
  // With a null buffer the call only asks for the size; status 1 is the answer that leads on to
  // allocating *pnSize bytes and reading again.
  int status = GetRawUnifiedSMARTLog(pDrive, pnSize, nullptr);
  if (status != 0) LogMessage(__func__, LOGLEVEL_WARNING, "GetRawUnifiedSMARTLog failed for drive : %s", pDrive->strDriveId);
  if (status != 1) return status;  // 0: an empty log, nothing to read
  pBuffer->reset(new (std::nothrow) unsigned char[*pnSize]);
  if (!*pBuffer) return QPX_STATUS_MALLOC_FAILED;
  if (GetRawUnifiedSMARTLog(pDrive, pnSize, pBuffer->get()) != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to read Unified SMART Log page");
    return QPX_STATUS_PAGE_NOT_FOUND;
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

void ParseUnifiedSMARTLog(const unsigned char* pBuffer, int nBufferSize, FILE* fp) {
  char line[1024];
  snprintf(line, sizeof line, " %-5s%-50s %-6s %-6s %-15s\n\n", "ID", "Attribute Name", "VALUE", "WORST", "RAW_DATA");
  PrintSmartTextRow(fp, line);
  const int n = EntryCount(pBuffer, nBufferSize);
  for (int i = 0; i < n; ++i) {
    const UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY e = Entry(pBuffer, i);
    const unsigned id = e.usAttributeId;
    if (id == 0) continue;
    if (id == kAssertCountId) {
      for (int k = 0; k < 3; ++k) {
        // The three rows share the ID, VALUE and WORST of the one entry and differ in name and raw
        // value. IDs print in hexadecimal, so 72 shows as 48.
        snprintf(line, sizeof line, " %-4X %-50s %-6d %-6d %-15llu\n", id, kAssertNames[k], e.ucValue, e.ucWorst,
                 AssertCounter(e.ullDataValue, k));
        PrintSmartTextRow(fp, line);
      }
    } else if (id == kHoldupFailureId) {
      // One entry printed over two lines, with the rest of its name indented under the first; ID
      // 110 shows as 6E. The JSON version has no such case and takes this name from
      // GetUnifiedSMARTAttributeString.
      snprintf(line, sizeof line, " %-4X %-50s %-6d %-6d %-15llu\n      %-30s\n", id, "Power Holdup Circuit Failure or",
               e.ucValue, e.ucWorst, static_cast<unsigned long long>(e.ullDataValue),
               "Security Locked for Flush Fail Detected (JXE)");
      PrintSmartTextRow(fp, line);
    } else {
      char name[256];
      GetUnifiedSMARTAttributeString(id, 255, name);
      snprintf(line, sizeof line, " %-4X %-50s %-6d %-6d %-15llu\n", id, name, e.ucValue, e.ucWorst,
               static_cast<unsigned long long>(e.ullDataValue));
      PrintSmartTextRow(fp, line);
    }
  }
}

void ParseUnifiedSMARTLogJSONValues(const unsigned char* pBuffer, int nBufferSize, cJSON* pObject,
                                    bool bIsVUAttributeSet) {
  if (bIsVUAttributeSet && gpQuveraDrive && gpQuveraDrive->eDriveType != NVME)
    AddSmartJsonMember(pObject, "SMART",
                       cJSON_CreateString(gpQuveraDrive->SataDriveInfo.bSMARTEnabled ? "enabled" : "disabled"));
  const int n = EntryCount(pBuffer, nBufferSize);
  for (int i = 0; i < n; ++i) {
    const UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY e = Entry(pBuffer, i);
    if (e.usAttributeId == 0) continue;
    if (e.usAttributeId == kAssertCountId) {
      for (int k = 0; k < 3; ++k)
        AddSmartJsonMember(pObject, (std::string("SMART ") + kAssertNames[k]).c_str(),
                           SmartJsonNumber(AssertCounter(e.ullDataValue, k)));
      continue;
    }
    char name[256];
    GetUnifiedSMARTAttributeString(e.usAttributeId, 255, name);
    AddSmartJsonMember(pObject, (std::string("SMART ") + name).c_str(), SmartJsonNumber(e.ullDataValue));
  }
}

QPX_STATUS DisplayUnifiedSMARTLog(PCOMMONVARIABLES pCommon, bool bIsStatusRequired) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const char* strName = pDrive ? pDrive->strDriveId : nullptr;
  std::unique_ptr<unsigned char[]> buffer;
  int size = 0;
  // Without a selected drive strName stays null and the status is an invalid parameter, so both
  // kinds of failure share the error path below.
  const int status = pDrive ? ReadUnifiedLog(pDrive, &buffer, &size) : QPX_STATUS_INVALID_PARAMETER;
  if (status != QPX_STATUS_SUCCESS) {
    if (bIsStatusRequired) PrintErrorMessageCommon(status, strName, kFailed, gbIsSuppressSet, gfp);
    return static_cast<QPX_STATUS>(status);
  }
  if (!pCommon->bIsJsonFileSet && !pCommon->bIsJSONConsoleSet) {
    ParseUnifiedSMARTLog(buffer.get(), size, nullptr);
    if (bIsStatusRequired)
      PrintErrorMessageCommon(0, strName, "Unified SMART attributes are retrieved successfully", gbIsSuppressSet, gfp);
    return QPX_STATUS_SUCCESS;
  }
  IsJsonFileSet = IsJsonFileSet || pCommon->bIsJsonFileSet;
  if (!bIsStatusRequired) {
    // A member of the caller's document.
    ParseUnifiedSMARTLogJSONValues(buffer.get(), size, gpSmartJsonObject, false);
    return QPX_STATUS_SUCCESS;
  }
  // A document of its own: appended to the JSON file, and on the console.
  FILE* fp = nullptr;
  // Opened before the document is built, so a file that cannot be opened ends the call before JSON
  // reaches the console. errno is read right after the failed open, before logging can change it.
  if (pCommon->bIsJsonFileSet && !(fp = OpenOutputFile(pCommon->strJsonFileName, true))) {
    const std::string strFailure = OutputFileFailure(pCommon->strJsonFileName, errno);
    LogMessage("Util", LOGLEVEL_ERROR, "%s", strFailure.c_str());
    DisplayResultCommon(strFailure.c_str(), gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_INSUFFICIENT_RESOURCES, strName, kFailed, gbIsSuppressSet, gfp);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  cJSON* doc = cJSON_CreateObject();
  ParseUnifiedSMARTLogJSONValues(buffer.get(), size, doc, true);
  char* text = cJSON_Print(doc);
  cJSON_Delete(doc);
  if (text) {
    if (fp) fputs(text, fp);
    if (pCommon->bIsJSONConsoleSet) PrintJSONConsoleValues(text);
    cJSON_free(text);
  }
  if (fp) {
    fclose(fp);
    PrintErrorMessageCommon(0, strName,
                            "Unified SMART attributes in JSON format are retrieved and saved successfully in the "
                            "specified json file",
                            gbIsSuppressSet, gfp);
  }
  return QPX_STATUS_SUCCESS;
}
