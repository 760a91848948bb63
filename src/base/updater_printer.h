// The firmware-package updater's message printer. The front end that runs
// the updater (its request record's eModule) and each message's display mode
// decide whether a message is printed through the shared printer, written to
// the log at ERROR level, or collected into the record's error text:
//
//   eModule   DEFAULT_ACT          LOG_ONLY  LOG_DISPLAY
//   KVR_CLI   print                log       print, then log
//   KVR_JNI   log, then collect    log       log, then collect
//   KVR_API   nothing              nothing   nothing
//
// A mode outside these does nothing for KVR_CLI and only logs for KVR_JNI.
// Collected messages are joined with "<br>"; the error text holds 1,024
// bytes, and what does not fit is dropped.
#pragma once

#include "base/updater_request.h"

typedef enum _KVRDISPLAY {
  DEFAULT_ACT = 0,
  LOG_ONLY = 1,
  LOG_DISPLAY = 2,
} KVRDISPLAY;

void DisplayLog(PCOMMONINFO pCommonInfo, int eNotify, const char* strLogString, const char* strFunction);
