/*
 * Prints the offset and hex bytes of a row directly while a small buffer collects its text, which
 * is printed once the row is complete.
 */
#include "manage/hex_dump.h"

#include <cstdio>

namespace {

constexpr int kBytesPerRow = 16;

void PrintTextColumn(const char* strColumn) { printf("\"%s\"\n", strColumn); }

}  // namespace

void HexDump(const unsigned char* pData, int nLength, const char* strTitle) {
  printf("%s \n", strTitle);
  if (pData == nullptr || nLength == 0) return;
  printf("           0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f \n");
  if (nLength < 0) {
    PrintTextColumn("");
    return;
  }
  char strColumn[kBytesPerRow + 1] = "";
  for (int i = 0; i < nLength; ++i) {
    const int nColumn = i % kBytesPerRow;
    if (nColumn == 0) {
      // A row's text is printed when the next row starts: for 20 bytes at i = 16, the rest after
      // the loop.
      if (i != 0) PrintTextColumn(strColumn);
      printf("%08X: ", static_cast<unsigned>(i));
    }
    const unsigned char ucByte = pData[i];
    printf("%02X ", ucByte);
    strColumn[nColumn] = ucByte >= 0x20 && ucByte <= 0x7E ? static_cast<char>(ucByte) : '.';
    // Terminating after every byte keeps the previous row's characters out of a short last row.
    strColumn[nColumn + 1] = '\0';
  }
  // 20 bytes leave 12 columns to fill; the outer modulo turns 16 into 0 for a full row.
  for (int nMissing = (kBytesPerRow - nLength % kBytesPerRow) % kBytesPerRow; nMissing > 0; --nMissing) printf("   ");
  PrintTextColumn(strColumn);
}
