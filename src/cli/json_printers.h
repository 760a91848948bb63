// Printers of hand-built JSON text.
#pragma once

// Writes a JSON error object or member unchanged to standard error (unless
// the console is suppressed) and to the run's output file.
void PrintErrorMessageJSON(const char* strText);
