/*
 * Turns printf-style arguments into one bounded, terminated string on the stack and hands it to
 * the shared printer.
 */
#include "cli/list_print.h"

#include <cstdarg>
#include <cstdio>

#include "base/printer.h"

void PrintListText(const char* strFormat, ...) {
  char strLine[1024];
  va_list args;
  va_start(args, strFormat);
  vsnprintf(strLine, sizeof(strLine), strFormat, args);
  va_end(args);
  DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
}
