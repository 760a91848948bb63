// The SMART command's JSON output state, shared by its displays and logs:
// set by the JSON log dump and the unified SMART log display; while neither
// flag is set every display writes its text form.
#pragma once

#include <cstdio>

// JSON goes to Jsonfp (the open JSON file).
extern bool IsJsonFileSet;
// JSON goes to the console printer as well.
extern bool IsJsonConsoleSet;
// The JSON file, or null.
extern FILE* Jsonfp;

// True when the displays write their JSON forms.
bool IsSmartJsonOutput();
