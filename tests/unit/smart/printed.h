// Collects what the run's printer writes while a piece of code runs: the
// console is suppressed and the output file is a temporary one, read back.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "base/printer.h"
#include "smart/smart_json_state.h"

namespace smarttest {

inline std::string ReadAll(FILE* fp) {
  std::string text;
  rewind(fp);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
  return text;
}

inline std::string Printed(const std::function<void()>& run) {
  FILE* const previous = gfp;
  const bool suppressed = gbIsSuppressSet;
  gfp = tmpfile();
  gbIsSuppressSet = true;
  run();
  const std::string text = ReadAll(gfp);
  fclose(gfp);
  gfp = previous;
  gbIsSuppressSet = suppressed;
  return text;
}

// The JSON members the code adds while the SMART output is in its JSON form;
// the caller frees the object.
inline cJSON* Collected(const std::function<void()>& run) {
  cJSON* const object = cJSON_CreateObject();
  IsJsonConsoleSet = true;
  gpSmartJsonObject = object;
  run();
  gpSmartJsonObject = nullptr;
  IsJsonConsoleSet = false;
  return object;
}

// The object as printed and parsed back (numbers kept as raw digits become
// numbers); frees pObject.
inline cJSON* Reparsed(cJSON* pObject) {
  char* text = cJSON_Print(pObject);
  cJSON_Delete(pObject);
  cJSON* parsed = cJSON_Parse(text);
  cJSON_free(text);
  return parsed;
}

inline std::string Text(const cJSON* pObject, const char* strMember, const char* strField) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(pObject, strMember), strField);
  return cJSON_IsString(item) ? item->valuestring : (item ? "<not text>" : "<none>");
}

}  // namespace smarttest
