// Text utilities shared across the tool: number parsing for option values,
// decimal text of 128-bit counters, in-place clean-up of identity strings, the byte-order swap of ATA strings.
// Every text function works in place on a NUL-terminated string and accepts
// a null pointer (which it leaves alone).
#pragma once

#include <cstdint>
#include <string>

// ---- Conversions -------------------------------------------------------------

// Parses an unsigned number: hexadecimal after "0x"/"0X", else decimal.
// Answers 1 (value not written) for a null text, a text longer than 20
// characters or any character left after the number; otherwise stores the
// value (modulo the width) and answers 0. The empty text and "0x" alone give
// 0 with the value 0.
int StringToUL(const char* inString, unsigned int* outInteger);
int StringToULL(const char* inString, unsigned long long* outInteger);

// 0 for a password of at most 32 characters, 101 for a longer one, 6
// (QPX_STATUS_INVALID_PARAMETER) for none.
int ValidateSecureErasePassword(const char* inStr);

// Writes "%02u:%02u:%02u:%03u" (hours, not wrapped at 24, minutes, seconds,
// milliseconds) of a time in milliseconds; strTimeStamp holds 32 characters.
void ExtractTimeStamp(unsigned long long uiTimeStamp, char* strTimeStamp);

// The unsigned 128-bit number ullUpper * 2^64 + ullLower in decimal, without
// leading zeros ("0" for zero).
std::string Uint128DecimalText(uint64_t ullUpper, uint64_t ullLower);
// The same digits with a comma between groups of three from the right:
// 1234567 gives "1,234,567".
std::string Uint128GroupedText(uint64_t ullUpper, uint64_t ullLower);

// ---- Clean-up in place -------------------------------------------------------

// Leading and trailing white space (blank, tab, CR, LF, VT, FF) removed.
void TrimStartingAndTrailingWhiteSpaces(char* strBuffer);
// Trailing white space removed.
void TrimTrailingWhiteSpaces(char* strBuffer);
// Keeps letters, digits, '_', ' ', '#', '$', ',', '-' and '.'.
void RemoveNonAlphaNumericCharacters(char* strBuffer);
// Drops every line feed (carriage returns stay).
void RemoveNewlineCharacters(char* strBuffer);
// Replaces every oldChar by newChar.
void ReplaceChar(char* sourceString, char oldChar, char newChar);
// Swaps the two bytes of every 16-bit word over nLength bytes (an odd last
// byte stays).
void ConvertATAString(char* strATAString, int nLength);
// Drops every '_'.
void RemoveUnderscoreCharacters(char* strBuffer);
// Drops every digit.
void RemoveNumeric(char* strBuffer);
// Deletes every "0x" and "0X" (the digits behind them stay).
void RemoveHexaValue(char* strBuffer);
// Deletes the control characters BEL, BS, FF, LF, CR, HT, VT and the printf
// conversions "%c" "%d" "%e" "%E" "%f" "%g" "%G" "%hi" "%hu" "%i" "%l" "%ld"
// "%li" "%lf" "%Lf" "%lu" "%lli" "%lld" "%llu" "%o" "%p" "%s" "%u" "%x" "%X"
// "%n" and "%%" (the longest match at each place).
void RemoveFormatSpecifier(char* strBuffer);
// Keeps letters, ' ', '%' and '\\'.
void RemoveNonAlphabets(char* strBuffer);
// Replaces every run of blanks by one blank.
void RemoveMultiSpaces(char* strBuffer);
