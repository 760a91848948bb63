// The row printers that the NVMe SMART displays share: the JSON row writer,
// the 128-bit counter row, digit grouping, and one value row in the text or
// JSON form of the NVMe attribute table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Writes a text row to fp when given, else through the run's printer.
void PrintSmartTextRow(FILE* fp, const char* strRow);

// Adds one attribute member to gpSmartJsonObject with the text value strValue
// (its leading blank included). The ID is the counter's value, which is then
// advanced; 0 without a counter.
void AddSmartJsonRow(int* pCounter, const char* strName, const char* strUnit, const char* strValue);

// The decimal digits of ullVal with a comma between groups of three and one
// blank after the last digit: 1234567 gives "1,234,567 ". strOutBuf holds at
// least 28 bytes.
void FormatCommas(unsigned long long ullVal, char* strOutBuf);

// One row of a 128-bit counter (ullUpper * 2^64 + ullLower), text (to fp, or
// the run's printer) or JSON by the JSON state. strEmptySpaces is a 20-byte scratch buffer for the spacing
// of the plain text form; attrId is the row's Attribute ID.
void FormatSMARTAttributeString(const char* strDescription, unsigned long long ullUpper,
                                unsigned long long ullLower, char* strEmptySpaces, const char* strLegend,
                                int attrId, FILE* fp, bool bIsVerboseSet);

// How a row's value is shown.
typedef enum _SMART_VALUE_KIND {
    SMART_VALUE_S32,         // signed 32-bit: "%d"
    SMART_VALUE_U16,         // unsigned 16-bit: "%u", JSON " %hu"
    SMART_VALUE_U32,         // unsigned 32-bit: "%u"
    SMART_VALUE_U64,         // unsigned 64-bit: "%llu"
    SMART_VALUE_HEX128,      // 128-bit in hexadecimal (high half shown when not 0)
    SMART_VALUE_COUNTER128,  // 128-bit through FormatSMARTAttributeString
} SMART_VALUE_KIND;

// A value of a row: the low 64 bits, and the high 64 bits of a 128-bit one.
typedef struct _SMART_ROW_VALUE {
    uint64_t ullLower;
    uint64_t ullUpper;
} SMART_ROW_VALUE;

// One row of the NVMe attribute table: the plain layout "\n %-31s<value> ..."
// or the verbose one "%-31s\t\t: <value> <unit>", or the JSON row. JSON rows
// take and advance the counter; the 128-bit counter rows do so in both forms.
void PrintSmartValueRow(FILE* fp, const char* strName, SMART_VALUE_KIND eKind, SMART_ROW_VALUE value,
                        const char* strUnit, bool bIsVerboseSet, int* pCounter);

// A field of a log record shown as one row: its name, where its bytes are
// (little-endian; up to 8 bytes, or 16 for a 128-bit value), how it is
// shown and its unit.
typedef struct _SMART_FIELD_ROW {
    const char* strName;
    size_t nOffset;
    size_t nWidth;
    SMART_VALUE_KIND eKind;
    const char* strUnit;
} SMART_FIELD_ROW;

// The value of a field row read from the record.
SMART_ROW_VALUE ReadSmartField(const uint8_t* pRecord, const SMART_FIELD_ROW& row);

// Prints the rows in order (in JSON form in the order of pJsonOrder, indexes
// into pRows, when given).
void PrintSmartFieldRows(FILE* fp, const uint8_t* pRecord, const SMART_FIELD_ROW* pRows, size_t nRows,
                         bool bIsVerboseSet, int* pCounter, const size_t* pJsonOrder = nullptr);

// A field row of a packed record type.
#define SMART_FIELD(name, type, field, kind, unit) \
    { name, offsetof(type, field), sizeof(((type*)nullptr)->field), kind, unit }
