// Locating the maker's part number in texts a drive reports. A part number
// opens with "QVFD" (or "GUFD" on older parts) and carries fixed fields at
// fixed positions from that start: the form-factor code at characters 5-6,
// the capacity code from character 7 and the product code at characters
// 11-12.
#pragma once

#include <cstddef>

// Positions of the fields, counted from the start of the part number.
#define MPN_FORM_FACTOR_OFFSET 5
#define MPN_CAPACITY_OFFSET 7
#define MPN_PRODUCT_CODE_OFFSET 11
// A two-character code with its terminator.
#define MPN_CODE_SIZE 3

// True when the text begins with "QVFD" or "GUFD".
bool BeginsWithPartNumber(const char* strText);

// The first "QVFD" in the text, else the first "GUFD", else null.
const char* FindPartNumber(const char* strText);

// Copies at most nCount characters of strText from nOffset on into strOut
// (which holds nCount + 1 bytes) and terminates it. Copying stops at the end
// of the text, so a text that ends before nOffset gives an empty result.
void CopyPartNumberField(const char* strText, size_t nOffset, size_t nCount, char* strOut);

// The two-character code at nOffset of the part number in strText: from the
// start of the text when it begins with a part number, else from the first
// "QVFD", else the first "GUFD". strCode (MPN_CODE_SIZE bytes) is empty when
// the text holds no part number or ends before the code.
void GetPartNumberCode(const char* strText, size_t nOffset, char* strCode);
