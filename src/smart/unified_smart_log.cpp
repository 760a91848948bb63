#include "smart/unified_smart_log.h"

#include <cstring>
#include <memory>
#include <string>

#include "base/log.h"
#include "base/printer.h"
#include "catalogue/unified_smart_attributes.h"
#include "cli/run_globals.h"
#include "cmdset/ata_logs.h"
#include "record/drive_info.h"
#include "record/nvme_vendor_smart_layouts.h"
#include "smart/smart_json_state.h"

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
  const int room = (nBufferSize - hdr) / static_cast<int>(sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY));
  return header.usEntryCount < room ? header.usEntryCount : room;
}

UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY Entry(const unsigned char* pBuffer, int i) {
  UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY e;
  memcpy(&e, pBuffer + sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_HEADER) + i * sizeof e, sizeof e);
  return e;
}

unsigned long long AssertCounter(uint64_t raw, int n) { return (raw >> (16 * n)) & 0xFFFF; }
const char* const kAssertNames[] = {"Release Asserts", "Debug Asserts", "Total FW Asserts"};

void Print(FILE* fp, const char* text) {
  if (fp)
    fputs(text, fp);
  else
    DisplayResultCommon(text, gbIsSuppressSet, gfp);
}

void PrintJson(FILE* fp, bool bConsole, const std::string& text) {
  if (fp) fputs(text.c_str(), fp);
  if (bConsole) PrintJSONConsoleValues(text.c_str());
}

// The whole log in a new buffer, or the failure status.
int ReadUnifiedLog(PDRIVE_INFO pDrive, std::unique_ptr<unsigned char[]>* pBuffer, int* pnSize) {
  *pnSize = 0;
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
  Print(fp, line);
  const int n = EntryCount(pBuffer, nBufferSize);
  for (int i = 0; i < n; ++i) {
    const UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY e = Entry(pBuffer, i);
    const unsigned id = e.usAttributeId;
    if (id == 0) continue;
    if (id == kAssertCountId) {
      for (int k = 0; k < 3; ++k) {
        snprintf(line, sizeof line, " %-4X %-50s %-6d %-6d %-15llu\n", id, kAssertNames[k], e.ucValue, e.ucWorst,
                 AssertCounter(e.ullDataValue, k));
        Print(fp, line);
      }
    } else if (id == kHoldupFailureId) {
      snprintf(line, sizeof line, " %-4X %-50s %-6d %-6d %-15llu\n      %-30s\n", id, "Power Holdup Circuit Failure or",
               e.ucValue, e.ucWorst, static_cast<unsigned long long>(e.ullDataValue),
               "Security Locked for Flush Fail Detected (JXE)");
      Print(fp, line);
    } else {
      char name[256];
      GetUnifiedSMARTAttributeString(id, 255, name);
      snprintf(line, sizeof line, " %-4X %-50s %-6d %-6d %-15llu\n", id, name, e.ucValue, e.ucWorst,
               static_cast<unsigned long long>(e.ullDataValue));
      Print(fp, line);
    }
  }
}

void ParseUnifiedSMARTLogJSONValues(const unsigned char* pBuffer, int nBufferSize, FILE* fp, bool bIsJSONConsoleSet,
                                    bool bIsVUAttributeSet) {
  char text[1024];
  if (bIsVUAttributeSet) {
    std::string open = "{\n";
    if (gpQuveraDrive && gpQuveraDrive->eDriveType != NVME)
      open += gpQuveraDrive->SataDriveInfo.bSMARTEnabled ? "    \"SMART\": \"enabled\"" : "    \"SMART\": \"disabled\"";
    PrintJson(fp, bIsJSONConsoleSet, open);
  }
  const int n = EntryCount(pBuffer, nBufferSize);
  for (int i = 0; i < n; ++i) {
    const UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY e = Entry(pBuffer, i);
    if (e.usAttributeId == 0) continue;
    if (e.usAttributeId == kAssertCountId) {
      snprintf(text, sizeof text, ",\n\n    \"SMART %s\": %llu,\n\n    \"SMART %s\": %llu,\n\n    \"SMART %s\": %llu",
               kAssertNames[0], AssertCounter(e.ullDataValue, 0), kAssertNames[1], AssertCounter(e.ullDataValue, 1),
               kAssertNames[2], AssertCounter(e.ullDataValue, 2));
    } else {
      char name[256];
      GetUnifiedSMARTAttributeString(e.usAttributeId, 255, name);
      snprintf(text, sizeof text, ",\n\n    \"SMART %s\": %llu", name, static_cast<unsigned long long>(e.ullDataValue));
    }
    PrintJson(fp, bIsJSONConsoleSet, text);
  }
  if (bIsVUAttributeSet) PrintJson(fp, bIsJSONConsoleSet, "\n}");
}

QPX_STATUS DisplayUnifiedSMARTLog(PCOMMONVARIABLES pCommon, bool bIsStatusRequired) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const char* strName = pDrive ? pDrive->strDriveId : nullptr;
  std::unique_ptr<unsigned char[]> buffer;
  int size = 0;
  const int status = pDrive ? ReadUnifiedLog(pDrive, &buffer, &size) : QPX_STATUS_INVALID_PARAMETER;
  if (status != QPX_STATUS_SUCCESS) {
    if (bIsStatusRequired) PrintErrorMessageCommon(status, strName, kFailed, gbIsSuppressSet, gfp);
    return static_cast<QPX_STATUS>(status);
  }
  FILE* fp = nullptr;
  if (pCommon->bIsJsonFileSet) {
    IsJsonFileSet = true;
    if (bIsStatusRequired) {
      fp = fopen(pCommon->strJsonFileName, "a");
      if (!fp) {
        LogMessage("Util", LOGLEVEL_ERROR, "Unable to open file %s", pCommon->strJsonFileName);
        PrintErrorMessageCommon(QPX_STATUS_INSUFFICIENT_RESOURCES, strName, kFailed, gbIsSuppressSet, gfp);
        return QPX_STATUS_INSUFFICIENT_RESOURCES;
      }
    } else {
      fp = Jsonfp;
    }
    ParseUnifiedSMARTLogJSONValues(buffer.get(), size, fp, pCommon->bIsJSONConsoleSet, bIsStatusRequired);
  } else if (pCommon->bIsJSONConsoleSet) {
    ParseUnifiedSMARTLogJSONValues(buffer.get(), size, nullptr, true, bIsStatusRequired);
  } else {
    ParseUnifiedSMARTLog(buffer.get(), size, nullptr);
  }
  if (bIsStatusRequired) {
    if (pCommon->bIsJsonFileSet)
      PrintErrorMessageCommon(0, strName,
                              "Unified SMART attributes in JSON format are retrieved and saved successfully in the "
                              "specified json file",
                              gbIsSuppressSet, gfp);
    else if (!pCommon->bIsJSONConsoleSet)
      PrintErrorMessageCommon(0, strName, "Unified SMART attributes are retrieved successfully", gbIsSuppressSet, gfp);
    if (fp) fclose(fp);
  }
  return QPX_STATUS_SUCCESS;
}
