/*
 * Turns a cJSON tree into text by recursion, appending to one output string passed down by
 * reference. Write picks the form by the item's type and hands objects and arrays to helpers,
 * whose member values come back to Write. At a member the layout in force may be swapped for one
 * found by key, which then governs everything below it until another row replaces it. The tree is
 * only read, and no state is kept between calls.
 */
#include "cli/json_layout.h"

#include <cstring>

#include "cli/json_text.h"

namespace {

// A negative count gives no blanks; cast to size_t unclamped, it would ask for a huge string.
std::string Blanks(int nCount) { return std::string(nCount > 0 ? static_cast<size_t>(nCount) : 0, ' '); }

const JSON_MEMBER_LAYOUT* FindMember(const JSON_LAYOUT& layout, const char* strKey) {
  for (size_t i = 0; i < layout.nMembers && strKey != nullptr; ++i) {
    if (strcmp(layout.pMembers[i].strKey, strKey) == 0) return &layout.pMembers[i];
  }
  return nullptr;
}

// Declared ahead because Write and WriteMembers call each other.
void Write(const cJSON* pItem, const JSON_LAYOUT& layout, std::string& out);

void WriteMembers(const cJSON* pObject, const JSON_LAYOUT& layout, std::string& out) {
  for (const cJSON* pMember = pObject->child; pMember != nullptr; pMember = pMember->next) {
    const JSON_MEMBER_LAYOUT* pRow = FindMember(layout, pMember->string);
    out += Blanks(pRow != nullptr && pRow->nKeyIndent >= 0 ? pRow->nKeyIndent : layout.nIndent);
    out += "\"" + JsonEscapedText(pMember->string) + "\"";
    out += pRow != nullptr && pRow->strColon != nullptr ? pRow->strColon : layout.strColon;
    // Without a layout of its own a nested value gets the container's, so its members stand at the
    // same indent as their parent, not deeper.
    Write(pMember, pRow != nullptr && pRow->pValue != nullptr ? *pRow->pValue : layout, out);
    if (pMember->next != nullptr) out += ",\n";
  }
}

// The inside of an object after its "{": the members, then the closing
// brace on a line of its own.
void WriteObjectRest(const cJSON* pObject, const JSON_LAYOUT& layout, int nEndIndent, std::string& out) {
  if (pObject->child != nullptr) {
    out += "\n";
    WriteMembers(pObject, layout, out);
  }
  out += "\n" + Blanks(nEndIndent) + "}";
}

// An empty array also answers true, so WriteArray deals with that case first.
bool HoldsOnlyObjects(const cJSON* pArray) {
  for (const cJSON* pItem = pArray->child; pItem != nullptr; pItem = pItem->next) {
    if (!cJSON_IsObject(pItem)) return false;
  }
  return true;
}

void WriteArray(const cJSON* pArray, const JSON_LAYOUT& layout, std::string& out) {
  out += "[";
  if (pArray->child == nullptr) {
    if (layout.nBracketIndent >= 0) out += "\n" + Blanks(layout.nBracketIndent);
    out += "]";
    return;
  }
  // A single item that is not an object puts the whole array in the inline form.
  if (!HoldsOnlyObjects(pArray)) {
    // Values other than objects stay on the line: ["1", "2"].
    for (const cJSON* pItem = pArray->child; pItem != nullptr; pItem = pItem->next) {
      Write(pItem, layout, out);
      if (pItem->next != nullptr) out += ", ";
    }
    out += "]";
    return;
  }
  const std::string strBrace = Blanks(layout.nBraceIndent);
  for (const cJSON* pItem = pArray->child; pItem != nullptr; pItem = pItem->next) {
    if (pItem == pArray->child) {
      out += layout.bFirstBraceOnOwnLine ? "\n" + strBrace + "{" : "{";
    } else {
      // Closes the object before and opens the next; the last one is closed after the loop. At
      // brace indent 4 the seam between two objects is a line "    }," and then a line "    {".
      out += "\n" + strBrace + "},\n" + strBrace + "{";
    }
    if (pItem->child != nullptr) {
      out += "\n";
      WriteMembers(pItem, layout, out);
    }
  }
  out += "\n" + Blanks(layout.nEndIndent) + "}";
  if (layout.nBracketIndent >= 0) out += "\n" + Blanks(layout.nBracketIndent);
  out += "]";
}

void Write(const cJSON* pItem, const JSON_LAYOUT& layout, std::string& out) {
  if (cJSON_IsObject(pItem)) {
    out += "{";
    WriteObjectRest(pItem, layout, layout.nEndIndent, out);
  } else if (cJSON_IsArray(pItem)) {
    WriteArray(pItem, layout, out);
  } else if (cJSON_IsString(pItem)) {
    out += "\"" + JsonEscapedText(pItem->valuestring) + "\"";
  } else {
    // Numbers, booleans and null end up here. An item cJSON cannot print becomes null, so that its
    // key still has a value.
    const std::string strValue = PrintedJson(pItem, false);
    out += strValue.empty() ? "null" : strValue;
  }
}

}  // namespace

std::string JsonMembersText(const cJSON* pObject, const JSON_LAYOUT& layout) {
  std::string out;
  if (pObject != nullptr) WriteMembers(pObject, layout, out);
  return out;
}

std::string JsonLayoutText(const cJSON* pItem, const JSON_LAYOUT& layout) {
  std::string out;
  if (pItem != nullptr) Write(pItem, layout, out);
  return out;
}
