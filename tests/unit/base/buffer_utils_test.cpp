/*
 * Pins the result codes of a byte-sum check, a test for blank buffers and a free that clears its
 * caller's pointer. The cases share no state, so they can run in any order.
 */
#include "base/buffer_utils.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(BufferUtils, Checksum) {
  std::vector<unsigned char> block(512, 0);
  block[0] = 0xA5;
  block[1] = 0x01;
  block[511] = 0x5A;  // A5h + 01h + 5Ah = 100h
  EXPECT_EQ(ValidateChecksum(block.data(), 512), 0);
  // One more than before makes the sum 101h, whose low byte is 01h and no longer 00h.
  block[511] = 0x5B;
  EXPECT_EQ(ValidateChecksum(block.data(), 512), 3);
  EXPECT_EQ(ValidateChecksum(block.data(), 0), 0);
  EXPECT_EQ(ValidateChecksum(nullptr, 512), 6);
}

TEST(BufferUtils, EmptyBuffer) {
  struct Row {
    unsigned char ucFill;
    int nPatchAt;  // -1: none
    unsigned char ucPatch;
    int nExpected;
  } rows[] = {
      {0xFF, -1, 0, 4}, {0x00, -1, 0, 4}, {0xFF, 300, 0xFE, 0}, {0x00, 511, 0x01, 0},
      {0xFF, 0, 0x00, 0},  // a mix of 00h and FFh is data
      {0x20, -1, 0, 0},
  };
  for (const Row& row : rows) {
    std::vector<unsigned char> data(512, row.ucFill);
    if (row.nPatchAt >= 0) data[row.nPatchAt] = row.ucPatch;
    EXPECT_EQ(CheckEmptyBuffer(data.data(), 512), row.nExpected) << int(row.ucFill) << "/" << row.nPatchAt;
  }
  unsigned char uc = 1;
  // The byte 01h is not blank data, but a length of zero leaves it out, so the answer is still 4.
  EXPECT_EQ(CheckEmptyBuffer(&uc, 0), 4);
  EXPECT_EQ(CheckEmptyBuffer(nullptr, 1), 6);
}

TEST(BufferUtils, MemoryFree) {
  char* p = static_cast<char*>(malloc(16));
  MemoryFree(&p);
  EXPECT_EQ(p, nullptr);
  MemoryFree(&p);  // a null variable is left alone
  char** pp = nullptr;
  MemoryFree(pp);
}

}  // namespace
