// The text of the SMART log dump: its document of log members, laid out
// member by member (the directory's pairs at 12 blanks between braces at 8,
// the error logs' data structures at 20 inside arrays closed at 12, the
// self-test descriptors at 20), texts escaped.
#pragma once

#include <cjson/cJSON.h>

#include <string>

// "{", the members of pDocument, and "}" on a line of its own; "{}" when it
// has none.
std::string PrintSmartLogJson(const cJSON* pDocument);
