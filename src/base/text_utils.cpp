/*
 * Parses numbers, formats times and 128-bit counters, and cleans up C strings in place. Both
 * number parsers share ParseUnsigned and differ only in the width they store. Several clean-up
 * functions are one predicate handed to KeepIf; the others have their own loops because they look
 * at more than one character at a time or at what was already written. The in-place filters only
 * shorten or overwrite text, so the caller's buffer never has to grow.
 */
#include "base/text_utils.h"

#include <cstdio>
#include <cstring>

#include "base/status.h"

namespace {

// 20 is the digit count of the largest 64-bit value, 18446744073709551615. The limit applies to
// the whole text, so a "0x" prefix uses up two of the characters.
const size_t kMaxNumberLength = 20;
const size_t kMaxPasswordLength = 32;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Gives 0 to 15, or -1 for a character that is not a hexadecimal digit, which ParseUnsigned uses
// to reject the text.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses the whole text as an unsigned number (digits only, no sign or
// blanks), wrapping modulo 2^64. False when a character is left over.
bool ParseUnsigned(const char* strText, unsigned long long* pullValue) {
  if (strlen(strText) > kMaxNumberLength) return false;
  unsigned long long ullValue = 0;
  const char* p = strText;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    for (p += 2; *p; ++p) {
      const int nDigit = HexDigitValue(*p);
      if (nDigit < 0) return false;
      // Each digit shifts the value up one place: "0x1F" goes from 1 to 1 * 16 + 15 = 31.
      ullValue = ullValue * 16u + static_cast<unsigned>(nDigit);
    }
  } else {
    for (; *p; ++p) {
      if (!IsAsciiDigit(*p)) return false;
      ullValue = ullValue * 10u + static_cast<unsigned>(*p - '0');
    }
  }
  *pullValue = ullValue;
  return true;
}

// Keeps the characters for which bKeep answers true.
template <typename Pred>
void KeepIf(char* strBuffer, Pred bKeep) {
  if (!strBuffer) return;
  // The write position never passes the read position, so kept characters can be moved down within
  // the same buffer.
  char* pOut = strBuffer;
  for (const char* p = strBuffer; *p; ++p)
    if (bKeep(*p)) *pOut++ = *p;
  *pOut = '\0';
}

}  // namespace

// The value is parsed at 64 bits and then narrowed, so "4294967296" succeeds and stores 0. A null
// outInteger turns the call into a pure syntax check.
int StringToUL(const char* inString, unsigned int* outInteger) {
  unsigned long long ullValue;
  if (!inString || !ParseUnsigned(inString, &ullValue)) return 1;
  if (outInteger) *outInteger = static_cast<unsigned int>(ullValue);
  return 0;
}

int StringToULL(const char* inString, unsigned long long* outInteger) {
  unsigned long long ullValue;
  if (!inString || !ParseUnsigned(inString, &ullValue)) return 1;
  if (outInteger) *outInteger = ullValue;
  return 0;
}

int ValidateSecureErasePassword(const char* inStr) {
  if (!inStr) return QPX_STATUS_INVALID_PARAMETER;
  return strlen(inStr) > kMaxPasswordLength ? 101 : QPX_STATUS_SUCCESS;
}

void ExtractTimeStamp(unsigned long long uiTimeStamp, char* strTimeStamp) {
  if (!strTimeStamp) return;
  // 3723004 ms gives "01:02:03:004". The hours take at most 13 digits for a 64-bit input, so the
  // text stays within 32 characters.
  snprintf(strTimeStamp, 32, "%02llu:%02u:%02u:%03u", uiTimeStamp / 3600000u,
           static_cast<unsigned>((uiTimeStamp / 60000u) % 60u),
           static_cast<unsigned>((uiTimeStamp / 1000u) % 60u),
           static_cast<unsigned>(uiTimeStamp % 1000u));
}

std::string Uint128DecimalText(uint64_t ullUpper, uint64_t ullLower) {
  // Long division by 10 over the two 64-bit halves, split into 32-bit
  // pieces so that no step overflows.
  uint32_t auiParts[4] = {static_cast<uint32_t>(ullUpper >> 32), static_cast<uint32_t>(ullUpper),
                          static_cast<uint32_t>(ullLower >> 32), static_cast<uint32_t>(ullLower)};
  std::string strDigits;
  bool bNonZero = true;
  // Each pass divides the whole number by 10 and yields its last digit: 42 gives 2, then 4. The
  // flag starts true so that zero still produces one "0".
  while (bNonZero) {
    uint64_t ullRemainder = 0;
    bNonZero = false;
    for (uint32_t& uiPart : auiParts) {
      // The remainder of the higher part is carried in front of the next one, so the parts must
      // run from most to least significant. It is below 10, so the quotient fits 32 bits again.
      const uint64_t ullValue = (ullRemainder << 32) | uiPart;
      uiPart = static_cast<uint32_t>(ullValue / 10);
      ullRemainder = ullValue % 10;
      if (uiPart != 0) bNonZero = true;
    }
    strDigits.insert(strDigits.begin(), static_cast<char>('0' + ullRemainder));
  }
  return strDigits;
}

std::string Uint128GroupedText(uint64_t ullUpper, uint64_t ullLower) {
  const std::string strDigits = Uint128DecimalText(ullUpper, ullLower);
  std::string strGrouped;
  for (size_t i = 0; i < strDigits.size(); ++i) {
    strGrouped += strDigits[i];
    // For "1234567" commas follow the 1 (six digits left) and the 4 (three left), and none follows
    // the last digit.
    const size_t nLeft = strDigits.size() - i - 1;
    if (nLeft > 0 && nLeft % 3 == 0) strGrouped += ',';
  }
  return strGrouped;
}

void TrimStartingAndTrailingWhiteSpaces(char* strBuffer) {
  if (!strBuffer) return;
  const char* pStart = strBuffer;
  while (IsWhiteSpace(*pStart)) ++pStart;
  size_t nLength = strlen(pStart);
  while (nLength > 0 && IsWhiteSpace(pStart[nLength - 1])) --nLength;
  // Source and destination overlap, which memmove allows and memcpy does not.
  memmove(strBuffer, pStart, nLength);
  strBuffer[nLength] = '\0';
}

void TrimTrailingWhiteSpaces(char* strBuffer) {
  if (!strBuffer) return;
  size_t nLength = strlen(strBuffer);
  while (nLength > 0 && IsWhiteSpace(strBuffer[nLength - 1])) --nLength;
  strBuffer[nLength] = '\0';
}

void RemoveNonAlphaNumericCharacters(char* strBuffer) {
  KeepIf(strBuffer, [](char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || (c != '\0' && strchr("_ #$,-.", c) != nullptr);
  });
}

void RemoveNewlineCharacters(char* strBuffer) {
  KeepIf(strBuffer, [](char c) { return c != '\n'; });
}

void ReplaceChar(char* sourceString, char oldChar, char newChar) {
  if (!sourceString || oldChar == '\0') return;
  for (char* p = sourceString; *p; ++p)
    if (*p == oldChar) *p = newChar;
}

void ConvertATAString(char* strATAString, int nLength) {
  if (!strATAString) return;
  // Works by count and ignores terminators, so the buffer must really hold nLength bytes: "BADC"
  // with 4 becomes "ABCD".
  for (int i = 0; i + 1 < nLength; i += 2) {
    const char c = strATAString[i];
    strATAString[i] = strATAString[i + 1];
    strATAString[i + 1] = c;
  }
}

void RemoveUnderscoreCharacters(char* strBuffer) {
  KeepIf(strBuffer, [](char c) { return c != '_'; });
}

void RemoveNumeric(char* strBuffer) {
  KeepIf(strBuffer, [](char c) { return !IsAsciiDigit(c); });
}

void RemoveHexaValue(char* strBuffer) {
  if (!strBuffer) return;
  char* pOut = strBuffer;
  for (const char* p = strBuffer; *p; ++p) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      // Together with the loop's own step this skips both characters of the prefix.
      ++p;
      continue;
    }
    *pOut++ = *p;
  }
  *pOut = '\0';
}

void RemoveFormatSpecifier(char* strBuffer) {
  if (!strBuffer) return;
  // Longest first, so that "%lld" goes whole rather than as "%l" and "ld".
  static const char* const kSpecifiers[] = {
      "%lli", "%lld", "%llu", "%hi", "%hu", "%ld", "%li", "%lf", "%Lf", "%lu", "%c", "%d",
      "%e",   "%E",   "%f",   "%g",  "%G",  "%i",  "%l",  "%o",  "%p",  "%s",  "%u", "%x",
      "%X",   "%n",   "%%"};
  static const char kControls[] = "\a\b\f\n\r\t\v";
  char* pOut = strBuffer;
  const char* p = strBuffer;
  while (*p) {
    // The loop condition keeps the terminator away from strchr, which would otherwise report it as
    // found.
    if (strchr(kControls, *p)) {
      ++p;
      continue;
    }
    size_t nSkip = 0;
    if (*p == '%') {
      for (const char* strSpec : kSpecifiers) {
        const size_t n = strlen(strSpec);
        if (strncmp(p, strSpec, n) == 0) {
          nSkip = n;
          break;
        }
      }
    }
    // A '%' that starts no listed conversion is kept, so "%5d" stays whole.
    if (nSkip) {
      p += nSkip;
      continue;
    }
    *pOut++ = *p++;
  }
  *pOut = '\0';
}

void RemoveNonAlphabets(char* strBuffer) {
  KeepIf(strBuffer, [](char c) { return IsAsciiLetter(c) || c == ' ' || c == '%' || c == '\\'; });
}

void RemoveMultiSpaces(char* strBuffer) {
  if (!strBuffer) return;
  char* pOut = strBuffer;
  // Comparing with the last character written, not the last one read, reduces a run of any length
  // to one blank. Tabs are left alone.
  for (const char* p = strBuffer; *p; ++p)
    if (!(*p == ' ' && pOut > strBuffer && pOut[-1] == ' ')) *pOut++ = *p;
  *pOut = '\0';
}
