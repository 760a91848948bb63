// Small tests of a drive's model and revision text shared by the firmware
// and package handlers.
#pragma once

#include <cstring>

#include "record/drive_model.h"

inline bool IsP4G10(DRIVE_MODEL eModel) { return IsModelInRanges(eModel, {P4G10ECO, P4G10MAX}); }

inline bool StartsWith(const char* strText, const char* strPrefix) {
  return strncmp(strText, strPrefix, strlen(strPrefix)) == 0;
}

// The character at 1-based nPosition of a revision text, signed as the
// revision comparisons read it.
inline signed char At(const char* strText, int nPosition) { return static_cast<signed char>(strText[nPosition - 1]); }
