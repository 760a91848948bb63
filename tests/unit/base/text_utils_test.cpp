/*
 * Checks number parsing, password length, 128-bit decimal text, in-place clean-up and time stamps,
 * largely through tables of input and expected output. The parsers answer 0 for success and 1 for
 * refusal, and a value too large for the type wraps instead of being refused. Clean-up rows hold a
 * function pointer, so another function that edits a char* in place needs just one more row.
 */
#include "base/text_utils.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(TextUtils, StringToUL) {
  struct Row {
    const char* strText;
    int nResult;
    unsigned int uiValue;  // when nResult is 0
  } rows[] = {
      {"0x1F", 0, 31},
      {"0X1f", 0, 31},
      {"31", 0, 31},
      {"31h", 1, 0},
      {"", 0, 0},
      {"0X", 0, 0},
      {"4294967296", 0, 0},                    // modulo 2^32
      {"12345678901234567890", 0, 3944680146}, // 20 characters: accepted, wrapped
      {"123456789012345678901", 1, 0},         // 21 characters
      {"-1", 1, 0},                            // no sign
      {" 7", 1, 0},
      {"0x1G", 1, 0},
  };
  for (const Row& row : rows) {
    // The marker value shows that a refused text leaves the output untouched. As an example of
    // wrapping, 12345678901234567890 is AB54A98CEB1F0AD2h, and its low 32 bits EB1F0AD2h are
    // 3944680146.
    unsigned int uiValue = 0xDEADBEEF;
    EXPECT_EQ(StringToUL(row.strText, &uiValue), row.nResult) << row.strText;
    EXPECT_EQ(uiValue, row.nResult == 0 ? row.uiValue : 0xDEADBEEF) << row.strText;
  }
  unsigned int uiValue;
  EXPECT_EQ(StringToUL(nullptr, &uiValue), 1);
}

TEST(TextUtils, StringToULL) {
  unsigned long long ullValue = 0;
  EXPECT_EQ(StringToULL("0xFFFFFFFFFFFFFFFF", &ullValue), 0);
  EXPECT_EQ(ullValue, 0xFFFFFFFFFFFFFFFFULL);
  EXPECT_EQ(StringToULL("18446744073709551615", &ullValue), 0);
  EXPECT_EQ(ullValue, 18446744073709551615ULL);
  // This has 20 digits, as does the largest value above, so the length does not refuse it and the
  // arithmetic wraps.
  EXPECT_EQ(StringToULL("18446744073709551616", &ullValue), 0);  // 2^64 wraps to 0
  EXPECT_EQ(ullValue, 0ULL);
  EXPECT_EQ(StringToULL("1.5", &ullValue), 1);
}

TEST(TextUtils, PasswordLength) {
  // The limit of 32 is inclusive, and an empty password passes too; a null one has a code of its
  // own.
  EXPECT_EQ(ValidateSecureErasePassword(std::string(32, 'p').c_str()), 0);
  EXPECT_EQ(ValidateSecureErasePassword(std::string(33, 'p').c_str()), 101);
  EXPECT_EQ(ValidateSecureErasePassword(""), 0);
  EXPECT_EQ(ValidateSecureErasePassword(nullptr), 6);
}

TEST(TextUtils, Uint128Text) {
  const struct {
    uint64_t ullUpper, ullLower;
    const char* strDecimal;
    const char* strGrouped;
  } rows[] = {
      {0, 0, "0", "0"},
      {0, 999, "999", "999"},
      {0, 1000, "1000", "1,000"},
      {0, 0xFFFFFFFFFFFFFFFFull, "18446744073709551615", "18,446,744,073,709,551,615"},  // 2^64 - 1
      {1, 0, "18446744073709551616", "18,446,744,073,709,551,616"},                      // 2^64
      {0x8000000000000000ull, 12345, "170141183460469231731687303715884118073",           // 2^127 + 12345
       "170,141,183,460,469,231,731,687,303,715,884,118,073"},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, "340282366920938463463374607431768211455",  // 2^128 - 1
       "340,282,366,920,938,463,463,374,607,431,768,211,455"},
  };
  for (const auto& row : rows) {
    // The number is upper * 2^64 + lower, so the row {1, 0} is 2^64. Grouping puts commas in from
    // the right, which is why 999 has none and 1,000 has one.
    EXPECT_EQ(Uint128DecimalText(row.ullUpper, row.ullLower), row.strDecimal);
    EXPECT_EQ(Uint128GroupedText(row.ullUpper, row.ullLower), row.strGrouped);
  }
}

TEST(TextUtils, InPlaceCleanUp) {
  struct Row {
    void (*pfnClean)(char*);
    const char* strIn;
    const char* strOut;
  } rows[] = {
      {TrimStartingAndTrailingWhiteSpaces, " \t\r\n\v\fA B\f\v\n\r\t ", "A B"},
      {TrimStartingAndTrailingWhiteSpaces, " \t\n ", ""},
      {TrimStartingAndTrailingWhiteSpaces, "", ""},
      {TrimTrailingWhiteSpaces, "  A B \n", "  A B"},
      {RemoveNonAlphaNumericCharacters, "SN:12 34/AB", "SN12 34AB"},
      {RemoveNonAlphaNumericCharacters, "a_#$,-.\x01\x7f\xc3\xa9z", "a_#$,-.z"},
      {RemoveNewlineCharacters, "a\r\nb\n", "a\rb"},
      {RemoveUnderscoreCharacters, "_a_b_", "ab"},
      {RemoveNumeric, "a1b22c", "abc"},
      {RemoveHexaValue, "0x1F and 0X2e 00x3", "1F and 2e 03"},
      {RemoveFormatSpecifier, "%lld|%llx|%s%%|%q|\a\t5%", "|lx||%q|5%"},
      {RemoveNonAlphabets, "a1 %\\b-c", "a %\\bc"},
      {RemoveMultiSpaces, "  a   b c  ", " a b c "},
  };
  for (const Row& row : rows) {
    // The functions edit in place and the rows point to literals, so each text is copied to a
    // writable buffer first. A row of 64 or more characters would be cut here.
    char strBuffer[64];
    snprintf(strBuffer, sizeof(strBuffer), "%s", row.strIn);
    row.pfnClean(strBuffer);
    EXPECT_STREQ(strBuffer, row.strOut) << row.strIn;
  }
  RemoveNonAlphaNumericCharacters(nullptr);  // a null text is left alone
}

TEST(TextUtils, ReplaceAndSwap) {
  char strPath[] = "a\\b\\c";
  ReplaceChar(strPath, '\\', '/');
  EXPECT_STREQ(strPath, "a/b/c");
  // ATA strings: the first character of each word is in its high byte.
  char strModel[] = "uQevar5 ";
  // Each pair is swapped: "uQ", "ev", "ar", "5 " become "Qu", "ve", "ra", " 5".
  ConvertATAString(strModel, 8);
  EXPECT_STREQ(strModel, "Quvera 5");
  char strOdd[] = "badc e";
  // Length 5 covers the pairs "ba" and "dc" plus a blank without a partner; the "e" lies beyond
  // the length and is not touched.
  ConvertATAString(strOdd, 5);  // the odd last byte stays
  EXPECT_STREQ(strOdd, "abcd e");
}

TEST(TextUtils, TimeStamp) {
  char str[32];
  // Zero still prints every field at full width, two digits each and three for the milliseconds.
  ExtractTimeStamp(0, str);
  EXPECT_STREQ(str, "00:00:00:000");
  ExtractTimeStamp(90061001ULL, str);  // 25 h 1 min 1 s 1 ms: hours not wrapped
  EXPECT_STREQ(str, "25:01:01:001");
}

}  // namespace
