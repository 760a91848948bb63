// The layout writer: indents, separators and brace placement as the layout
// gives them, texts escaped, and a result that always parses back.
#include <gtest/gtest.h>

#include <string>

#include "cli/json_layout.h"
#include "cli/json_text.h"

namespace {

// cJSON_Parse yields null for malformed text, so callers assert on the result before using it.
JSON_OBJECT_PTR Parsed(const char* strText) { return JSON_OBJECT_PTR(cJSON_Parse(strText)); }

// The 4 indents the braces between elements and the 2 only the last closing brace, hence "\n
// }," after x but "\n  }]" after y.
const JSON_LAYOUT kInline = {6, ":", 4, 2, -1, false, nullptr, 0};
// With true, braces stand on their own lines at 6 and the closing bracket at 2.
const JSON_LAYOUT kOwnLines = {6, ": ", 6, 6, 2, true, nullptr, 0};
const JSON_LAYOUT kObject = {6, ": ", 0, 2, -1, false, nullptr, 0};
// A nullptr separator or an indent of -1 falls back to the enclosing layout: "inline" takes ": "
// and 2 from kTop, while "own" uses " : " and 3.
const JSON_MEMBER_LAYOUT kMembers[] = {
    {"inline", nullptr, -1, &kInline}, {"own", " : ", 3, &kOwnLines}, {"object", nullptr, -1, &kObject}};
const JSON_LAYOUT kTop = {2, ": ", 0, 0, -1, false, kMembers, 3};

TEST(JsonLayout, MembersAndBracesWhereTheLayoutPutsThem) {
  const JSON_OBJECT_PTR pDoc = Parsed(R"({"a": "1", "inline": [{"x": "1"}, {}, {"y": 2}],
      "own": [{"z": "3"}, {"z": "4"}], "object": {"k": true, "list": ["1", "2"]}, "empty": [], "none": {}})");
  ASSERT_TRUE(pDoc);
  EXPECT_EQ(JsonMembersText(pDoc.get(), kTop),
            "  \"a\": \"1\",\n"
            "  \"inline\": [{\n      \"x\":\"1\"\n    },\n    {\n    },\n    {\n      \"y\":2\n  }],\n"
            "   \"own\" : [\n      {\n      \"z\": \"3\"\n      },\n      {\n      \"z\": \"4\"\n      }\n  ],\n"
            "  \"object\": {\n      \"k\": true,\n      \"list\": [\"1\", \"2\"]\n  },\n"
            "  \"empty\": [],\n"
            "  \"none\": {\n}");
  // An empty array under kOwnLines still breaks before its bracket, unlike "empty" above, which
  // has no member layout and stays "[]".
  const JSON_OBJECT_PTR pEmptyOwn = Parsed(R"({"own": []})");
  EXPECT_EQ(JsonMembersText(pEmptyOwn.get(), kTop), "   \"own\" : [\n  ]");
}

TEST(JsonLayout, KeysAndTextsAreEscapedAndTheTextParsesBack) {
  const std::string strHostile = "q\"b\\s\x01\nend";
  JSON_OBJECT_PTR pDoc(cJSON_CreateObject());
  cJSON_AddStringToObject(pDoc.get(), strHostile.c_str(), strHostile.c_str());
  cJSON_AddItemToArray(cJSON_AddArrayToObject(pDoc.get(), "inline"), cJSON_CreateObject());
  const std::string strText = JsonLayoutText(pDoc.get(), kTop);
  // Checked on the raw text, since the parsed-back comparison sees only decoded strings.
  EXPECT_EQ(strText.find('\x01'), std::string::npos);
  const JSON_OBJECT_PTR pBack = Parsed(strText.c_str());
  ASSERT_TRUE(pBack) << strText;
  // Finding the member by this name proves the key survived too.
  EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(pBack.get(), strHostile.c_str())->valuestring, strHostile.c_str());
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItemCaseSensitive(pBack.get(), "inline")), 1);
}

}  // namespace
