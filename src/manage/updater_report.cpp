/*
 * Formats the variable arguments into one string, then hands it to DisplayLog, which takes the
 * function name last.
 */
#include "manage/updater_report.h"

#include <cstdarg>
#include <string>

#include "cli/format_text.h"

void UpdaterReport(PCOMMONINFO pInfo, KVRDISPLAY eMode, const char* strFunction, const char* strFormat, ...) {
  va_list args;
  va_start(args, strFormat);
  const std::string strText = FormatTextV(strFormat, args);
  va_end(args);
  DisplayLog(pInfo, eMode, strText.c_str(), strFunction);
}
