// printf-style front of the updater's message printer.
#pragma once

#include "base/updater_printer.h"

// Formats the message (at most 1,023 characters) and hands it to DisplayLog
// with the display mode and the caller's function name.
void UpdaterReport(PCOMMONINFO pInfo, KVRDISPLAY eMode, const char* strFunction, const char* strFormat, ...)
    __attribute__((format(printf, 4, 5)));
