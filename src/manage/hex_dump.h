// A titled hex dump on standard output, 16 bytes a row with the printable
// characters of each row beside it.
#pragma once

// Prints "<title> \n"; then, when there are bytes, the column header and one
// row per 16 bytes: "%08X: " with the offset, "%02X " per byte (three blanks
// for each column a short last row lacks) and the row's text column between
// double quotes (printable ASCII as it is, anything else as "."). A negative
// length prints the header and an empty text column only.
void HexDump(const unsigned char* pData, int nLength, const char* strTitle);
