// Writes a cJSON tree as text in a fixed layout: each member on a line of
// its own at the indent and with the key-value separator its layout names,
// arrays of objects written brace to brace ("[{", "},", "{", "}]"), texts
// escaped. The result is always well-formed JSON; the layout decides only
// the whitespace.
#pragma once

#include <cstddef>
#include <string>

#include <cjson/cJSON.h>

struct _JSON_LAYOUT;

// A member laid out unlike its siblings.
typedef struct _JSON_MEMBER_LAYOUT {
  const char* strKey;
  const char* strColon;           // between key and value; null: the container's
  int nKeyIndent;                 // indent of the member's line; -1: the container's
  const struct _JSON_LAYOUT* pValue;  // layout of its object or array value; null: the container's
} JSON_MEMBER_LAYOUT;

// One object, or one array and the objects in it.
typedef struct _JSON_LAYOUT {
  int nIndent;                    // member lines of the object (of each object of the array)
  const char* strColon;           // between a member's key and its value
  int nBraceIndent;               // arrays: the "}," and "{" lines between two objects
  int nEndIndent;                 // the brace that closes the (last) object
  int nBracketIndent;             // arrays: -1 the bracket follows that brace, else on a line of its own
  bool bFirstBraceOnOwnLine;      // arrays: "[" then the first "{" on a line at nBraceIndent
  const JSON_MEMBER_LAYOUT* pMembers;  // members laid out apart; null for none
  size_t nMembers;
} JSON_LAYOUT;

// The members of pObject, each "<indent>\"key\"<colon>value", joined by
// ",\n", with no line break before the first or after the last.
std::string JsonMembersText(const cJSON* pObject, const JSON_LAYOUT& layout);

// The object or array pItem as text ("{" or "[" to "}" or "]").
std::string JsonLayoutText(const cJSON* pItem, const JSON_LAYOUT& layout);
