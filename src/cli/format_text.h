// printf-style formatting into a string, for the printers that build lines
// and JSON member names piece by piece.
#pragma once

#include <cstdarg>
#include <string>

// The formatted text, cut at 1,023 characters.
std::string FormatText(const char* strFormat, ...) __attribute__((format(printf, 1, 2)));
// The same over a caller's argument list (which it consumes).
std::string FormatTextV(const char* strFormat, va_list args);
