#include "base/status.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>


namespace {

// The block as it reaches the output file (the console is suppressed).
std::string Block(int nStatus, const char* strName, const char* strText) {
  FILE* fp = tmpfile();
  PrintErrorMessageCommon(nStatus, strName, strText, true, fp);
  std::string out;
  rewind(fp);
  int c;
  while ((c = fgetc(fp)) != EOF) out += static_cast<char>(c);
  fclose(fp);
  return out;
}

TEST(StatusText, TableRowsAndOutOfRange) {
  struct Row {
    int nStatus;
    const char* strText;  // null: no text
  } rows[] = {
      {0, "Success"},
      {18, "This feature is currently not supported"},
      {33, "Drive is busy with another operation!"},
      {74, "The string file is not available. Please upload the string file.\n"},
      {94, "This feature does not support save option!"},
      {95, nullptr},  // end marker
      {96, nullptr},
      {146, nullptr},  // only the status block knows it
      {-1, nullptr},
  };
  for (const Row& row : rows) {
    const char* strGot = QPXGetErrorString(row.nStatus);
    if (!row.strText)
      EXPECT_EQ(strGot, nullptr) << row.nStatus;
    else
      EXPECT_STREQ(strGot, row.strText) << row.nStatus;
  }
  EXPECT_EQ(QPX_STATUS_MAX_STATUS, 95);
  EXPECT_EQ(QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, 59);
  EXPECT_STREQ(QPXGetAPIVersion(), "7.07.072021.00");
}

TEST(StatusBlock, Layout) {
  struct Row {
    int nStatus;
    const char* strName;
    const char* strText;
    const char* strExpected;
  } rows[] = {
      // Success alone: two lines, labels padded to 12, a blank after each value.
      {0, nullptr, nullptr, "\nCMD_STATUS   : Success \nSTATUS_CODE  : 0 \n"},
      // An empty name prints no name line; an empty text still its line break.
      {0, "", "", "\n\nCMD_STATUS   : Success \nSTATUS_CODE  : 0 \n"},
      {2, "drive3", "Drive not found",
       "\nDevice Name  : drive3\nDrive not found\nCMD_STATUS   : Unable to find the specified drive "
       "\nSTATUS_CODE  : 2 \n"},
      // 146 is a row of the block itself, with the text of 5.
      {146, nullptr, nullptr, "\nCMD_STATUS   : Device Error \nSTATUS_CODE  : 146 \n"},
      // A text that ends in a line break leaves a line with only the blank.
      {77, nullptr, nullptr, "\nCMD_STATUS   : Selftest operation is in progress.\n \nSTATUS_CODE  : 77 \n"},
      {202, nullptr, nullptr, "\nCMD_STATUS   : Error Processing VS Command\n \nSTATUS_CODE  : 202 \n"},
      {156, nullptr, nullptr, "\nCMD_STATUS   : Command aborted by the user \nSTATUS_CODE  : 156 \n"},
      // A code with no text anywhere does not fail.
      {101, nullptr, nullptr, "\nCMD_STATUS   : Unknown status \nSTATUS_CODE  : 101 \n"},
      {-7, nullptr, nullptr, "\nCMD_STATUS   : Unknown status \nSTATUS_CODE  : -7 \n"},
  };
  for (const Row& row : rows) EXPECT_EQ(Block(row.nStatus, row.strName, row.strText), row.strExpected);
}

TEST(StatusBlock, LongNameIsNotCut) {
  const std::string strName(1500, 'n');
  const std::string out = Block(0, strName.c_str(), nullptr);
  EXPECT_EQ(out.compare(0, 16 + strName.size(), "\nDevice Name  : " + strName), 0);
}

}  // namespace
