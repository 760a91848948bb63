#include "manage/updater_report.h"

#include <cstdarg>
#include <cstdio>

void UpdaterReport(PCOMMONINFO pInfo, KVRDISPLAY eMode, const char* strFunction, const char* strFormat, ...) {
  char strText[1024];
  va_list args;
  va_start(args, strFormat);
  vsnprintf(strText, sizeof strText, strFormat, args);
  va_end(args);
  DisplayLog(pInfo, eMode, strText, strFunction);
}
