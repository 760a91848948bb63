#include "cli/json_text.h"

#include <cjson/cJSON.h>

#include <memory>

namespace {

struct CJsonDeleter {
  void operator()(cJSON* pItem) const { cJSON_Delete(pItem); }
};
struct CJsonTextDeleter {
  void operator()(char* pText) const { cJSON_free(pText); }
};

}  // namespace

std::string JsonEscapedText(const char* strText) {
  if (strText == nullptr) return std::string();
  // cJSON prints a string item as a quoted, escaped JSON string.
  std::unique_ptr<cJSON, CJsonDeleter> pItem(cJSON_CreateString(strText));
  if (!pItem) return std::string();
  std::unique_ptr<char, CJsonTextDeleter> pPrinted(cJSON_PrintUnformatted(pItem.get()));
  if (!pPrinted) return std::string();
  std::string strQuoted(pPrinted.get());
  if (strQuoted.size() < 2) return std::string();
  return strQuoted.substr(1, strQuoted.size() - 2);
}
