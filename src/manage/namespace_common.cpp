/*
 * Gives the namespace operations one way to print a line and a closing status block, both
 * following the run's suppress flag and output file, plus the bound for walking namespace rows.
 */
#include "manage/namespace_common.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "base/printer.h"
#include "cli/format_text.h"

void PrintNamespaceText(const char* strFormat, ...) {
  va_list args;
  va_start(args, strFormat);
  const std::string strText = FormatTextV(strFormat, args);
  va_end(args);
  DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp);
}

QPX_STATUS FinishNamespaceOperation(int nStatus, const char* strName, const char* strSuccess, const char* strFailure) {
  // Only the text that fits the status is picked, so callers pass nullptr for the other.
  PrintErrorMessageCommon(nStatus, strName, nStatus == QPX_STATUS_SUCCESS ? strSuccess : strFailure, gbIsSuppressSet,
                          gfp);
  return static_cast<QPX_STATUS>(nStatus);
}

int NamespaceRows(const DRIVE_INFO* pDrive) {
  return std::min<int>(pDrive->NVMEDriveInfo.ucNumNamespaces, MAX_NVME_NAMESPACES);
}
