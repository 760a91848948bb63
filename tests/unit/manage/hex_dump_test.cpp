// The titled hex dump of the pass-through command's data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manage/hex_dump.h"

namespace {

std::string Dump(const std::vector<unsigned char>& bytes, int nLength) {
  testing::internal::CaptureStdout();
  HexDump(bytes.empty() ? nullptr : bytes.data(), nLength, "Response");
  return testing::internal::GetCapturedStdout();
}

const std::string kHeader = "           0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f \n";

TEST(HexDump, GoldenOutput) {
  // Bytes 0 to 15 are "Quvera 1F\x00\x7F\x1F~ ": printable ASCII is shown
  // as it is, 00h, 7Fh and 1Fh as dots.
  std::vector<unsigned char> row = {'Q', 'u', 'v', 'e', 'r', 'a', ' ', '1', 'F', 0x00, 0x7F, 0x1F, '~', ' ', '"', 0xFF};
  EXPECT_EQ(Dump({}, 0), "Response \n");
  EXPECT_EQ(Dump(row, 16), "Response \n" + kHeader +
                               "00000000: 51 75 76 65 72 61 20 31 46 00 7F 1F 7E 20 22 FF \"Quvera 1F...~ \".\"\n");
  std::vector<unsigned char> twenty = row;
  for (unsigned char b : {0x41, 0x0A, 0x42, 0x43}) twenty.push_back(b);
  EXPECT_EQ(Dump(twenty, 20), "Response \n" + kHeader +
                                  "00000000: 51 75 76 65 72 61 20 31 46 00 7F 1F 7E 20 22 FF \"Quvera 1F...~ \".\"\n"
                                  "00000010: 41 0A 42 43 " + std::string(36, ' ') + "\"A.BC\"\n");
  EXPECT_EQ(Dump(row, -1), "Response \n" + kHeader + "\"\"\n");
}

}  // namespace
