// Console and output-file printing. Every user-visible line goes through
// these printers, which honour the run's suppress flag (-r: nothing on the
// console) and copy the text into the run's output file (-s). The command
// line sets both once before any command runs; the printers only read them.
#pragma once

#include <cstdio>

// True when console output is suppressed (-r).
extern bool gbIsSuppressSet;
// The run's output file (-s), or null.
extern FILE* gfp;

// Prints the text unchanged to standard output unless bIsSuppressSet, and
// writes it to fp (when given) and flushes it. No line break is added. A null
// text prints nothing.
void DisplayResultCommon(const char* strMainString, bool bIsSuppressSet, FILE* fp);

// DisplayResultCommon with gbIsSuppressSet and gfp.
void PrintJSONConsoleValues(const char* strDescription);

// 1 when bit nBitIndex of the byte array is set, else 0. Bit n is bit
// (n mod 8) of byte n / 8; bit 0 is the least significant bit of byte 0.
int IsBitSet(int nBitIndex, const unsigned char* pBuffer);

// Writes the bits BitStart + size - 1 down to BitStart (numbered as IsBitSet
// numbers them) as '1' and '0', most significant first, followed by "b":
// three bits 1, 0, 1 give "101b"; size 0 gives "b". str must hold size + 2
// characters.
void GetBitField(const unsigned char* buffer, int BitStart, int size, char* str);

// Converters of a block of "label: value" lines. strOutput must hold 1,024
// characters for GetCSVFormatString and 8 times the source length plus 1 for
// GetJSONFormatString.
//   GetCSVFormatString: blanks removed, each line break turned into one blank
//                       (the source is cut to 1,023 characters).
//   GetJSONFormatString: blanks and line breaks removed; each label becomes
//                       ",\n        \"<label>\":" followed by "\"<value>\"".
void GetCSVFormatString(const char* strSource, char* strOutput);
void GetJSONFormatString(const char* strSource, char* strOutput);
