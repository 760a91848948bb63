/*
 * Parses a text list of block ranges into 16-byte binary records. ProcessDataSetConfigFile goes
 * through the file line by line and gives each range line to ParseRange, which splits it in place,
 * takes one word from each half with ReadWord and tests both with IsHexInput before converting
 * them. The first bad line ends the run. Both counts are written only on success, while pBuffer
 * may by then hold the ranges parsed before the failure.
 */
#include "drive/dataset_config_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/byte_fields.h"
#include "base/log.h"
#include "base/text_utils.h"

namespace {

constexpr size_t kLineLength = 256;  // 255 characters and the terminating zero
// "0x" and 16 hex digits, the most a 64-bit start needs.
constexpr size_t kMaxStartChars = 18;
// "0x" and 8 hex digits, the most a 32-bit length needs.
constexpr size_t kMaxLengthChars = 10;

// The one word of a field (blank around it allowed); false when the field
// is empty, holds a second word or is longer than nMaxChars.
bool ReadWord(const char* strField, size_t nMaxChars, char* strWord) {
  char strRest[kLineLength];
  strWord[0] = '\0';
  // Exactly one conversion is wanted: an empty field gives EOF and a second word gives 2. The
  // width of 255 leaves room for the terminator.
  if (sscanf(strField, " %255s %255s", strWord, strRest) != 1) return false;
  return strlen(strWord) <= nMaxChars;
}

// One range line into its 16 bytes; false when malformed.
bool ParseRange(char* strLine, unsigned char* pRange) {
  // The colon must be there: the caller passes only lines that contain one, and the result is
  // written through unchecked.
  char* pColon = strchr(strLine, ':');
  *pColon = '\0';
  char strStart[kLineLength], strLength[kLineLength];
  unsigned long long ullStart = 0;
  unsigned int uiLength = 0;
  if (!ReadWord(strLine, kMaxStartChars, strStart) || !ReadWord(pColon + 1, kMaxLengthChars, strLength) ||
      !IsHexInput(strStart) || !IsHexInput(strLength) || StringToULL(strStart, &ullStart) != 0 ||
      StringToUL(strLength, &uiLength) != 0)
    return false;
  // Reached only once both words have converted, so a malformed line leaves its slot untouched.
  // For "0x10:0x8", byte 4 becomes 08h, byte 8 becomes 10h and the rest stay 0.
  memset(pRange, 0, DATASET_RANGE_SIZE);
  PutLittleEndianField(pRange + 4, 4, uiLength);
  PutLittleEndianField(pRange + 8, 8, ullStart);
  return true;
}

}  // namespace

bool IsHexInput(const char* pArgument) {
  return pArgument && pArgument[0] == '0' && (pArgument[1] == 'x' || pArgument[1] == 'X');
}

QPX_STATUS ProcessDataSetConfigFile(const char* strConfigFile, unsigned int* puiLBARanges,
                                    unsigned int* puiBufferSize, unsigned char* pBuffer) {
  if (!strConfigFile || !puiLBARanges || !puiBufferSize || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // The pointer closes the file on every return below.
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(strConfigFile, "r"), &fclose);
  if (!file) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open dataset configuration file %s", strConfigFile);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  unsigned int uiRanges = 0;
  char strLine[kLineLength];
  while (fgets(strLine, sizeof strLine, file.get())) {
    if (strchr(strLine, '#') || !strchr(strLine, ':')) continue;
    // Tested before parsing, because a 257th range would be written at offset 256 * 16 = 4096,
    // just past the buffer.
    if (uiRanges == DATASET_MAX_RANGES) {
      LogMessage(__func__, LOGLEVEL_ERROR, "More than %d ranges in %s", DATASET_MAX_RANGES, strConfigFile);
      return QPX_STATUS_INVALID_DATASET_CONFIG_FILE;
    }
    if (!ParseRange(strLine, pBuffer + uiRanges * DATASET_RANGE_SIZE)) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Invalid range line in %s", strConfigFile);
      return QPX_STATUS_INVALID_DATASET_CONFIG_FILE;
    }
    ++uiRanges;
  }
  if (uiRanges == 0) return QPX_STATUS_INVALID_DATASET_CONFIG_FILE;
  *puiLBARanges = uiRanges;
  *puiBufferSize = uiRanges * DATASET_RANGE_SIZE;
  return QPX_STATUS_SUCCESS;
}
