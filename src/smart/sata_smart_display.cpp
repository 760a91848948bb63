/*
 * Shows the SMART attributes of a SATA drive as a plain table, a verbose table, a bare number
 * table or JSON. Names and units come from the attribute catalogue by id, model and customer, and
 * the helpers here then adjust them: DataText picks the value, NameParts and VerboseRow lay out
 * the name, and JsonName fixes JSON names. Each loop skips entries with id 0 as empty slots. The
 * plain and JSON forms choose values by separate model lists that are not identical, so a change
 * to one does not reach the other.
 */
#include "smart/sata_smart_display.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/printer.h"
#include "catalogue/sata_attribute_catalogue.h"
#include "catalogue/sata_attribute_tables.h"
#include "cli/format_text.h"
#include "cmdset/ata_smart_trip.h"
#include "drive/customer_detection.h"
#include "smart/smart_json_state.h"
#include "smart/smart_rows.h"

namespace {

// Length given to the catalogue calls. The buffers are one byte larger, which leaves room for a
// terminator.
constexpr int kTextSize = 255;
constexpr size_t kNameColumn = 30;
constexpr size_t kDataColumn = 34;
// Text is wrapped from 36 characters on, though pieces hold 34. A text of 35 still fits its
// column, as its last character is normally the line break that DataText adds.
constexpr size_t kWrapLength = 36;

// The format attribute lets the compiler check arguments against the format, which a variadic
// function would otherwise not get.
void Print(FILE* fp, const char* strFormat, ...) __attribute__((format(printf, 2, 3)));
void Print(FILE* fp, const char* strFormat, ...) {
  // Rows longer than 999 characters are cut by vsnprintf and do not overrun the buffer.
  char line[1000];
  va_list args;
  va_start(args, strFormat);
  vsnprintf(line, sizeof line, strFormat, args);
  va_end(args);
  PrintSmartTextRow(fp, line);
}

bool IsCustomer(DRIVE_CUSTOMER c, std::initializer_list<DRIVE_CUSTOMER> customers) {
  for (DRIVE_CUSTOMER v : customers)
    if (c == v) return true;
  return false;
}

// The two SMI-controller models keep a 56-bit raw value (the reserved byte
// included).
bool IsSmiModel(DRIVE_MODEL m) { return m == RK130 || m == RK280; }
// Models whose attribute 211 is the integrity scan count.
bool IsIntegrityScanModel(DRIVE_MODEL m) {
  // A braced pair stands for a range of models in enum order. Adding a model to the enum inside
  // such a range therefore gives it the behaviour of that range here.
  return IsModelInRanges(m, {{S6K20ECO, S6K20MAX}}) || IsModelInRanges(m, {{S6N30ECO, S6N30MAX}}) ||
         IsModelInRanges(m, {{S6T50MAX, S6T50BOOT}});
}
// Models 1015, 1018, 1019 and 1030-1032.
bool IsGroupM(DRIVE_MODEL m) { return IsModelInRanges(m, {JV470, S3R60, S3R80, {RK710, JV880}}); }

// The raw helpers below index the entry by byte: id, two flag bytes, value and worst come first,
// so raw data starts at byte 5. This needs a structure without padding.
const uint8_t* Bytes(const SATA_SMART_ATTRIBUTE& a) { return reinterpret_cast<const uint8_t*>(&a); }

// The raw value: bytes 5-10 (48 bits), or 5-11 on the SMI-controller models.
unsigned long long RawValue(const SATA_SMART_ATTRIBUTE& a, bool b56) {
  unsigned long long v = 0;
  // Goes from the highest byte down, since the raw value is little-endian. Bytes 10h 27h followed
  // by zeros give 2710h, or 10000. With b56 the loop starts one byte higher, at byte 11.
  for (int i = b56 ? 6 : 5; i >= 0; --i) v = (v << 8) | Bytes(a)[5 + i];
  return v;
}
// Little-endian word n of the raw value: n = 0 takes bytes 5 and 6, n = 2 takes bytes 9 and 10.
// Larger n would leave the 48-bit value.
unsigned RawWord(const SATA_SMART_ATTRIBUTE& a, int n) { return Bytes(a)[5 + 2 * n] | Bytes(a)[6 + 2 * n] << 8; }
// For models whose temperature is this byte alone; the bytes above it are ignored.
unsigned LowestRawByte(const SATA_SMART_ATTRIBUTE& a) { return Bytes(a)[5]; }

// A name spread over two table lines. strSecondFormat is null when there is no second line, so it
// has to be tested before it is used as a format.
struct NAME_PARTS {
  std::string strFirst;
  std::string strSecond;   // empty: no second line
  const char* strSecondFormat;
};

// The data text of an attribute of the non-verbose table.
std::string DataText(const SATA_SMART_ATTRIBUTE& a, DRIVE_MODEL m, DRIVE_CUSTOMER c, const char* strLegend) {
  // The tests below run in order and the first match returns, so a special case must stand before
  // the general return at the end.
  const int id = a.ucAttributeId;
  const unsigned long long raw = RawValue(a, IsSmiModel(m));
  // The data starts at column 35. One to four digits end before column 40 and need two tabs to
  // reach column 48, where the unit begins; five digits already reach 40, so one tab is enough.
  // Twelve digits still line up, thirteen do not.
  const char* strRawFormat = raw > 9999 ? "%llu\t%s\n" : "%llu\t\t%s\n";
  // Shows how much of the normalized value is used up: 97 gives 3. The cast keeps one byte, so a
  // value above 100 wraps, as 101 gives 255. The excluded models and customers fall through to the
  // raw value at the end.
  if (id == 242 && !IsSmiModel(m) && m != RK350 && !IsCustomer(c, {VARN, ZORVEK}) &&
      !(IsModelInRanges(m, {{S6K20ECO, S6K20MAX}}) && IsCustomer(c, {UZR, JXI})) &&
      !(IsModelInRanges(m, {S3R60, S3R80, S3W50}) && c == JXI))
    return FormatText("%d\t\t%s\n", static_cast<uint8_t>(100 - a.ucValue), strLegend);
  // Id 231 is treated as a temperature in this table only; the JSON form gives its full raw value.
  if (id == 190 || id == 194 || id == 231) {
    if (m == K260) return FormatText("N/A\t\t%s\n", strLegend);
    // These two models take one byte where the others take a word. Raw bytes 28h 01h show as 40
    // here but would give 296 as a word.
    if (m == RK350 || m == RK280) return FormatText("%d\t\t%s\n", LowestRawByte(a), strLegend);
    return FormatText("%d\t\t%s\n", RawWord(a, 0), strLegend);
  }
  // For these pairs of id, model and customer the normalized value is shown in place of the raw
  // one.
  if ((id == 238 && IsModelInRanges(m, {S3R60, S3W50}) && c == VARN) ||
      (id == 202 && (IsModelInRanges(m, {JV470, JV620}) || IsModelInRanges(m, {{S3R60, RK350}}) ||
                     IsModelInRanges(m, {{RK710, DASK1}}))) ||
      (id == 201 && m == S3W50 && c == JXI))
    return FormatText("%u\t\t%s\n", a.ucValue, strLegend);
  // The catalogue unit is replaced by the first half of a sentence that NameParts completes on the
  // second line: "TUs successfully recovered by", then "RAIN". Ids 211, 220 and 221 work the same
  // way, so both places must be changed together.
  if (id == 210) return FormatText(strRawFormat, raw, "TUs successfully recovered by");
  if (id == 211 && !IsIntegrityScanModel(m)) return FormatText(strRawFormat, raw, "Unsuccessful attempts to recover");
  if (id == 220) return FormatText(strRawFormat, raw, "TUs successfully recovered using");
  if (id == 221) return FormatText(strRawFormat, raw, "Unsuccessful attempts to recover");
  return FormatText(strRawFormat, raw, strLegend);
}

// A name too long for its column: the part before the last blank within the
// column and the rest after it; without such a blank, cut at the column.
NAME_PARTS SplitName(const std::string& name) {
  if (name.size() <= kNameColumn) return {name, "", nullptr};
  // The search starts at index 29, so the first part has at most 29 characters. "Reported
  // Uncorrectable Error Count" has 34 characters and breaks at index 28, which leaves "Count" for
  // the second line.
  const size_t blank = name.find_last_of(' ', kNameColumn - 1);
  // Printed as "%-5s%-30s\n\n" with an empty first text: five blanks.
  if (blank == std::string::npos) return {name.substr(0, kNameColumn), name.substr(kNameColumn), "     %-30s\n\n"};
  // The blank at the break belongs to neither part.
  return {name.substr(0, blank), name.substr(blank + 1), "     %-30s\n\n"};
}

NAME_PARTS NameParts(int id, DRIVE_MODEL m, DRIVE_CUSTOMER c, const std::string& name) {
  // The formats differ in indent because some second texts bring blanks of their own. Together
  // they give five: four here plus the one in " Events" put the text at column 5, under the name.
  const char* k5 = "     %-30s\n\n";
  const char* k4 = "    %-30s\n\n";
  const char* k1 = " %-30s\n\n";
  switch (id) {
    case 180:
      // The customer decides whether "Count" gets a line of its own. For JXI and JXE it is left
      // out entirely, and the rest see the catalogue name.
      if (c == ZORVEK) return {"Unused Reserved Block ", "Count", k5};
      if (IsCustomer(c, {JXI, JXE})) return {"Unused Reserved Block ", "", nullptr};
      return {name, "", nullptr};
    case 181:
      if (c == UZR) return {"Non-Physical Page Aligned ", "Access Count", k5};
      return {name, "", nullptr};
    case 184:
      if (IsCustomer(c, {ZORVEK, JXE})) return {"Error Correction ", "Count", k5};
      // JXI gets the end-to-end wording only on the group M models, so this test must precede the
      // general JXI one below.
      if (c == JXI && IsGroupM(m)) return {"End-to-End Error Detection/", "Correction Count", k5};
      if (c == JXI) return {"Error Correction ", "Count", k5};
      if (c == JXA) return {"End-to-End Error Detection/", "Correction Count", k5};
      return {name, "", nullptr};
    case 198:
      if (c == JXA || (c == JXI && IsGroupM(m))) return {"SMART Off-line Scan ", "Uncorrectable Error Count", k5};
      return {"SMART Off-line Scan ", "Uncorrectable Errors", k5};
    case 210:
      // The long run of blanks carries the end of the DataText sentence over toward the units
      // column. Changing its length breaks that alignment.
      return {"RAIN Successful Recovery", "     Page Count                                 RAIN", " \n%-30s\n\n"};
    case 211:
      // On these models the id has another meaning, so the name stays whole and DataText keeps the
      // catalogue unit.
      if (IsIntegrityScanModel(m)) return {name, "", nullptr};
      return {"RAIN Unsuccessful Recovery", "    Page Count                                 TUs with RAIN", k1};
    case 220:
      return {"RLC Successful Recovery", "    Page Count                                 RLC", k1};
    case 221:
      return {"RLC Unsuccessful Recovery", "    Page Count                                 TUs with RLC", k1};
    case 225:
    case 246:
      if (m == RK280) return {name, "", nullptr};
      // The named customers keep the "Sector Count" wording even on this model range.
      if (IsModelInRanges(m, {{S6K20ECO, S6K20MAX}}) && !IsCustomer(c, {JXA, ZORVEK, VARN, UZA, UZR}))
        return {"Cumulative Host Sectors", "Written", k5};
      return {"Cumulative Host Write ", "Sector Count", k5};
    case 244:
      return {"ECC Cumulative Threshold", " Events", k4};
    case 245:
      if (IsSmiModel(m) || (IsModelInRanges(m, {{S6K20ECO, S6K20MAX}}) && c == VARN)) return {name, "", nullptr};
      return {"Cumulative Programmed NAND", " Page Count", k4};
    default:
      // Ids without a fixed wording are split by length alone.
      return SplitName(name);
  }
}

// The data column: pieces of at most 34 characters, each in 35 columns; the
// pieces after the first are indented under the column. Attribute 188 breaks
// its text at a blank.
void PrintDataColumn(FILE* fp, int id, std::string data) {
  // Attribute 188 is cut at the last blank among its first 34 characters, so its words stay whole.
  // Without a blank there it is cut at 34 like the others.
  auto piece = [&](const std::string& text) {
    if (id != 188) return text.substr(0, kDataColumn);
    const size_t blank = text.find_last_of(' ', kDataColumn - 1);
    return blank == std::string::npos ? text.substr(0, kDataColumn) : text.substr(0, blank);
  };
  std::string indent;
  // Each pass removes at least one character, even if attribute 188 breaks at a blank in first
  // place, so the loop ends. A text of 40 characters without blanks leaves a piece of 34 and a
  // rest of 6.
  while (data.size() >= kWrapLength) {
    const std::string column = piece(data);
    Print(fp, "%s%-35s\n", indent.c_str(), column.c_str());
    // Attribute 188 also drops the blank it broke at.
    data.erase(0, column.size() + (id == 188 && column.size() < kDataColumn ? 1 : 0));
    // A rest that starts with a blank would stand one column too far right.
    if (!data.empty() && data[0] == ' ') data.erase(0, 1);
    // Column 48 is where the tabs of DataText place the unit, so later pieces line up under it.
    indent.assign(48, ' ');
  }
  // A text that ends its own line gets one more break and others get two, so rows are set apart by
  // an empty line either way.
  Print(fp, "%s%-35s%s", indent.c_str(), data.c_str(), !data.empty() && data.back() == '\n' ? "\n" : "\n\n");
}

void PrintDeviceHeader(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommon) {
  // In the combined drive listing an empty line replaces the device name.
  if (pCommon->bIsSMARTAndListInfoSet)
    Print(nullptr, "\n");
  else
    Print(nullptr, "\n%-12s : %5s\n\n", "Device Name", pDrive->strDriveId);
}

// The threshold column of the verbose table.
std::string ThresholdText(const SATA_DRIVE_INFO& sata, uint8_t ucId) {
  // Thresholds are kept apart from the attributes and matched by id. An attribute without one
  // shows N/A, which cannot be mistaken for a threshold of 0.
  const SATA_SMART_ATTRIBUTE_THRESHOLD* pThreshold = FindSmartThreshold(sata, ucId);
  return pThreshold ? FormatText("%-3d", pThreshold->ucThreshold) : "N/A";
}

// How an attribute shows in the verbose table: no row, one line with a name,
// two lines with two parts, or the temperature row.
enum VERBOSE_FORM { NO_ROW, ONE_LINE, TWO_LINE, TEMPERATURE };
// With NO_ROW and TEMPERATURE the two texts are not used. strSecond is read for TWO_LINE only and
// must be set there, as it goes to a %s.
struct VERBOSE_ROW {
  VERBOSE_FORM eForm;
  const char* strFirst;   // null: the catalogue name
  const char* strSecond;
};

// Group H of the verbose rows 246-248: group M for customers other than JXI,
// JXA and VARN; models 1020-1022, 1024-1026, 1028 and 1029 (not JV620, 1027)
// for customers other than JXA, ZORVEK, VARN, UZA and UZR.
bool IsGroupH(DRIVE_MODEL m, DRIVE_CUSTOMER c) {
  // The two halves exclude different customers: ZORVEK on a group M model is in the group, but on
  // a model of the second list it is not.
  return (IsGroupM(m) && !IsCustomer(c, {JXI, JXA, VARN})) ||
         (IsModelInRanges(m, {{S6K20ECO, S6K20MAX}, {S6N30ECO, S6N30MAX}, S6N31, S6N32}) &&
          !IsCustomer(c, {JXA, ZORVEK, VARN, UZA, UZR}));
}
// Group P: models 1027 and 1033-1042.
bool IsGroupP(DRIVE_MODEL m) { return IsModelInRanges(m, {JV620, {RK590, JV624}}); }

VERBOSE_ROW VerboseRow(int id, DRIVE_MODEL m, DRIVE_CUSTOMER c) {
  // The group tests are worked out once, ahead of the switch, since several ids share them.
  const bool bGroupM = IsGroupM(m);
  const bool bGroupH = IsGroupH(m, c);
  const bool bGroupP = IsGroupP(m);
  const bool bScanModels = IsModelInRanges(m, {RK593, RK594, DASK1});
  // Marks the customers who get the longer wording for ids 184, 187 and 198: JXA on any model, JXI
  // on group M only.
  const bool bJxLong = c == JXA || (c == JXI && bGroupM);
  switch (id) {
    case 180: return {TWO_LINE, "Unused Reserved Block ", "Count"};
    case 181: return {TWO_LINE, "Non-Physical Page Aligned ", "Access Count"};
    case 184:
      return bJxLong ? VERBOSE_ROW{TWO_LINE, "End-to-End Error Detection/", "Correction Count"}
                     : VERBOSE_ROW{TWO_LINE, "Error Correction ", "Count"};
    case 187:
      if (bJxLong) return {TWO_LINE, "Reported Uncorrectable Errors ", "(UECC)"};
      // Other customers leave the switch and get the catalogue name on one line.
      break;
    case 198:
      return {TWO_LINE, "SMART Off-line Scan ", bJxLong ? "Uncorrectable Error Count" : "Uncorrectable Errors"};
    case 210: return {TWO_LINE, "RAIN Successful Recovery", " Page Count"};
    case 211:
      return IsIntegrityScanModel(m) ? VERBOSE_ROW{ONE_LINE, "Integrity Scan Completed Count", nullptr}
                                     : VERBOSE_ROW{TWO_LINE, "RAIN Unsuccessful Recovery", " Page Count"};
    case 212:
      // Models without the integrity scan get no row for this id, although the plain table still
      // prints it.
      return IsIntegrityScanModel(m) ? VERBOSE_ROW{TWO_LINE, "Integrity Scan Folding", " Completed Count         "}
                                     : VERBOSE_ROW{NO_ROW, nullptr, nullptr};
    case 220: return {TWO_LINE, "RLC Successful Recovery", " Page Count"};
    case 221: return {TWO_LINE, "RLC Unsuccessful Recovery", " Page Count"};
    case 223:
      return bScanModels ? VERBOSE_ROW{TWO_LINE, "Total Background Scan", " Ecc Fail Count"}
                         : VERBOSE_ROW{NO_ROW, nullptr, nullptr};
    case 244: return {TWO_LINE, "ECC Cumulative Threshold", " Events"};
    case 245: return {TWO_LINE, "Cumulative Programmed NAND", " Page Count"};
    case 246:
    case 247:
      // Id 246 keeps a sector wording for group P, while 247 turns into a page count there. Moving
      // the group P test ahead of the id check would rename both.
      if (bGroupH) return {TWO_LINE, "Cumulative Host ", "Sectors Written"};
      if (id == 247 && bGroupP) return {ONE_LINE, "Host Program Page Count", nullptr};
      return {TWO_LINE, "Cumulative Host Write ", "Sector Count"};
    case 248:
      if (bGroupP && !bGroupH) return {ONE_LINE, "FTL Program Page Count", nullptr};
      return {TWO_LINE, "Total NAND Pages Written ", "Count"};
    case 251:
      // Ids 251 and 252 are the low and high halves of one count. They stay two rows and are not
      // added up.
      return bScanModels ? VERBOSE_ROW{TWO_LINE, "Total NAND Read Plane Count", " (Low 4Bytes)       "}
                         : VERBOSE_ROW{NO_ROW, nullptr, nullptr};
    case 252:
      return bScanModels ? VERBOSE_ROW{TWO_LINE, "Total NAND Read Plane Count", " (High 4Bytes)      "}
                         : VERBOSE_ROW{NO_ROW, nullptr, nullptr};
    case 254:
      return bScanModels ? VERBOSE_ROW{TWO_LINE, "Total Background Scan ", " Over Limit Count    "}
                         : VERBOSE_ROW{NO_ROW, nullptr, nullptr};
    case 190:
    case 194: return {TEMPERATURE, nullptr, nullptr};
    default: break;
  }
  // Reached by ids without a case and by 187 without the longer wording. The null name tells the
  // caller to use the catalogue's.
  return {ONE_LINE, nullptr, nullptr};
}

void PrintVerboseHeadings() {
  // The widths repeat those of the row formats in ParseClientDriveSMARTValuesVerbosely and must
  // change with them.
  Print(nullptr, " %-4s %-30s %-5s %-5s %-5s %-15s %-3s\n\n", "ID", "DESCRIPTION", "FLAG", "VALUE", "WORST",
        "RAW_DATA", "Threshold");
}

// The fixed JSON names of some ids, whatever the model and customer.
const char* JsonName(int id, DRIVE_MODEL m) {
  // Null means no fixed name, and the caller then takes the catalogue's. Only id 211 looks at the
  // model, because its meaning changes with it.
  switch (id) {
    case 190:
    case 194: return "Current Temperature in C";
    case 198: return "SMART Off-line Scan Uncorrectable Errors";
    case 210: return "RAIN Successful Recovery Page Count";
    case 211: return IsIntegrityScanModel(m) ? "Integrity Scan Completed Count" : "RAIN Unsuccessful Recovery Page Count";
    case 220: return "RLC Successful Recovery Page Count";
    case 221: return "RLC Unsuccessful Recovery Page Count";
    case 225:
    case 246: return "Cumulative Host Write Sector Count";
    case 244: return "ECC Cumulative Threshold Events";
    case 245: return "Cumulative Programmed NAND Page Count";
    default: return nullptr;
  }
}

}  // namespace

// pSmartAttribute must point to SATA_SMART_ENTRY_COUNT entries, since the loop runs over the full
// count and does not stop at the first empty one.
void ParseClientDriveSmartValues(const SATA_SMART_ATTRIBUTE* pSmartAttribute, FILE* fp, DRIVE_MODEL eModel,
                                 DRIVE_CUSTOMER customerName) {
  Print(fp, " %-3s %-30s%-15s%-5s\n\n", "ID", "Attribute Name", "Attribute Data", "Units");
  for (int i = 0; i < SATA_SMART_ENTRY_COUNT; ++i) {
    const SATA_SMART_ATTRIBUTE& a = pSmartAttribute[i];
    const int id = a.ucAttributeId;
    if (id == 0) continue;
    char name[kTextSize + 1], legend[kTextSize + 1];
    GetClientDriveSATA_SMART_ATTRIBUTEString(id, kTextSize, name, eModel, customerName);
    GetClientDriveSATA_SMART_ATTRIBUTELegend(id, kTextSize, legend, eModel, customerName);
    const std::string data = DataText(a, eModel, customerName, legend);
    const NAME_PARTS parts = NameParts(id, eModel, customerName, name);
    // These four skip PrintDataColumn: their sentence continues in the second name line, and
    // wrapping would part the halves.
    if (id == 210 || id == 211 || id == 220 || id == 221) {
      // On integrity scan models id 211 has no second line to follow, so the row adds the empty
      // line itself.
      const bool bWhole = id == 211 && IsIntegrityScanModel(eModel);
      Print(fp, bWhole ? " %-3hhu %-30s%s\n" : " %-3hhu %-30s%s", a.ucAttributeId, parts.strFirst.c_str(),
            data.c_str());
    } else {
      Print(fp, " %-3hhu %-30s", a.ucAttributeId, parts.strFirst.c_str());
      PrintDataColumn(fp, id, data);
    }
    if (parts.strSecondFormat && !parts.strSecond.empty()) Print(fp, parts.strSecondFormat, parts.strSecond.c_str());
    // Temperature ids get a further row from the third raw word, which the verbose table labels
    // Max. The models listed here are left out.
    if ((id == 190 || id == 194) && !IsSmiModel(eModel) && !IsModelInRanges(eModel, {RK350, RK593, RK594, DASK1})) {
      char derived[kTextSize + 1];
      // The catalogue keeps the unit of this extra row under the id plus 100. That makes 290 or
      // 294, which no one-byte attribute id can reach.
      GetClientDriveSATA_SMART_ATTRIBUTELegend(id + 100, kTextSize, derived, eModel, customerName);
      const std::string text =
          eModel == K260 ? FormatText("N/A\t\t%s\n", derived) : FormatText("%u\t\t%s\n", RawWord(a, 2), derived);
      Print(fp, " %-3s %-30s%-35s\n", "", "", text.c_str());
    }
  }
}

void DisplayClientDriveSmartValues(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommonVariables) {
  // Starts as UNKNOWN so that the value is defined even if the lookup leaves it alone.
  DRIVE_CUSTOMER customer = UNKNOWN;
  GetDriveCustomer(pDrive, &customer);
  const SATA_SMART_ATTRIBUTE* attrs = pDrive->SataDriveInfo.aSmartAttributes;
  // The JSON form returns before the device heading is printed.
  if (pCommonVariables->bIsJsonFileSet || pCommonVariables->bIsJSONConsoleSet) {
    ParseClientDriveJsonSmartValues(attrs, gpSmartJsonObject, pDrive->eModel, customer);
    return;
  }
  // The table itself is still printed with bIsVUAttributeSet; only the device name is left to the
  // caller.
  if (!pCommonVariables->bIsVUAttributeSet) PrintDeviceHeader(pDrive, pCommonVariables);
  ParseClientDriveSmartValues(attrs, nullptr, pDrive->eModel, customer);
}

QPX_STATUS DisplaySMARTAttributesVerbosely(PCOMMONVARIABLES, PDRIVE_INFO pDrive) {
  // A busy drive is reported and returned as an error before its attributes are looked at.
  if (pDrive->eDriveStatus == DRIVE_STATUS_IS_BUSY) {
    Print(nullptr, "\nDrive %s is busy with another operation, unable to retrieve data\n", pDrive->strDriveId);
    PrintErrorMessageCommon(QPX_STATUS_DRIVE_IS_BUSY, pDrive->strDriveId, "Getting the SMART attributes failed",
                            gbIsSuppressSet, gfp);
    return QPX_STATUS_DRIVE_IS_BUSY;
  }
  // Drives without this table print nothing yet count as success, so they raise no error in the
  // caller.
  if (pDrive->eDriveType == SAS || pDrive->eDriveType == NVME || pDrive->eModel == UNSUPPORTED_MODEL)
    return QPX_STATUS_SUCCESS;
  Print(nullptr, "\n%-12s : %5s\n\n", "Device Name", pDrive->strDriveId);
  PrintVerboseHeadings();
  // Prints rows only, so the headings must come first.
  ParseClientDriveSMARTValuesVerbosely(pDrive);
  return QPX_STATUS_SUCCESS;
}

void ParseClientDriveSMARTValuesVerbosely(PDRIVE_INFO pDrive) {
  DRIVE_CUSTOMER customer = UNKNOWN;
  GetDriveCustomer(pDrive, &customer);
  const DRIVE_MODEL m = pDrive->eModel;
  const SATA_DRIVE_INFO& sata = pDrive->SataDriveInfo;
  for (const SATA_SMART_ATTRIBUTE& a : sata.aSmartAttributes) {
    const int id = a.ucAttributeId;
    if (id == 0) continue;
    // Decided ahead of the catalogue and threshold lookups, as a hidden row needs neither.
    const VERBOSE_ROW row = VerboseRow(id, m, customer);
    if (row.eForm == NO_ROW) continue;
    char name[kTextSize + 1];
    GetClientDriveSATA_SMART_ATTRIBUTEString(id, kTextSize, name, m, customer);
    // Kept in a variable because the print calls below use its c_str().
    const std::string threshold = ThresholdText(sata, a.ucAttributeId);
    const char* strName = row.strFirst ? row.strFirst : name;
    const int flag = a.usFlag, value = a.ucValue, worst = a.ucWorst;
    // These models print one temperature. The others show the current value with minimum and
    // maximum from the three raw words: 35, 20 and 61 become "35 < 20 / 61 >". The remaining rows
    // print 48 raw bits on every model, where DataText takes 56 on the SMI models.
    if (row.eForm == TEMPERATURE && (m == RK350 || m == RK280))
      Print(nullptr, " %-4d %-30s %-5d %-5d %-5d %-15d %-3s\n", id, name, flag, value, worst,
            static_cast<int>(LowestRawByte(a)), threshold.c_str());
    else if (row.eForm == TEMPERATURE)
      Print(nullptr, " %-4d %-30s %-5d %-5d %-5d %-2d < %-2d / %-3d > %-3s\n\t\t\t\t\t\t\t  <%s / %s > \n", id, name,
            flag, value, worst, static_cast<int>(RawWord(a, 0)), static_cast<int>(RawWord(a, 1)),
            static_cast<int>(RawWord(a, 2)), threshold.c_str(), "Min", "Max");
    else if (row.eForm == TWO_LINE)
      Print(nullptr, " %-4d %-30s %-5d %-5d %-5d %-15llu %-3s\n      %-30s\n", id, strName, flag, value, worst,
            RawValue(a, false), threshold.c_str(), row.strSecond);
    else
      Print(nullptr, " %-4d %-30s %-5d %-5d %-5d %-15llu %-3s\n", id, strName, flag, value, worst,
            RawValue(a, false), threshold.c_str());
  }
}

// For drives without catalogue wording: attributes appear as bare numbers, separated by tabs, with
// no model or customer rules applied.
void DisplayNonClientDriveSmartValues(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommonVariables) {
  PrintDeviceHeader(pDrive, pCommonVariables);
  Print(nullptr, " %s\t%s\t%s\t%s\t%s\n\n", "ID", "FLAG", "VALUE", "WORST", "RAW_DATA");
  for (const SATA_SMART_ATTRIBUTE& a : pDrive->SataDriveInfo.aSmartAttributes) {
    if (a.ucAttributeId == 0) continue;
    Print(nullptr, " %d\t%d\t%d\t%d\t%llu\n", a.ucAttributeId, a.usFlag, a.ucValue, a.ucWorst, RawValue(a, false));
  }
}

// Adds one object per used attribute to pObject. The value is chosen here and not through
// DataText, because JSON needs a number without its unit.
void ParseClientDriveJsonSmartValues(const SATA_SMART_ATTRIBUTE* pSmartAttribute, cJSON* pObject, DRIVE_MODEL m,
                                     DRIVE_CUSTOMER c) {
  for (int i = 0; i < SATA_SMART_ENTRY_COUNT; ++i) {
    const SATA_SMART_ATTRIBUTE& a = pSmartAttribute[i];
    const int id = a.ucAttributeId;
    if (id == 0) continue;
    char name[kTextSize + 1], legend[kTextSize + 1];
    GetClientDriveSATA_SMART_ATTRIBUTEString(id, kTextSize, name, m, c);
    GetClientDriveSATA_SMART_ATTRIBUTELegend(id, kTextSize, legend, m, c);
    const char* strFixed = JsonName(id, m);
    const bool bTemperature = id == 190 || id == 194;
    unsigned long long value = RawValue(a, false);
    // The used-up share, as in DataText: 97 gives 3. This test must come first, as the branches
    // below would leave the raw value in place.
    if (id == 242 && !IsSmiModel(m) && !IsCustomer(c, {VARN, ZORVEK}) &&
        !(IsModelInRanges(m, {{S6K20ECO, S6K20MAX}}) && IsCustomer(c, {UZR, JXI})) &&
        !(IsModelInRanges(m, {S3R60, S3R80, S3W50}) && c == JXI))
      value = static_cast<uint8_t>(100 - a.ucValue);
    else if (bTemperature && m == RK280)
      value = LowestRawByte(a);
    else if (bTemperature)
      value = RawWord(a, 0);
    else if ((id == 238 && IsModelInRanges(m, {S3R60, S3W50}) && c == VARN) ||
             (id == 202 && (IsModelInRanges(m, {JV470, JV620}) || IsModelInRanges(m, {{S3R60, RK350}}) ||
                            IsModelInRanges(m, {{RK710, RK591}}) || IsModelInRanges(m, {{JV621, DASK1}}))))
      value = a.ucValue;
    // Each item added to attr belongs to it from then on and must not be freed separately.
    cJSON* attr = cJSON_CreateObject();
    // Names and units carry a leading blank, as in the SAS form. A fixed name from JsonName wins
    // over the catalogue.
    cJSON_AddItemToObject(attr, "Attribute Name", cJSON_CreateString((std::string(" ") + (strFixed ? strFixed : name)).c_str()));
    cJSON_AddItemToObject(attr, "Attribute Unit", cJSON_CreateString((std::string(" ") + legend).c_str()));
    cJSON_AddItemToObject(attr, "Attribute Value", SmartJsonNumber(value));
    // The second temperature is derived from the worst byte: a worst of 39 gives 61. The plain
    // table reads the third raw word for its extra row.
    if (bTemperature && !IsSmiModel(m) && m != RK350) {
      char derived[kTextSize + 1];
      GetClientDriveSATA_SMART_ATTRIBUTELegend(id + 100, kTextSize, derived, m, c);
      cJSON_AddItemToObject(attr, "Attribute Unit1", cJSON_CreateString((std::string(" ") + derived).c_str()));
      cJSON_AddItemToObject(attr, "Attribute Value1", SmartJsonNumber(static_cast<uint8_t>(100 - a.ucWorst)));
    }
    // The id is part of the key, for example "Attribute ID 194", so readers can find an attribute
    // without relying on its position.
    AddSmartJsonMember(pObject, ("Attribute ID " + std::to_string(id)).c_str(), attr);
  }
}

// Gives the normalized value as a string with a leading blank. Flags, worst and raw value appear
// only in the number table.
void ParseNonClientDriveJsonSmartValues(PDRIVE_INFO pDrive, cJSON* pObject) {
  for (const SATA_SMART_ATTRIBUTE& a : pDrive->SataDriveInfo.aSmartAttributes) {
    if (a.ucAttributeId == 0) continue;
    char name[kTextSize + 1], legend[kTextSize + 1];
    // The common catalogue calls take no model or customer, so these names are the same for each
    // such drive.
    GetClientDriveSATA_SMART_ATTRIBUTEStringCommon(a.ucAttributeId, kTextSize, name);
    GetClientDriveSATA_SMART_ATTRIBUTELegendCommon(a.ucAttributeId, kTextSize, legend);
    AddSmartAttributeMember(pObject, a.ucAttributeId, name, legend,
                            cJSON_CreateString((" " + std::to_string(a.ucValue)).c_str()));
  }
}
