/*
 * Formats through a fixed stack buffer; FormatText only opens and closes the argument list around
 * FormatTextV, which does the work.
 */
#include "cli/format_text.h"

#include <cstdarg>
#include <cstdio>

std::string FormatTextV(const char* strFormat, va_list args) {
  char strText[1024];
  vsnprintf(strText, sizeof(strText), strFormat, args);
  return strText;
}

std::string FormatText(const char* strFormat, ...) {
  va_list args;
  va_start(args, strFormat);
  std::string strText = FormatTextV(strFormat, args);
  va_end(args);
  return strText;
}
