// The lookup over one SATA SMART attribute text table: the row types that the
// generated tables use, and the first-match search with its "Unknown" default.
#pragma once

// One row of a name or legend table: attribute id and its text.
typedef struct _SATA_ATTRIBUTE_TEXT_ROW {
    int nSmartId;
    const char* strString;
} SATA_ATTRIBUTE_TEXT_ROW, *PSATA_ATTRIBUTE_TEXT_ROW;

// A whole table: its lookup's name, its rows in order and their count.
typedef struct _SATA_ATTRIBUTE_TABLE {
    const char* strName;
    const SATA_ATTRIBUTE_TEXT_ROW* pRows;
    int nRowCount;
} SATA_ATTRIBUTE_TABLE, *PSATA_ATTRIBUTE_TABLE;

// The signature every table lookup shares.
typedef void (*SATA_ATTRIBUTE_LOOKUP)(int nSmartIdVal, int nBufferSize, char* strOut);

// The text written when a table holds no row for the id.
extern const char gstrSataAttributeUnknown[];

// Copies strText into strOut, which holds nBufferSize bytes: at most
// nBufferSize - 1 characters and always a terminating zero. Nothing is written
// for a null buffer or a size below 1.
void CopySataAttributeText(const char* strText, int nBufferSize, char* strOut);

// Writes the text of the first row of pTable whose id is nSmartId into strOut
// (bounded as above), or "Unknown" when no row has that id.
void LookupSataAttributeText(const SATA_ATTRIBUTE_TABLE* pTable, int nSmartId, int nBufferSize,
                             char* strOut);
