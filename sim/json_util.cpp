/*
 * Reads members of a cJSON tree leniently, changes them in place, and converts bytes to and from
 * hexadecimal text. The typed readers go through JsonItem and answer a missing member or an
 * unsuitable type with the caller's default, so callers need no checks of their own.
 */
#include "sim/json_util.h"

#include <cerrno>
#include <cstdlib>

namespace sim {

// Accepting null lets lookups be nested: a missing parent simply yields a missing child.
const cJSON* JsonItem(const cJSON* pObject, const char* pKey) {
  if (!pObject || !cJSON_IsObject(pObject)) return nullptr;
  return cJSON_GetObjectItemCaseSensitive(pObject, pKey);
}

std::string JsonText(const cJSON* pObject, const char* pKey, const std::string& def) {
  const cJSON* item = JsonItem(pObject, pKey);
  return cJSON_IsString(item) ? std::string(item->valuestring) : def;
}

uint64_t JsonItemU64(const cJSON* pItem, uint64_t def) {
  // host.json is checked on loading; a number outside 0 to 2^64 that a
  // change put into the tree since gives the default, never a wrapped value.
  if (cJSON_IsNumber(pItem))
    return pItem->valuedouble >= 0 && pItem->valuedouble < 18446744073709551616.0
               ? static_cast<uint64_t>(pItem->valuedouble)
               : def;
  if (cJSON_IsBool(pItem)) return cJSON_IsTrue(pItem) ? 1 : 0;
  if (cJSON_IsString(pItem) && *pItem->valuestring) {
    char* end = nullptr;
    errno = 0;
    // Base 0 takes the base from the prefix: "0xEC" is 236, and a leading zero means octal, so
    // "010" is 8.
    uint64_t v = std::strtoull(pItem->valuestring, &end, 0);
    // The whole text must be used up, so "12GB" gives the default, as does a value too large for
    // 64 bits. The sign is tested because strtoull accepts a minus and wraps the value.
    if (end && *end == '\0' && errno == 0 && pItem->valuestring[0] != '-') return v;
  }
  return def;
}

uint64_t JsonU64(const cJSON* pObject, const char* pKey, uint64_t def) {
  return JsonItemU64(JsonItem(pObject, pKey), def);
}

double JsonNumber(const cJSON* pObject, const char* pKey, double def) {
  const cJSON* item = JsonItem(pObject, pKey);
  if (cJSON_IsNumber(item)) return item->valuedouble;
  // Texts are read as whole numbers: "250" gives 250, while "1.5" falls back to the whole part of
  // the default.
  if (cJSON_IsString(item)) return static_cast<double>(JsonItemU64(item, static_cast<uint64_t>(def)));
  return def;
}

bool JsonFlag(const cJSON* pObject, const char* pKey, bool def) {
  const cJSON* item = JsonItem(pObject, pKey);
  if (cJSON_IsBool(item)) return cJSON_IsTrue(item);
  if (cJSON_IsNumber(item)) return item->valuedouble != 0;
  return def;
}

// The tree takes ownership of pValue. Replacing frees the old item, so pointers to it or below it
// become invalid.
void JsonSet(cJSON* pObject, const char* pKey, cJSON* pValue) {
  if (cJSON_GetObjectItemCaseSensitive(pObject, pKey))
    cJSON_ReplaceItemInObjectCaseSensitive(pObject, pKey, pValue);
  else
    cJSON_AddItemToObject(pObject, pKey, pValue);
}

cJSON* JsonChildObject(cJSON* pObject, const char* pKey) {
  cJSON* child = cJSON_GetObjectItemCaseSensitive(pObject, pKey);
  if (cJSON_IsObject(child)) return child;
  child = cJSON_CreateObject();
  JsonSet(pObject, pKey, child);
  return child;
}

std::string HexText(const uint8_t* pData, size_t len) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    out += kDigits[pData[i] >> 4];
    out += kDigits[pData[i] & 15];
  }
  return out;
}

// pending holds the high digit of a byte, or -1 between bytes. Separators leave it alone, so "8 5"
// is the single byte 0x85. On failure *pBytes keeps what was decoded so far.
bool ParseHexText(const std::string& text, std::string* pBytes) {
  pBytes->clear();
  int pending = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') continue;
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    if (pending < 0) {
      pending = v;
    } else {
      pBytes->push_back(static_cast<char>(pending * 16 + v));
      pending = -1;
    }
  }
  return pending < 0;
}

}  // namespace sim
