// Printers of hand-built JSON text.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cli/run_options.h"

// Writes a JSON error object or member unchanged to standard error (unless
// the console is suppressed) and to the run's output file, or keeps it from
// that file while KeepJsonErrorsFromOutputFile holds.
void PrintErrorMessageJSON(const char* strText);

// The output file (-s) holds the console's JSON document of a listing as
// well as the error texts of standard error. From now on those texts are
// kept back from the file, to be written into its document as one member.
void KeepJsonErrorsFromOutputFile();

// Writes the kept error texts into the output file as the member "errors",
// an array of their objects, with strBefore and strAfter around it (the
// separators of its place in the document), and ends the keeping. Nothing
// is written when no text was kept.
void WriteKeptJsonErrors(const char* strBefore, const char* strAfter);

// Writes the text unchanged into Jsonfp when given, and onto the console
// (PrintJSONConsoleValues) when bIsJsonConsoleSet.
void PrintJSONString(const char* strDescription, FILE* Jsonfp, bool bIsJsonConsoleSet);

// One 128-bit counter member of the list JSON: ",\n", ten blanks, the quoted
// name, " : " and the quoted decimal counter; into fp when given and onto
// the console in SSD_JSON_CONSOLE_FLAG.
void FormatNVMEListJSON(const char* strDescription, uint64_t ullUpper, uint64_t ullLower, FILE* fp,
                        LISTSUBOPTIONSFLAG listSubFlag);
