#include "cli/format_text.h"

#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* strFormat, ...) {
  char strText[1024];
  va_list args;
  va_start(args, strFormat);
  vsnprintf(strText, sizeof(strText), strFormat, args);
  va_end(args);
  return strText;
}
