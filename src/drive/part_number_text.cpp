/*
 * Finds the part number inside a longer text and cuts fixed fields out of it, giving an empty
 * result instead of reading past the end.
 */
#include "drive/part_number_text.h"

#include <cstring>

namespace {

const char kPartNumberMarker[] = "QVFD";
const char kOldPartNumberMarker[] = "GUFD";

}  // namespace

bool BeginsWithPartNumber(const char* strText) {
  if (!strText) return false;
  return strncmp(strText, kPartNumberMarker, 4) == 0 || strncmp(strText, kOldPartNumberMarker, 4) == 0;
}

const char* FindPartNumber(const char* strText) {
  if (!strText) return nullptr;
  const char* pFound = strstr(strText, kPartNumberMarker);
  if (!pFound) pFound = strstr(strText, kOldPartNumberMarker);
  return pFound;
}

void CopyPartNumberField(const char* strText, size_t nOffset, size_t nCount, char* strOut) {
  if (!strOut) return;
  strOut[0] = '\0';
  if (!strText) return;
  size_t nLength = strlen(strText);
  // Must come before the subtraction below, which is unsigned and would wrap for an offset past
  // the end.
  if (nOffset >= nLength) return;
  size_t nTake = nLength - nOffset < nCount ? nLength - nOffset : nCount;
  memcpy(strOut, strText + nOffset, nTake);
  strOut[nTake] = '\0';
}

void GetPartNumberCode(const char* strText, size_t nOffset, char* strCode) {
  if (!strCode) return;
  strCode[0] = '\0';
  // The start is tested first because FindPartNumber prefers "QVFD" anywhere: a text opening with
  // "GUFD" would otherwise lose to a later "QVFD".
  const char* pStart = BeginsWithPartNumber(strText) ? strText : FindPartNumber(strText);
  if (pStart) CopyPartNumberField(pStart, nOffset, MPN_CODE_SIZE - 1, strCode);
}
