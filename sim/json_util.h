// Small readers over the host state's cJSON tree: optional members with
// defaults, numbers given as JSON numbers or as texts ("0xEC", "1000215216").
#pragma once

#include <cstdint>
#include <string>

#include <cjson/cJSON.h>

namespace sim {

// Case-sensitive member lookup; null for a null object or a missing member.
const cJSON* JsonItem(const cJSON* pObject, const char* pKey);
std::string JsonText(const cJSON* pObject, const char* pKey, const std::string& def = "");
// A number, or a text in decimal or 0x-prefixed hexadecimal.
uint64_t JsonU64(const cJSON* pObject, const char* pKey, uint64_t def = 0);
double JsonNumber(const cJSON* pObject, const char* pKey, double def = 0);
bool JsonFlag(const cJSON* pObject, const char* pKey, bool def = false);
// The value of an item itself (for array elements).
uint64_t JsonItemU64(const cJSON* pItem, uint64_t def = 0);

// Sets (replaces or adds) a member.
void JsonSet(cJSON* pObject, const char* pKey, cJSON* pValue);

// The object member pKey of pObject, created empty when it is missing or not
// an object.
cJSON* JsonChildObject(cJSON* pObject, const char* pKey);

// Hexadecimal text of bytes ("85 08 0e" without blanks: "85080e").
std::string HexText(const uint8_t* pData, size_t len);
// Bytes from hexadecimal text; blanks, line breaks and "#" comments to the end
// of a line are ignored. False on a stray character or an odd digit count.
bool ParseHexText(const std::string& text, std::string* pBytes);

}  // namespace sim
