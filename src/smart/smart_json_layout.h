// Writes a cJSON tree in the layout of the SMART log dump: one member or
// value a line, nesting level d indented 8 * d - 4 blanks (4, 12, 20, ...),
// texts escaped by cJSON.
#pragma once

#include <cjson/cJSON.h>

#include <string>

std::string PrintSmartLogJson(const cJSON* pNode);
