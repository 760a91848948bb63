// Reading of the decimal values of the namespace options.
#pragma once

#include <cstdint>

// True for one or more decimal digits whose value fits 32 bits (stored in
// *puiValue); false for anything else (a sign, blanks, other characters, the
// empty text, a larger value), leaving *puiValue alone.
bool ReadNamespaceDecimal(const char* strText, uint32_t* puiValue);
