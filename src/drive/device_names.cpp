/*
 * Lower-cases names, compares name prefixes and turns a disk index into Linux disk letters,
 * keeping no state between calls.
 */
#include "drive/device_names.h"

#include <cctype>
#include <cstring>

void LowerCaseDeviceName(char* strName) {
  for (; *strName != '\0'; ++strName) *strName = static_cast<char>(std::tolower(static_cast<unsigned char>(*strName)));
}

bool NameBeginsWith(const char* strName, const char* strPrefix) {
  return strncmp(strName, strPrefix, strlen(strPrefix)) == 0;
}

bool LinuxDiskLetters(int nIndex, char* strLetters, size_t nSize) {
  if (nIndex < 0 || strLetters == nullptr) return false;
  char strReversed[16];
  size_t nLength = 0;
  // Counts in base 26 without a zero digit, last letter first. Index 27 starts as 28: 27 % 26 = 1
  // gives 'b', 27 / 26 = 1 goes on and gives 'a', and the reversal yields "ab".
  for (long lValue = static_cast<long>(nIndex) + 1; lValue > 0; lValue = (lValue - 1) / 26) {
    strReversed[nLength++] = static_cast<char>('a' + (lValue - 1) % 26);
  }
  // One byte is kept for the terminator; strLetters is untouched when the text does not fit.
  if (nLength + 1 > nSize) return false;
  for (size_t i = 0; i < nLength; ++i) strLetters[i] = strReversed[nLength - 1 - i];
  strLetters[nLength] = '\0';
  return true;
}
