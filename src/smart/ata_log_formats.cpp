/*
 * Renders raw ATA SMART logs in two forms, text tables and cJSON trees, with a Format and a Json
 * function for the log directory, the common and extended error logs, and the self-test log in its
 * two layouts. For the paged logs, the header of page 0 supplies the index, WalkPages steps over
 * the 512-byte pages, EntriesOnPage decides how many entries of each to show, and PageAt copies a
 * page into its typed layout. JSON for the error logs is driven by field tables, while the text
 * form spells out its columns by hand, so a new field has to be added in both places. The
 * functions keep no state between calls, and the caller owns the returned cJSON tree.
 */
#include "smart/ata_log_formats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cli/format_text.h"
#include "smart/smart_rows.h"

namespace {

// Serves both as the stride between pages and as the smallest buffer from which the paged
// formatters will read a header.
constexpr size_t kPage = 512;

// Numbers go into the JSON as decimal strings. cJSON holds numbers as doubles, which cannot
// represent every 64-bit integer, and consumers of this output see strings throughout.
void AddNumber(cJSON* pObject, const char* strName, unsigned long long ullValue) {
  cJSON_AddStringToObject(pObject, strName, std::to_string(ullValue).c_str());
}

// Reads exactly five bytes from pBytes and writes them in decimal, whereas the text tables print
// the same bytes in hex.
void AddExtendedError(cJSON* pObject, const uint8_t* pBytes) {
  cJSON* pArray = cJSON_AddArrayToObject(pObject, "extendedError");
  for (int i = 0; i < 5; i++) cJSON_AddItemToArray(pArray, cJSON_CreateString(std::to_string(pBytes[i]).c_str()));
}

// The member header of the error and self-test logs.
cJSON* LogMember(unsigned uVersion, unsigned uIndex, const unsigned* puErrorCount) {
  cJSON* pMember = cJSON_CreateObject();
  AddNumber(pMember, "logVersion", uVersion);
  AddNumber(pMember, "logIndex", uIndex);
  // A null pointer leaves errorCount out altogether, as the self-test log does; a pointer to zero
  // still writes "0".
  if (puErrorCount) AddNumber(pMember, "errorCount", *puErrorCount);
  return pMember;
}

// Begins with a newline because it is appended once, directly after the last table row of the
// common error log.
const char* const kCommonLegend =
    "\nCMD  : Command\nTSPT : Transport\nFTRE : Feature\nCNT  : Count\nLBAL : LBA Low\nLBAM : LBA Mid\n"
    "LBAH : LBA High\nDVCE : Device\nTSTP : Timestamp\nERR  : Error\nSTTS : Status\nSTAT : State\n"
    "LTSP : Lifetime Timestamp\nEERR : Extended Error\n";

// Has no leading newline and is appended after each page of the extended log, so a two-page log
// shows it twice.
const char* const kExtendedLegend =
    "CMD  : Command\nDCTL : Device Control\nFTLO : Feature Low\nFTHI : Feature High\nCNTL : Count Low\n"
    "CNTH : Count High\nDVCE : Device\nTSTP : Timestamp\nTSPS : Transport Specific\nERR  : Error\n"
    "STTS : Status\nSTAT : State\nLTSP : Lifetime Timestamp\nEERR : Extended Error\n";

// Appends to out rather than replacing it, so successive entries build up one report.
void FormatExtendedEntry(const SMARTLOGENTRYEXT& entry, std::string& out) {
  for (int c = 0; c < 5; c++) {
    const CMDDATASTRUCTUREEXT& cmd = entry.CmdData[c];
    out += FormatText("\n%-22s%d\n", "COMMAND DATA STRUCTURE ", c + 1);
    // Headings and values are each written by two calls, the first ending in a space instead of a
    // newline. The order and widths in the heading pair must match those in the value pair below,
    // or the columns drift apart.
    out += FormatText("%-4s %-4s %-4s %-4s %-4s %-4s %-4s %-4s ", "CMD", "DCTL", "FTLO", "FTHI", "CNTL", "CNTH", "LBA0",
                      "LBA8");
    out += FormatText("%-4s %-4s %-4s %-4s %-4s %-4s\n", "LB16", "LB24", "LB32", "LB40", "DVCE", "TSTP");
    out += FormatText("%-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu ", cmd.ucCommand, cmd.ucDevCtl,
                      cmd.ucFeatureLo, cmd.ucFeatureHi, cmd.ucCountLo, cmd.ucCountHi, cmd.ucLBA0, cmd.ucLBAM8);
    out += FormatText("%-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4u\n", cmd.ucLBA16, cmd.ucLBA24, cmd.ucLBA32, cmd.ucLBA40,
                      cmd.ucDevice, cmd.uiTimeStamp);
  }
  const ERRORDATASTRUCTUREEXT& err = entry.ErrorData;
  out += FormatText("\n%-22s\n", "ERROR DATA STRUCTURE ");
  out += FormatText("%-4s %-4s %-4s %-4s %-4s %-4s %-4s %-4s ", "TSPS", "ERR", "CNTL", "CNTH", "LBA0", "LBA8", "LB16",
                    "LB24");
  out += FormatText("%-4s %-4s %-4s %-4s %-4s %-5s %-10s\n", "LB32", "LB40", "DVCE", "STTS", "STAT", "LTSP", "EERR");
  out += FormatText("%-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu ", err.ucTransportSpecific, err.ucError,
                    err.ucCountLo, err.ucCountHi, err.ucLBA0, err.ucLBAM8, err.ucLBA16, err.ucLBA24);
  // The life timestamp gets five columns because a 16-bit value can reach 65535; the five extended
  // error bytes follow in hex under the single EERR heading.
  out += FormatText("%-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-5hu %-4X %-4X %-4X %-4X %-4X\n", err.ucLBA32, err.ucLBA40,
                    err.ucDevice, err.ucStatus, err.ucState, err.usLifeTimeStamp, err.ucExtendedError[0],
                    err.ucExtendedError[1], err.ucExtendedError[2], err.ucExtendedError[3], err.ucExtendedError[4]);
}

// The JSON members of the command and error data structures, in the order shown.
#define C(name, field) SMART_FIELD(name, CMDDATASTRUCTURE, field, SMART_VALUE_U64, nullptr)
// Table order is the member order in the JSON object. The helper macro is undefined after each
// table so that the same short name can be bound to another record type further down.
const SMART_FIELD_ROW kCommandFields[] = {
    C("transportSpec", ucTransport), C("feature", ucFeature), C("sectorCount", ucCount), C("lba7_0", ucLBALo),
    C("lba15_8", ucLBAMid), C("lba23_16", ucLBAHi), C("device", ucDevice), C("content", ucCommand),
    C("timeStamp", uiTimeStamp),
};
#undef C

#define E(name, field) SMART_FIELD(name, ERRORDATASTRUCTURE, field, SMART_VALUE_U64, nullptr)
const SMART_FIELD_ROW kErrorFields[] = {
    E("errors", ucError), E("sectorCount", ucCount), E("lba7_0", ucLBALo), E("lba15_8", ucLBAMid),
    E("lba23_16", ucLBAHi), E("device", ucDevice), E("status", ucStatus), E("state", ucState),
    E("timeStamp", usLifeTimeStamp),
};
#undef E

#define C(name, field) SMART_FIELD(name, CMDDATASTRUCTUREEXT, field, SMART_VALUE_U64, nullptr)
// Only for CMDDATASTRUCTUREEXT records: the rows describe fields of that layout, and the reader
// works on raw bytes.
const SMART_FIELD_ROW kExtendedCommandFields[] = {
    C("deviceControl", ucDevCtl), C("feature7_0", ucFeatureLo), C("feature15_8", ucFeatureHi),
    C("sectorCount7_0", ucCountLo), C("sectorCount15_8", ucCountHi), C("lba7_0", ucLBA0), C("lba15_8", ucLBAM8),
    C("lba23_16", ucLBA16), C("lba31_24", ucLBA24), C("lba39_32", ucLBA32), C("lba47_40", ucLBA40),
    C("device", ucDevice), C("content", ucCommand), C("timeStamp", uiTimeStamp),
};
#undef C

#define E(name, field) SMART_FIELD(name, ERRORDATASTRUCTUREEXT, field, SMART_VALUE_U64, nullptr)
const SMART_FIELD_ROW kExtendedErrorFields[] = {
    E("transportSpec", ucTransportSpecific), E("errors", ucError), E("sectorCount7_0", ucCountLo),
    E("sectorCount15_8", ucCountHi), E("lba7_0", ucLBA0), E("lba15_8", ucLBAM8), E("lba23_16", ucLBA16),
    E("lba31_24", ucLBA24), E("lba39_32", ucLBA32), E("lba47_40", ucLBA40), E("device", ucDevice),
    E("status", ucStatus), E("state", ucState), E("timeStamp", usLifeTimeStamp),
};
#undef E

// One data structure of an error log entry as a JSON object in pArray: its
// kind, then the fields of the table read from the record.
template <typename Record, size_t N>
cJSON* AddDataStructure(cJSON* pArray, const char* strKind, const Record& record, const SMART_FIELD_ROW (&fields)[N]) {
  // Nothing ties Record to the type the table was built for, so a mismatched pair would compile
  // and read the wrong bytes. Callers must pass the matching table.
  cJSON* p = cJSON_CreateObject();
  cJSON_AddStringToObject(p, "dataStructure", strKind);
  const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&record);
  for (const SMART_FIELD_ROW& field : fields) AddNumber(p, field.strName, ReadSmartField(pBytes, field).ullLower);
  // The array takes ownership here. The pointer is returned only so that the caller can add
  // further members, such as extendedError, and must not be deleted separately.
  cJSON_AddItemToArray(pArray, p);
  return p;
}

// Adds the command objects first and the error object last, flat in one array; consumers tell them
// apart by dataStructure and group them by order.
void JsonExtendedEntry(const SMARTLOGENTRYEXT& entry, cJSON* pArray) {
  for (const CMDDATASTRUCTUREEXT& cmd : entry.CmdData) AddDataStructure(pArray, "command", cmd, kExtendedCommandFields);
  cJSON* p = AddDataStructure(pArray, "error", entry.ErrorData, kExtendedErrorFields);
  AddExtendedError(p, entry.ErrorData.ucExtendedError);
}

// Calls fn(page, entry index) for every entry shown in the walk.
template <typename Fn>
void WalkPages(size_t nSize, int nIndex, int nPerPage, Fn fn, void (*fnAfterPage)(std::string*) = nullptr,
               std::string* pOut = nullptr) {
  // Only whole pages count: 1300 bytes give 2 pages and the last 276 bytes are ignored, which
  // keeps PageAt within the buffer. Fewer than 512 bytes give no pages and no calls.
  const int nPages = static_cast<int>(nSize / kPage);
  for (int p = 0; p < nPages; p++) {
    const int nShown = EntriesOnPage(p, nPages, nIndex, nPerPage);
    for (int e = 0; e < nShown; e++) fn(p, e);
    // Runs even when the page showed no entries. It is a plain function pointer, so a lambda
    // passed here cannot capture, and the output string travels through pOut instead.
    if (fnAfterPage) fnAfterPage(pOut);
  }
}

// Combines bytes stored least significant first by starting at the last one. For example, {0x10,
// 0x02, 0, 0} gives 0x0210, which is 528.
uint64_t FailingLBA(const uint8_t* pBytes, int nBytes) {
  uint64_t ullLBA = 0;
  for (int i = nBytes - 1; i >= 0; i--) ullLBA = (ullLBA << 8) | pBytes[i];
  return ullLBA;
}

// Copying with memcpy avoids alignment and aliasing trouble from casting the byte buffer. The
// caller must make sure that sizeof(Log) bytes exist at the page's offset.
template <typename Log>
Log PageAt(const unsigned char* pLog, int nPage) {
  Log page;
  memcpy(&page, pLog + nPage * kPage, sizeof(page));
  return page;
}

}  // namespace

// Only the last page of a multi-page log is cut short by the index; earlier pages, and the sole
// page of a one-page log, show all their slots. With 4 per page, 3 pages and index 10, the pages
// show 4, 4 and 2 entries. With index 5 the last page would get 5 - 8 = -3, which is raised to 0.
int EntriesOnPage(int nPage, int nPages, int nIndex, int nPerPage) {
  if (nPages > 1 && nPage == nPages - 1) return std::max(0, std::min(nIndex - nPerPage * nPage, nPerPage));
  return nPerPage;
}

// Reads bytes 0 to 510 without a size check, so pLog must hold the full sector.
std::string FormatSMARTLogDirectory(const unsigned char* pLog) {
  std::string out;
  const unsigned short usVersion = static_cast<unsigned short>(pLog[0] | (pLog[1] << 8));
  out += FormatText("%-11s : %hu\n\n%-11s %-11s \n", "Version", usVersion, "PAGE NUMBER", "PAGE COUNT");
  // Each address has a 16-bit word at offset 2 * a, of which the low byte is printed; address 9 is
  // read from byte 18. The counter is an int because an 8-bit one would wrap at 255 and never end
  // the loop.
  for (int a = 1; a <= 255; a++) out += FormatText("%-11hhu %-11hhu\n", static_cast<unsigned char>(a), pLog[2 * a]);
  return out;
}

// Lists all 255 addresses, including those with a page count of 0, and leaves out the version.
cJSON* JsonSMARTLogDirectory(const unsigned char* pLog) {
  cJSON* pArray = cJSON_CreateArray();
  for (int a = 1; a <= 255; a++) {
    cJSON* p = cJSON_CreateObject();
    AddNumber(p, "logAddress", a);
    AddNumber(p, "numberOfPages", pLog[2 * a]);
    cJSON_AddItemToArray(pArray, p);
  }
  return pArray;
}

// Takes one complete record and checks neither null nor size.
std::string FormatSMARTCommonErrorLog(const SMARTERRORLOG* pLog) {
  std::string out;
  out += FormatText("%-15s : %hhu\n%-15s : %d\n%-15s : %hu\n", "Version", pLog->ucVersion, "LOG ENTRY COUNT",
                    pLog->ucIndex, "ERROR COUNT", pLog->usDeviceErrorCount);
  // With no errors counted, the report ends after the header, without tables or legend.
  if (pLog->usDeviceErrorCount == 0) return out;
  // The index is printed but does not select entries: once the error count is nonzero, every slot
  // appears in storage order.
  for (const SMARTLOGENTRY& entry : pLog->ErrorLogEntry) {
    for (int c = 0; c < 5; c++) {
      const CMDDATASTRUCTURE& cmd = entry.CmdData[c];
      out += FormatText("\n%-22s%d\n", "COMMAND DATA STRUCTURE ", c + 1);
      out += FormatText("%-4s %-4s %-4s %-4s %-4s %-4s %-4s %-4s %-4s\n", "CMD", "TSPT", "FTRE", "CNT", "LBAL", "LBAM",
                        "LBAH", "DVCE", "TSTP");
      out += FormatText("%-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4u\n", cmd.ucCommand,
                        cmd.ucTransport, cmd.ucFeature, cmd.ucCount, cmd.ucLBALo, cmd.ucLBAMid, cmd.ucLBAHi,
                        cmd.ucDevice, cmd.uiTimeStamp);
    }
    const ERRORDATASTRUCTURE& err = entry.ErrorData;
    out += FormatText("\n%-22s\n", "ERROR DATA STRUCTURE ");
    out += FormatText("%-4s %-4s %-4s %-4s %-4s %-4s %-4s %-4s %-5s %-10s\n", "ERR", "CNT", "LBAL", "LBAM", "LBAH",
                      "DVCE", "STTS", "STAT", "LTSP", "EERR");
    out += FormatText("%-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-4hhu %-5hu %-4X %-4X %-4X %-4X %-4X \n",
                      err.ucError, err.ucCount, err.ucLBALo, err.ucLBAMid, err.ucLBAHi, err.ucDevice, err.ucStatus,
                      err.ucState, err.usLifeTimeStamp, err.ExtendedError[0], err.ExtendedError[1],
                      err.ExtendedError[2], err.ExtendedError[3], err.ExtendedError[4]);
  }
  out += kCommonLegend;
  return out;
}

cJSON* JsonSMARTCommonErrorLog(const SMARTERRORLOG* pLog) {
  const unsigned uCount = pLog->usDeviceErrorCount;
  cJSON* pMember = LogMember(pLog->ucVersion, pLog->ucIndex, &uCount);
  cJSON* pArray = cJSON_AddArrayToObject(pMember, "logDataStructures");
  // The empty logDataStructures array stays in the result, so consumers find the member even
  // without errors.
  if (uCount == 0) return pMember;
  for (const SMARTLOGENTRY& entry : pLog->ErrorLogEntry) {
    for (const CMDDATASTRUCTURE& cmd : entry.CmdData) AddDataStructure(pArray, "command", cmd, kCommandFields);
    cJSON* p = AddDataStructure(pArray, "error", entry.ErrorData, kErrorFields);
    AddExtendedError(p, entry.ErrorData.ExtendedError);
  }
  return pMember;
}

// A buffer shorter than one page yields an empty string, not a header of zeros.
std::string FormatSMARTExtendedErrorLog(const unsigned char* pLog, size_t nSize, bool bHeaderOnly) {
  std::string out;
  if (nSize < kPage) return out;
  const SMARTERRORLOGEXT first = PageAt<SMARTERRORLOGEXT>(pLog, 0);
  out += FormatText("%-15s : %hhu\n%-15s : %d\n%-15s : %hu\n", "Version", first.ucVersion, "LOG ENTRY COUNT",
                    first.usIndex, "ERROR COUNT", first.usDeviceErrorCount);
  // Here the index decides whether entries follow, unlike the common log, which goes by the error
  // count.
  if (bHeaderOnly || first.usIndex == 0) return out;
  // The index from page 0 applies to the whole log, at 4 entries per page: 1024 bytes with index 6
  // show 4 and then 2. The page copy is a temporary that lives until the call ends, so passing a
  // reference to one of its entries is valid.
  WalkPages(
      nSize, first.usIndex, 4,
      [&](int p, int e) { FormatExtendedEntry(PageAt<SMARTERRORLOGEXT>(pLog, p).ErrorLogEntryExt[e], out); },
      [](std::string* pOut) { *pOut += kExtendedLegend; }, &out);
  return out;
}

cJSON* JsonSMARTExtendedErrorLog(const unsigned char* pLog, size_t nSize, bool bHeaderOnly) {
  // Zero-initialised so that a short buffer still produces a complete object, with version, index
  // and count "0" and an empty array.
  SMARTERRORLOGEXT first{};
  if (nSize >= kPage) first = PageAt<SMARTERRORLOGEXT>(pLog, 0);
  const unsigned uCount = first.usDeviceErrorCount;
  cJSON* pMember = LogMember(first.ucVersion, first.usIndex, &uCount);
  cJSON* pArray = cJSON_AddArrayToObject(pMember, "logDataStructures");
  if (bHeaderOnly || first.usIndex == 0) return pMember;
  WalkPages(nSize, first.usIndex, 4,
            [&](int p, int e) { JsonExtendedEntry(PageAt<SMARTERRORLOGEXT>(pLog, p).ErrorLogEntryExt[e], pArray); });
  return pMember;
}

std::string FormatSMARTSelfTestLog(const unsigned char* pLog, size_t nSize, bool bExtended) {
  std::string out;
  if (nSize < kPage) return out;
  // The same bytes are copied into both layouts, and bExtended picks the one whose fields are
  // meaningful.
  const SMARTSELFTESTLOG first06 = PageAt<SMARTSELFTESTLOG>(pLog, 0);
  const SMARTSELFTESTLOGEXT first07 = PageAt<SMARTSELFTESTLOGEXT>(pLog, 0);
  const unsigned short usVersion = bExtended ? first07.ucRevision : first06.usRevision;
  const unsigned short usIndex = bExtended ? first07.usDescriptorIndex : first06.ucIndex;
  out += FormatText("%-15s : %hu\n%-15s : %hu\n", "Version", usVersion, "LOG ENTRY COUNT", usIndex);
  if (usIndex == 0) return out;
  out += FormatText("%-11s %-15s %-10s %-10s %-10s\n", "FAILING LBA", "Timestamp (UTC)", "LBA", "Status", "CHECKPOINT");
  const auto row = [&](uint64_t ullLBA, unsigned short usTime, uint8_t ucLBA, uint8_t ucStatus, uint8_t ucCheck) {
    out += FormatText("%-11llu %-15hu %-10hhu %-10hhu %-10hhu \n", static_cast<unsigned long long>(ullLBA), usTime,
                      ucLBA, ucStatus, ucCheck);
  };
  // Descriptors per page depend on the layout, 19 extended or 21 standard. An extended log of two
  // pages with index 25 prints 19 rows and then 6; a one-page standard log with a nonzero index
  // prints all 21.
  WalkPages(nSize, usIndex, bExtended ? 19 : 21, [&](int p, int e) {
    if (bExtended) {
      const SLFTSTDESCRIPTOREXT d = PageAt<SMARTSELFTESTLOGEXT>(pLog, p).DescriptorEntry[e];
      row(FailingLBA(d.ucFailingLBA, 6), d.usTimeStamp, d.ucLBA, d.ucStatus, d.ucCheckPoint);
    } else {
      const SLFTSTDESCRIPTOR d = PageAt<SMARTSELFTESTLOG>(pLog, p).DescriptorEntry[e];
      row(FailingLBA(d.ucFailingLBA, 4), d.usTimeStamp, d.ucLBA, d.ucStatus, d.ucCheckPoint);
    }
  });
  return out;
}

cJSON* JsonSMARTSelfTestLog(const unsigned char* pLog, size_t nSize, bool bExtended) {
  SMARTSELFTESTLOG first06{};
  SMARTSELFTESTLOGEXT first07{};
  if (nSize >= kPage) {
    first06 = PageAt<SMARTSELFTESTLOG>(pLog, 0);
    first07 = PageAt<SMARTSELFTESTLOGEXT>(pLog, 0);
  }
  const unsigned uIndex = bExtended ? first07.usDescriptorIndex : first06.ucIndex;
  // The size test keeps pLog from being read when the buffer is too short; version and index are
  // then both 0.
  cJSON* pMember = LogMember(nSize >= kPage ? pLog[0] : 0, uIndex, nullptr);
  cJSON* pArray = cJSON_AddArrayToObject(pMember, "logDescriptors");
  if (uIndex == 0) {
    // An empty log yields an array holding one empty object, not an empty array as in the error
    // logs.
    cJSON_AddItemToArray(pArray, cJSON_CreateObject());
    return pMember;
  }
  const auto add = [&](uint8_t ucLBA, uint8_t ucStatus, unsigned short usTime, uint8_t ucCheck, const uint8_t* pFail) {
    cJSON* p = cJSON_CreateObject();
    AddNumber(p, "lbaField7_0", ucLBA);
    AddNumber(p, "statusByte", ucStatus);
    AddNumber(p, "lifeTimestamp", usTime);
    AddNumber(p, "failureCheckPoint", ucCheck);
    // The seventh name replaces the fourth in the standard layout, where the failing LBA has 28
    // bits and its top byte is labelled 27_24 instead of 31_24.
    static const char* const kNames[] = {"failingLBA7_0",   "failingLBA15_8",  "failingLBA23_16", "failingLBA31_24",
                                         "failingLBA39_32", "failingLBA47_40", "failingLBA27_24"};
    // Emits the failing LBA byte by byte, 6 bytes extended or 4 standard, while the text form
    // joins them into one number. The count must not exceed the array behind pFail.
    for (int i = 0; i < (bExtended ? 6 : 4); i++) AddNumber(p, (!bExtended && i == 3) ? kNames[6] : kNames[i], pFail[i]);
    cJSON_AddItemToArray(pArray, p);
  };
  // Uses the same page sizes and index rule as the text form, so both show the same descriptors in
  // the same order.
  WalkPages(nSize, uIndex, bExtended ? 19 : 21, [&](int p, int e) {
    if (bExtended) {
      const SLFTSTDESCRIPTOREXT d = PageAt<SMARTSELFTESTLOGEXT>(pLog, p).DescriptorEntry[e];
      add(d.ucLBA, d.ucStatus, d.usTimeStamp, d.ucCheckPoint, d.ucFailingLBA);
    } else {
      const SLFTSTDESCRIPTOR d = PageAt<SMARTSELFTESTLOG>(pLog, p).DescriptorEntry[e];
      add(d.ucLBA, d.ucStatus, d.usTimeStamp, d.ucCheckPoint, d.ucFailingLBA);
    }
  });
  return pMember;
}
