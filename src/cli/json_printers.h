// Printers of hand-built JSON text.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cli/run_options.h"

// Writes a JSON error object or member unchanged to standard error (unless
// the console is suppressed) and to the run's output file.
void PrintErrorMessageJSON(const char* strText);

// Writes the text unchanged into Jsonfp when given, and onto the console
// (PrintJSONConsoleValues) when bIsJsonConsoleSet.
void PrintJSONString(const char* strDescription, FILE* Jsonfp, bool bIsJsonConsoleSet);

// One 128-bit counter member of the list JSON: ",\n", ten blanks, the quoted
// name, " : " and the quoted decimal counter; into fp when given and onto
// the console in SSD_JSON_CONSOLE_FLAG.
void FormatNVMEListJSON(const char* strDescription, uint64_t ullUpper, uint64_t ullLower, FILE* fp,
                        LISTSUBOPTIONSFLAG listSubFlag);
