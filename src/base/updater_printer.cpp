#include "base/updater_printer.h"

#include <cstring>

#include "base/log.h"
#include "base/printer.h"

namespace {

// Appends the message to the collected error text, behind "<br>" when the
// text holds something already: as much of the message as fits with the
// terminator, nothing when not even the separator fits.
void Collect(char* strErrorMsg, size_t nSize, const char* strMessage) {
  static const char kSeparator[] = "<br>";
  size_t nUsed = strnlen(strErrorMsg, nSize - 1);
  if (nUsed != 0) {
    if (nUsed + strlen(kSeparator) >= nSize - 1) return;
    memcpy(strErrorMsg + nUsed, kSeparator, strlen(kSeparator));
    nUsed += strlen(kSeparator);
  }
  const size_t nCopy = strnlen(strMessage, nSize - 1 - nUsed);
  memcpy(strErrorMsg + nUsed, strMessage, nCopy);
  strErrorMsg[nUsed + nCopy] = '\0';
}

}  // namespace

void DisplayLog(PCOMMONINFO pCommonInfo, int eNotify, const char* strLogString, const char* strFunction) {
  if (pCommonInfo == nullptr || strLogString == nullptr) return;
  const bool bPrint = eNotify == DEFAULT_ACT || eNotify == LOG_DISPLAY;
  switch (pCommonInfo->eModule) {
    case KVR_CLI:
      if (bPrint) DisplayResultCommon(strLogString, pCommonInfo->bIsSuppressSet, pCommonInfo->fpLog);
      if (eNotify == LOG_ONLY || eNotify == LOG_DISPLAY) LogMessage(strFunction, LOGLEVEL_ERROR, "%s", strLogString);
      break;
    case KVR_JNI:
      LogMessage(strFunction, LOGLEVEL_ERROR, "%s", strLogString);
      if (bPrint) Collect(pCommonInfo->strErrorMsg, sizeof pCommonInfo->strErrorMsg, strLogString);
      break;
    default:  // KVR_API
      break;
  }
}
