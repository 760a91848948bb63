/*
 * Turns values of a log record into output rows, as text or as JSON members depending on
 * IsSmartJsonOutput. PrintSmartFieldRows walks a table of fields, ReadSmartField collects the
 * bytes of each, and PrintSmartValueRow formats the value, leaving 128-bit counters to
 * FormatSMARTAttributeString. Text ends in PrintSmartTextRow and JSON in AddSmartJsonRow. The
 * caller's counter runs through these calls, so the attribute IDs depend on the order of the rows.
 */
#include "smart/smart_rows.h"

#include <cstring>
#include <string>

#include "base/printer.h"
#include "base/text_utils.h"
#include "smart/smart_json_state.h"

namespace {

constexpr size_t kRowSize = 1024;

int TakeId(int* pCounter) { return pCounter ? (*pCounter)++ : 0; }

}  // namespace

void PrintSmartTextRow(FILE* fp, const char* strRow) {
  if (fp)
    fputs(strRow, fp);
  else
    DisplayResultCommon(strRow, gbIsSuppressSet, gfp);
}

// The ID is used up even when gpSmartJsonObject is null and the row is dropped.
void AddSmartJsonRow(int* pCounter, const char* strName, const char* strUnit, const char* strValue) {
  const int nId = TakeId(pCounter);
  AddSmartAttributeMember(gpSmartJsonObject, nId, strName, strUnit, cJSON_CreateString(strValue));
}

void FormatCommas(unsigned long long ullVal, char* strOutBuf) {
  // The largest value has 20 digits and 6 commas; with the blank and the terminator that makes the
  // 28 bytes the buffer must hold.
  const std::string grouped = Uint128GroupedText(0, ullVal) + ' ';
  memcpy(strOutBuf, grouped.c_str(), grouped.size() + 1);
}

void FormatSMARTAttributeString(const char* strDescription, unsigned long long ullUpper,
                                unsigned long long ullLower, char* strEmptySpaces, const char* strLegend,
                                int attrId, FILE* fp, bool bIsVerboseSet) {
  // Clearing all 20 bytes also ends the string of blanks set below, which has at most 15.
  memset(strEmptySpaces, 0, 20);
  const std::string decimal = Uint128DecimalText(ullUpper, ullLower);
  char row[kRowSize];
  if (IsSmartJsonOutput()) {
    // The plain form of a counter below 2^64 keeps the zero high half in front.
    const std::string value = (bIsVerboseSet || ullUpper) ? decimal : "0" + decimal;
    // A local copy, because AddSmartJsonRow advances the ID it is given and the caller has already
    // taken this one.
    int nId = attrId;
    AddSmartJsonRow(&nId, strDescription, strLegend, (" " + value).c_str());
    return;
  }
  if (bIsVerboseSet) {
    snprintf(row, sizeof row, "%-31s\t\t: %s %s\n", strDescription, Uint128GroupedText(ullUpper, ullLower).c_str(),
             strLegend);
  } else {
    char hex[40];
    if (ullUpper)
      snprintf(hex, sizeof hex, "%llX%016llX", ullUpper, ullLower);
    else
      snprintf(hex, sizeof hex, "0%llX", ullLower);
    const size_t n = strlen(hex);
    // Pads the digits to 16 columns: 255 gives "0FF" and 13 blanks. 16 or 17 digits get no blank,
    // longer ones get one.
    const size_t spaces = n < 16 ? 16 - n : (n < 18 ? 0 : 1);
    memset(strEmptySpaces, ' ', spaces);
    snprintf(row, sizeof row, "\n %-31s0x%s%s%s\n", strDescription, hex, strEmptySpaces, strLegend);
  }
  PrintSmartTextRow(fp, row);
}

void PrintSmartValueRow(FILE* fp, const char* strName, SMART_VALUE_KIND eKind, SMART_ROW_VALUE value,
                        const char* strUnit, bool bIsVerboseSet, int* pCounter) {
  const unsigned long long lo = value.ullLower, hi = value.ullUpper;
  if (eKind == SMART_VALUE_COUNTER128) {
    char spaces[20];
    FormatSMARTAttributeString(strName, hi, lo, spaces, strUnit, TakeId(pCounter), fp, bIsVerboseSet);
    return;
  }
  char text[64];
  switch (eKind) {
    case SMART_VALUE_S32:
      // ReadSmartField does not extend the sign, so the low 32 bits are reinterpreted here:
      // FFFFFFFFh prints as -1.
      snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int32_t>(lo)));
      break;
    case SMART_VALUE_U16:
    case SMART_VALUE_U32:
      snprintf(text, sizeof text, "%u", static_cast<unsigned>(lo));
      break;
    case SMART_VALUE_U64:
      snprintf(text, sizeof text, "%llu", lo);
      break;
    default:  // SMART_VALUE_HEX128
      // JSON shows all 32 digits with leading zeros, while text drops a high half of 0. The plain
      // text form pads the low half to 16, which with "0x" fills the 18 columns of the other rows.
      if (IsSmartJsonOutput())
        snprintf(text, sizeof text, "0x%016llx%016llx", hi, lo);
      else if (hi)
        snprintf(text, sizeof text, "0x%llx%016llx", hi, lo);
      else
        snprintf(text, sizeof text, bIsVerboseSet ? "0x%llx" : "0x%-16llx", lo);
      break;
  }
  if (IsSmartJsonOutput()) {
    AddSmartJsonRow(pCounter, strName, strUnit, (std::string(" ") + text).c_str());
    return;
  }
  char row[kRowSize];
  if (bIsVerboseSet)
    snprintf(row, sizeof row, "%-31s\t\t: %s %s\n", strName, text, strUnit);
  else if (eKind == SMART_VALUE_HEX128)
    snprintf(row, sizeof row, "\n %-31s%s%s%s\n", strName, text, hi ? "  " : "", strUnit);
  else
    snprintf(row, sizeof row, "\n %-31s%-18s%s\n", strName, text, strUnit);
  PrintSmartTextRow(fp, row);
}

SMART_ROW_VALUE ReadSmartField(const uint8_t* pRecord, const SMART_FIELD_ROW& row) {
  SMART_ROW_VALUE v = {0, 0};
  for (size_t i = 0; i < row.nWidth && i < 16; ++i) {
    // Widened to 64 bits before the shift, since a shift of an int by 32 or more is undefined.
    // Bytes 34h 12h give 1234h; bytes 8 to 15 go to the high half.
    const uint64_t byte = pRecord[row.nOffset + i];
    if (i < 8)
      v.ullLower |= byte << (8 * i);
    else
      v.ullUpper |= byte << (8 * (i - 8));
  }
  return v;
}

void PrintSmartFieldRows(FILE* fp, const uint8_t* pRecord, const SMART_FIELD_ROW* pRows, size_t nRows,
                         bool bIsVerboseSet, int* pCounter, const size_t* pJsonOrder) {
  const bool bJson = IsSmartJsonOutput();
  for (size_t i = 0; i < nRows; ++i) {
    // pJsonOrder must hold nRows valid indexes; it also settles which ID each field gets.
    const SMART_FIELD_ROW& row = pRows[bJson && pJsonOrder ? pJsonOrder[i] : i];
    PrintSmartValueRow(fp, row.strName, row.eKind, ReadSmartField(pRecord, row), row.strUnit, bIsVerboseSet,
                       pCounter);
  }
}
