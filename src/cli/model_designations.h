// The model designations a firmware package may be named for.
#pragma once

#include <cstddef>

// The designation given with -m (upper case) is accepted when it equals an
// entry of the list, when it equals an entry once one of the tier words
// "PRO", "MAX", "ECO", "BOOT" is appended, or when it is "K260".
bool IsListedModelDesignation(const char* strModel, const char* const* pList, size_t nCount);

// "Invalid model type <model>! Valid options are:\n" and every entry of the
// list separated by ", ", with a line break behind the separator after the
// 11th, 21st, 31st ... entry.
void FormatInvalidModelMessage(const char* strModel, const char* const* pList, size_t nCount,
                               char* strOut, size_t nOutSize);
