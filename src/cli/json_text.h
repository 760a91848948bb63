// JSON of the listing: escaping of texts, cJSON items that free themselves,
// and their printed forms.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <cjson/cJSON.h>

struct CJsonDeleter {
  void operator()(cJSON* pItem) const { cJSON_Delete(pItem); }
};
typedef std::unique_ptr<cJSON, CJsonDeleter> JSON_OBJECT_PTR;

// The text as the inside of a JSON string (quotes, reverse solidus and
// control characters escaped, no surrounding quotes). A null text gives "".
std::string JsonEscapedText(const char* strText);

// The item as JSON text: formatted (indented) or on one line. "" when it
// cannot be printed.
std::string PrintedJson(const cJSON* pItem, bool bFormatted);

// Writes each member of the object as one line "    \"key\": value,\n" into
// pFile when given and onto the console (PrintJSONConsoleValues) when
// bConsole.
void WriteJsonMembers(const cJSON* pObject, FILE* pFile, bool bConsole);
