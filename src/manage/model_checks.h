// Small tests of a drive's model and revision text shared by the firmware
// and package handlers.
#pragma once

#include <cstring>
#include <initializer_list>

#include "record/drive_model.h"

inline bool IsOneOf(DRIVE_MODEL eModel, std::initializer_list<DRIVE_MODEL> kModels) {
  for (DRIVE_MODEL e : kModels)
    if (e == eModel) return true;
  return false;
}

// eFirst <= eModel <= eLast in the enumeration's order.
inline bool InRange(DRIVE_MODEL eModel, DRIVE_MODEL eFirst, DRIVE_MODEL eLast) {
  return eModel >= eFirst && eModel <= eLast;
}

inline bool IsP4G10(DRIVE_MODEL eModel) { return IsOneOf(eModel, {P4G10ECO, P4G10MAX}); }

inline bool StartsWith(const char* strText, const char* strPrefix) {
  return strncmp(strText, strPrefix, strlen(strPrefix)) == 0;
}

// The character at 1-based nPosition of a revision text, signed as the
// revision comparisons read it.
inline signed char At(const char* strText, int nPosition) { return static_cast<signed char>(strText[nPosition - 1]); }
