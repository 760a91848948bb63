/*
 * Turns a digit string into a 32-bit number, storing it after the whole text has passed.
 */
#include "cli/namespace_values.h"

#include <cctype>

bool ReadNamespaceDecimal(const char* strText, uint32_t* puiValue) {
  if (strText == nullptr || strText[0] == '\0') return false;
  uint64_t ullValue = 0;
  for (const char* p = strText; *p != '\0'; ++p) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    ullValue = ullValue * 10 + static_cast<uint64_t>(*p - '0');
    // Checking after each digit keeps the 64-bit sum from wrapping, since it restarts from at most
    // 4294967295.
    if (ullValue > 0xFFFFFFFFull) return false;
  }
  *puiValue = static_cast<uint32_t>(ullValue);
  return true;
}
