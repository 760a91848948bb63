// Layout helpers of the display texts.
#pragma once

#include <cstdio>

// Doubles every occurrence of cReplace in strOrig, in place; the caller's
// buffer must hold the longer text.
void ReplaceCharTwice(char* strOrig, char cReplace);

// Word-wraps strDesc into lines of 79 - nDisplayPos characters, breaking at
// the last blank of a line; each continuation starts with a line break and
// 22 blanks. Writes into fp when given, else through the run's printer. -1
// for no text or a position above 80, else 0.
int IndentDisplay(const char* strDesc, int nDisplayPos, FILE* fp);
