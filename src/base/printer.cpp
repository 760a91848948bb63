/*
 * Sends result text to the console and an optional file, and converts bits and text for display.
 * PrintJSONConsoleValues passes the globals gbIsSuppressSet and gfp to DisplayResultCommon, while
 * the converters keep no state and write into buffers the caller provides.
 */
#include "base/printer.h"

#include <cstring>

bool gbIsSuppressSet = false;
FILE* gfp = nullptr;

void DisplayResultCommon(const char* strMainString, bool bIsSuppressSet, FILE* fp) {
  if (!strMainString) return;
  if (!bIsSuppressSet) fputs(strMainString, stdout);
  if (fp) {
    fputs(strMainString, fp);
    fflush(fp);
  }
}

void PrintJSONConsoleValues(const char* strDescription) {
  DisplayResultCommon(strDescription, gbIsSuppressSet, gfp);
}

int IsBitSet(int nBitIndex, const unsigned char* pBuffer) {
  if (!pBuffer || nBitIndex < 0) return 0;
  // Bits count from the lowest bit of byte 0, so index 10 is bit 2 of byte 1. The caller must keep
  // the index inside the buffer.
  return (pBuffer[nBitIndex / 8] >> (nBitIndex % 8)) & 1;
}

void GetBitField(const unsigned char* buffer, int BitStart, int size, char* str) {
  if (!str) return;
  int nOut = 0;
  // Highest bit first: start 4 and size 3 on the byte 50h give "101b". str needs size + 2 bytes.
  for (int nBit = BitStart + size - 1; nBit >= BitStart && size > 0; --nBit)
    str[nOut++] = IsBitSet(nBit, buffer) ? '1' : '0';
  str[nOut++] = 'b';
  str[nOut] = '\0';
}

void GetCSVFormatString(const char* strSource, char* strOutput) {
  if (!strOutput) return;
  strOutput[0] = '\0';
  if (!strSource) return;
  const size_t kWorkSize = 1024;
  size_t nOut = 0;
  // At most 1,023 characters are written before the terminator; "a b\nc" becomes "ab c".
  for (const char* p = strSource; *p && nOut < kWorkSize - 1; ++p) {
    if (*p == ' ') continue;
    strOutput[nOut++] = (*p == '\n') ? ' ' : *p;
  }
  strOutput[nOut] = '\0';
}

namespace {

// Appends the characters of [pBegin, pEnd) without blanks.
char* AppendWithoutBlanks(char* pOut, const char* pBegin, const char* pEnd) {
  for (const char* p = pBegin; p < pEnd; ++p)
    if (*p != ' ' && *p != '\r') *pOut++ = *p;
  return pOut;
}

}  // namespace

void GetJSONFormatString(const char* strSource, char* strOutput) {
  if (!strOutput) return;
  strOutput[0] = '\0';
  if (!strSource) return;
  char* pOut = strOutput;
  const char* pLine = strSource;
  while (*pLine) {
    const char* pEnd = strchr(pLine, '\n');
    if (!pEnd) pEnd = pLine + strlen(pLine);
    const char* pColon = static_cast<const char*>(memchr(pLine, ':', pEnd - pLine));
    // The first colon splits the line, so "Time: 10:30" keeps "10:30" as its value; a line without
    // a colon is left out.
    if (pColon) {
      static const char kLead[] = ",\n        \"";
      memcpy(pOut, kLead, sizeof(kLead) - 1);
      pOut += sizeof(kLead) - 1;
      pOut = AppendWithoutBlanks(pOut, pLine, pColon);
      memcpy(pOut, "\":\"", 3);
      pOut += 3;
      pOut = AppendWithoutBlanks(pOut, pColon + 1, pEnd);
      *pOut++ = '"';
    }
    pLine = *pEnd ? pEnd + 1 : pEnd;
  }
  *pOut = '\0';
}
