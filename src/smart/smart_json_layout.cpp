#include "smart/smart_json_layout.h"

#include <cstdlib>

namespace {

std::string Indent(int nDepth) { return std::string(nDepth == 0 ? 0 : 8 * nDepth - 4, ' '); }

// A text as a JSON string literal, escaped.
std::string Quoted(const char* strText) {
  cJSON* pString = cJSON_CreateString(strText ? strText : "");
  char* strOut = cJSON_PrintUnformatted(pString);
  std::string text = strOut ? strOut : "\"\"";
  free(strOut);
  cJSON_Delete(pString);
  return text;
}

void Print(const cJSON* pNode, int nDepth, std::string& out) {
  if (cJSON_IsObject(pNode) || cJSON_IsArray(pNode)) {
    const bool bObject = cJSON_IsObject(pNode);
    if (!pNode->child) {
      out += bObject ? "{}" : "[]";
      return;
    }
    out += bObject ? "{\n" : "[\n";
    for (const cJSON* pChild = pNode->child; pChild; pChild = pChild->next) {
      out += Indent(nDepth + 1);
      if (bObject) out += Quoted(pChild->string) + ": ";
      Print(pChild, nDepth + 1, out);
      out += pChild->next ? ",\n" : "\n";
    }
    out += Indent(nDepth) + (bObject ? "}" : "]");
    return;
  }
  if (cJSON_IsString(pNode)) {
    out += Quoted(pNode->valuestring);
    return;
  }
  char* strOut = cJSON_PrintUnformatted(pNode);
  out += strOut ? strOut : "null";
  free(strOut);
}

}  // namespace

std::string PrintSmartLogJson(const cJSON* pNode) {
  std::string out;
  if (pNode) Print(pNode, 0, out);
  return out;
}
