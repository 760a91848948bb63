/*
 * Finds an attribute's text by a linear first-match search and copies it, cut to fit, into the
 * caller's buffer.
 */
#include "catalogue/sata_attribute_lookup.h"

#include <cstring>

const char gstrSataAttributeUnknown[] = "Unknown";

void CopySataAttributeText(const char* strText, int nBufferSize, char* strOut) {
    if (strOut == nullptr || nBufferSize < 1) {
        return;
    }
    // A null text counts as empty: the copy is skipped and only the terminator is written.
    size_t nLength = (strText == nullptr) ? 0 : strlen(strText);
    // One byte is kept for the terminator: a size of 5 turns "Unknown" into "Unkn".
    size_t nRoom = static_cast<size_t>(nBufferSize) - 1;
    if (nLength > nRoom) {
        nLength = nRoom;
    }
    if (nLength > 0) {
        memcpy(strOut, strText, nLength);
    }
    strOut[nLength] = '\0';
}

void LookupSataAttributeText(const SATA_ATTRIBUTE_TABLE* pTable, int nSmartId, int nBufferSize,
                             char* strOut) {
    const char* strText = gstrSataAttributeUnknown;
    for (int i = 0; pTable != nullptr && i < pTable->nRowCount; ++i) {
        if (pTable->pRows[i].nSmartId == nSmartId) {
            strText = pTable->pRows[i].strString;
            break;
        }
    }
    CopySataAttributeText(strText, nBufferSize, strOut);
}
