// The dataset-management configuration file: ranges parsed into their
// 16-byte NVMe layout, comment and colon-less lines skipped, malformed and
// surplus ranges refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "drive/dataset_config_file.h"

namespace {

// Feeds small configuration texts to ProcessDataSetConfigFile through a temporary file and
// compares the status, the counts and the raw bytes it returns. Parse does the file handling and
// gathers all outputs in one Parsed value, so a test needs just the text. The missing-file case
// calls the function directly, since Parse always creates its file.
struct Parsed {
  QPX_STATUS eStatus;
  unsigned int uiRanges, uiBytes;
  std::vector<unsigned char> buffer;
};

Parsed Parse(const std::string& strText) {
  char strPath[] = "/tmp/qpx-dataset-XXXXXX";
  // mkstemp writes the final name into strPath, which is why the path is a writable array.
  const int fd = mkstemp(strPath);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes it
  // before the parser opens the file.
  std::ofstream(strPath) << strText;
  // The buffer is prefilled with EEh, so a zero byte found later was written by the parser.
  Parsed p{QPX_STATUS_SUCCESS, 0, 0, std::vector<unsigned char>(DATASET_BUFFER_SIZE, 0xEE)};
  p.eStatus = ProcessDataSetConfigFile(strPath, &p.uiRanges, &p.uiBytes, p.buffer.data());
  close(fd);
  unlink(strPath);
  return p;
}

// A # anywhere drops the whole line: in the third case "0x1000:0x8 # x" is not counted, leaving
// one range. The over-long numbers have small values, 1000h and 8, so their length alone gets them
// refused.
TEST(DataSetConfigFile, RangesAndRefusals) {
  struct Case {
    const char* strName;
    std::string strText;
    QPX_STATUS eStatus;
    unsigned int uiRanges;
  } cases[] = {
      {"one range", "0x1000:0x8\n", QPX_STATUS_SUCCESS, 1},
      {"blanks around the words", "  0x1000 :\t0x8  \n", QPX_STATUS_SUCCESS, 1},
      {"comment and colon-less lines skipped", "# 0x1:0x2\n0x1000:0x8 # x\nno colon\n0x2000:0x10\n",
       QPX_STATUS_SUCCESS, 1},
      {"decimal", "4096:8\n", QPX_STATUS_INVALID_DATASET_CONFIG_FILE, 0},
      {"start of 19 characters", "0x00000000000001000:0x8\n", QPX_STATUS_INVALID_DATASET_CONFIG_FILE, 0},
      {"length of 11 characters", "0x1000:0x000000008\n", QPX_STATUS_INVALID_DATASET_CONFIG_FILE, 0},
      {"two words", "0x1000 0x2:0x8\n", QPX_STATUS_INVALID_DATASET_CONFIG_FILE, 0},
      {"not a number", "0x10zz:0x8\n", QPX_STATUS_INVALID_DATASET_CONFIG_FILE, 0},
      {"no range at all", "# nothing\n", QPX_STATUS_INVALID_DATASET_CONFIG_FILE, 0},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.strText);
    EXPECT_EQ(+p.eStatus, +c.eStatus) << c.strName;
    // After a refusal the counts are not compared.
    if (c.eStatus != QPX_STATUS_SUCCESS) continue;
    EXPECT_EQ(p.uiRanges, c.uiRanges) << c.strName;
    EXPECT_EQ(p.uiBytes, 16 * c.uiRanges) << c.strName;
  }
  // Context attributes 0, length 8, starting LBA 1000h, little-endian.
  const std::vector<unsigned char> expected = {0, 0, 0, 0, 8, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0};
  const Parsed p = Parse("0x1000:0x8\n");
  EXPECT_EQ(std::vector<unsigned char>(p.buffer.begin(), p.buffer.begin() + 16), expected);
}

TEST(DataSetConfigFile, AtMost256Ranges) {
  std::string text;
  // The decimal digits are read as hex, so the last start is 256h, not 256; the starts need only
  // be valid text, not consecutive.
  for (int i = 0; i < 256; ++i) text += "0x" + std::to_string(i + 1) + ":0x1\n";
  const Parsed full = Parse(text);
  EXPECT_EQ(+full.eStatus, +QPX_STATUS_SUCCESS);
  EXPECT_EQ(full.uiRanges, 256u);
  // One range too many refuses the whole file instead of cutting the list at 256.
  EXPECT_EQ(+Parse(text + "0x999:0x1\n").eStatus, +QPX_STATUS_INVALID_DATASET_CONFIG_FILE);
  unsigned int uiRanges = 0, uiBytes = 0;
  std::vector<unsigned char> buffer(DATASET_BUFFER_SIZE);
  // A file that cannot be opened has a status of its own, distinct from one with bad content.
  EXPECT_EQ(+ProcessDataSetConfigFile("/nonexistent/lbaRanges.cfg", &uiRanges, &uiBytes, buffer.data()),
            +QPX_STATUS_INSUFFICIENT_RESOURCES);
}

}  // namespace
