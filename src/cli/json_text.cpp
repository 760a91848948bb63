/*
 * Wraps cJSON's printing so that callers get std::string and never free a buffer themselves.
 * Escaping reuses that printing, and the member writer uses both for its lines.
 */
#include "cli/json_text.h"

#include "base/printer.h"

namespace {

// The printed text comes from cJSON's allocator, so cJSON_free must release it, not delete.
struct CJsonTextDeleter {
  void operator()(char* pText) const { cJSON_free(pText); }
};

}  // namespace

std::string PrintedJson(const cJSON* pItem, bool bFormatted) {
  if (pItem == nullptr) return std::string();
  std::unique_ptr<char, CJsonTextDeleter> pPrinted(bFormatted ? cJSON_Print(pItem) : cJSON_PrintUnformatted(pItem));
  return pPrinted ? std::string(pPrinted.get()) : std::string();
}

std::string JsonEscapedText(const char* strText) {
  if (strText == nullptr) return std::string();
  // cJSON prints a string item as a quoted, escaped JSON string.
  JSON_OBJECT_PTR pItem(cJSON_CreateString(strText));
  const std::string strQuoted = PrintedJson(pItem.get(), false);
  // Fewer than two characters means that creating or printing the item failed; an empty text still
  // prints as two quotes.
  if (strQuoted.size() < 2) return std::string();
  return strQuoted.substr(1, strQuoted.size() - 2);
}

// The last member gets a comma too, so the caller must write another member after it.
void WriteJsonMembers(const cJSON* pObject, FILE* pFile, bool bConsole) {
  if (pObject == nullptr) return;
  for (const cJSON* pMember = pObject->child; pMember != nullptr; pMember = pMember->next) {
    const std::string strLine =
        "    \"" + JsonEscapedText(pMember->string) + "\": " + PrintedJson(pMember, false) + ",\n";
    if (pFile != nullptr) fputs(strLine.c_str(), pFile);
    if (bConsole) PrintJSONConsoleValues(strLine.c_str());
  }
}
