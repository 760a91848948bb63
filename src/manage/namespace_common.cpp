#include "manage/namespace_common.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/printer.h"

void PrintNamespaceText(const char* strFormat, ...) {
  char strText[1024];
  va_list args;
  va_start(args, strFormat);
  vsnprintf(strText, sizeof(strText), strFormat, args);
  va_end(args);
  DisplayResultCommon(strText, gbIsSuppressSet, gfp);
}

QPX_STATUS FinishNamespaceOperation(int nStatus, const char* strName, const char* strSuccess, const char* strFailure) {
  PrintErrorMessageCommon(nStatus, strName, nStatus == QPX_STATUS_SUCCESS ? strSuccess : strFailure, gbIsSuppressSet,
                          gfp);
  return static_cast<QPX_STATUS>(nStatus);
}

int NamespaceRows(const DRIVE_INFO* pDrive) {
  return std::min<int>(pDrive->NVMEDriveInfo.ucNumNamespaces, MAX_NVME_NAMESPACES);
}
