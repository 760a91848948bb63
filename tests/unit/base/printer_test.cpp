/*
 * Checks where printed text goes, how bits are picked from bytes and how label blocks become CSV
 * and JSON. Captured stdout plays the console and a temporary file the output file. The JSON
 * printer takes its target from the globals gfp and gbIsSuppressSet, so its test sets them first
 * and puts them back to null and false before the stream is closed.
 */
#include "base/printer.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string FileText(FILE* fp) {
  std::string out;
  // Repositioning is required between writing and reading the same stream, and it also flushes
  // what was written.
  rewind(fp);
  int c;
  while ((c = fgetc(fp)) != EOF) out += static_cast<char>(c);
  return out;
}

TEST(Printer, SuppressFlagAndOutputFile) {
  struct Row {
    bool bSuppress;
    bool bFile;
    const char* strConsole;
    const char* strFile;
  } rows[] = {
      {false, false, "a\tb\n", ""},
      {false, true, "a\tb\n", "a\tb\n"},
      {true, true, "", "a\tb\n"},
      {true, false, "", ""},
  };
  for (const Row& row : rows) {
    FILE* fp = row.bFile ? tmpfile() : nullptr;
    testing::internal::CaptureStdout();
    DisplayResultCommon("a\tb\n", row.bSuppress, fp);
    // A null text must add nothing, so the expected strings hold for both calls together.
    DisplayResultCommon(nullptr, row.bSuppress, fp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.strConsole);
    if (fp) {
      EXPECT_EQ(FileText(fp), row.strFile);
      fclose(fp);
    }
  }
}

TEST(Printer, JsonPrinterUsesTheRunSettings) {
  FILE* fp = tmpfile();
  gfp = fp;
  gbIsSuppressSet = true;
  testing::internal::CaptureStdout();
  PrintJSONConsoleValues("{\"a\": 1}");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  gbIsSuppressSet = false;
  gfp = nullptr;
  testing::internal::CaptureStdout();
  PrintJSONConsoleValues("}");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "}");
  EXPECT_EQ(FileText(fp), "{\"a\": 1}");  // no line break added, no text changed
  fclose(fp);
}

TEST(Printer, Bits) {
  // Byte 0 = 0000 0101b, byte 1 = 1000 0000b.
  const unsigned char aucData[] = {0x05, 0x80};
  // Bits count from the lowest bit of byte 0 and print highest first. Start 12, size 4 takes the
  // upper half of byte 1, 1000b; start 7, size 2 crosses from byte 0 into byte 1.
  struct Row {
    int nStart;
    int nSize;
    const char* strExpected;
  } rows[] = {
      {0, 3, "101b"}, {0, 1, "1b"}, {1, 1, "0b"}, {4, 0, "b"}, {12, 4, "1000b"}, {7, 2, "00b"},
  };
  for (const Row& row : rows) {
    char str[32];
    GetBitField(aucData, row.nStart, row.nSize, str);
    EXPECT_STREQ(str, row.strExpected) << row.nStart << "/" << row.nSize;
  }
  EXPECT_EQ(IsBitSet(0, aucData), 1);
  EXPECT_EQ(IsBitSet(1, aucData), 0);
  EXPECT_EQ(IsBitSet(2, aucData), 1);
  EXPECT_EQ(IsBitSet(15, aucData), 1);
  EXPECT_EQ(IsBitSet(14, aucData), 0);
}

TEST(Printer, CsvAndJsonConverters) {
  const char strBlock[] = "Model Number : X 1\nSerial : 12\n";
  char strCsv[1024];
  GetCSVFormatString(strBlock, strCsv);
  EXPECT_STREQ(strCsv, "ModelNumber:X1 Serial:12 ");
  char strJson[8 * sizeof(strBlock) + 1];
  GetJSONFormatString(strBlock, strJson);
  EXPECT_STREQ(strJson, ",\n        \"ModelNumber\":\"X1\",\n        \"Serial\":\"12\"");
  // The CSV work field holds 1,023 characters.
  const std::string strLong(2000, 'x');
  // One long text without a colon or line break is cut to 1,023 characters, which with the
  // terminator exactly fills strCsv.
  GetCSVFormatString(strLong.c_str(), strCsv);
  EXPECT_EQ(std::string(strCsv), std::string(1023, 'x'));
}

}  // namespace
