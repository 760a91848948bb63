/*
 * Fills a 512-byte line, cutting longer text, and hands it to the printer.
 */
#include "manage/drive_line.h"

#include <cstdio>

#include "base/printer.h"

void PrintDriveLine(const char* strFormat, const char* strName) {
  char strLine[512];
  snprintf(strLine, sizeof(strLine), strFormat, strName);
  DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
}
