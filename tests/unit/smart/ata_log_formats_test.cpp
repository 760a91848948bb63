// The text and JSON forms of the ATA SMART logs, from pages laid out as
// ATA/ACS lays them out (offsets written here by hand).
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <string>
#include <vector>

#include "smart/ata_log_formats.h"
#include "smart/smart_json_layout.h"

namespace {

using Log = std::vector<unsigned char>;

// Builds ATA log pages byte by byte in zeroed vectors, hands them to the text formatters and JSON
// builders, and compares the results with literal text, line counts and array sizes. The
// formatters return a string, while the JSON builders return a cJSON tree that the test must
// delete, print through Json, or attach to a document that is then deleted as a whole. Numbers
// arrive in the JSON as strings, so values are compared with EXPECT_STREQ. The page builders fix
// every offset themselves, so a change in an expected row has to be traced back to the byte
// written there.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character past each hit, not past the whole match, so overlapping
  // matches would count separately.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Stores the low byte first and drops anything above 16 bits: 300 (012Ch) becomes 2Ch, 01h. There
// is no bounds check beyond the vector's own, so the log must reach at least to at + 1.
void Put16(Log& log, size_t at, unsigned v) {
  log[at] = v & 0xFF;
  log[at + 1] = (v >> 8) & 0xFF;
}

// Takes over the tree: the text is copied out first and p is deleted, so the caller must not use
// or delete p afterwards.
std::string Json(cJSON* p) {
  std::string text = PrintSmartLogJson(p);
  cJSON_Delete(p);
  return text;
}

// Word 0 of the directory is the version and the count of address a sits at byte 2 * a, so address
// 0Ah is at byte 20. The stored 0101h is 257, of which only the low byte, 1, is expected in both
// forms.
TEST(SmartLogDirectory, ListsAll255AddressesWithTheLowByteOfTheirCount) {
  Log log(512, 0);
  Put16(log, 0, 1);
  Put16(log, 2 * 0x0A, 0x0101);  // 257 pages: the low byte shows
  const std::string text = FormatSMARTLogDirectory(log.data());
  EXPECT_EQ(0u, text.find("Version     : 1\n\nPAGE NUMBER PAGE COUNT  \n1           0          \n"));
  EXPECT_NE(std::string::npos, text.find("\n10          1          \n"));
  EXPECT_NE(std::string::npos, text.find("\n255         0          \n"));
  // 255 rows plus the version line, the blank line and the heading.
  EXPECT_EQ(255 + 3, Count(text, "\n"));
  cJSON* pArray = JsonSMARTLogDirectory(log.data());
  EXPECT_EQ(255, cJSON_GetArraySize(pArray));
  // The array starts at address 1, so address 10 is element 9.
  EXPECT_STREQ("1", cJSON_GetObjectItem(cJSON_GetArrayItem(pArray, 9), "numberOfPages")->valuestring);
  cJSON_Delete(pArray);
}

// A summary error log whose first entry holds a READ DMA at LBA 123456h.
Log SummaryErrorLog(unsigned usErrorCount) {
  // An entry is five 12-byte command structures and one 30-byte error structure, 90 bytes in all.
  // Entry 1 begins at byte 2, and five entries end at 2 + 5 * 90 = 452, where the error count is.
  Log log(512, 0);
  log[0] = 1;
  log[1] = 1;
  // This is byte 50, the last command before the error. C8h at its offset 7 is the 200 in the CMD
  // column, and the LBA bytes 56h, 34h, 12h show as 86, 52, 18.
  const size_t cmd = 2 + 4 * 12;  // command structure 5 of entry 1
  log[cmd + 3] = 0x56;
  log[cmd + 4] = 0x34;
  log[cmd + 5] = 0x12;
  log[cmd + 7] = 0xC8;
  // The error structure follows the five commands, at byte 62.
  const size_t err = 2 + 60;
  log[err + 1] = 0x40;
  log[err + 7] = 0x51;
  log[err + 8] = 0xAB;
  // 300 does not fit in one byte, so the expected 300 proves that both bytes of the time stamp are
  // read.
  Put16(log, err + 28, 300);
  Put16(log, 452, usErrorCount);
  return log;
}

// The count alone decides: entry 1 is filled in and the index is 1, yet no structure may appear.
// The JSON keeps logDataStructures as an empty array instead of leaving it out.
TEST(SmartCommonErrorLog, ErrorCountZeroShowsOnlyItsHeader) {
  const Log log = SummaryErrorLog(0);
  // The pointer views the vector's own bytes, so log has to outlive p and must not be resized
  // meanwhile.
  const auto* p = reinterpret_cast<const SMARTERRORLOG*>(log.data());
  EXPECT_EQ("Version         : 1\nLOG ENTRY COUNT : 1\nERROR COUNT     : 0\n", FormatSMARTCommonErrorLog(p));
  cJSON* pMember = JsonSMARTCommonErrorLog(p);
  const cJSON* pArray = cJSON_GetObjectItem(pMember, "logDataStructures");
  EXPECT_TRUE(cJSON_IsArray(pArray));
  EXPECT_EQ(0, cJSON_GetArraySize(pArray));
  cJSON_Delete(pMember);
}

// A nonzero count does not limit the output to that many entries: with a count of 1 all five are
// shown, which gives 5 error and 25 command structures, the empty ones included.
TEST(SmartCommonErrorLog, ErrorCountOneShowsAllFiveStructures) {
  const Log log = SummaryErrorLog(1);
  const auto* p = reinterpret_cast<const SMARTERRORLOG*>(log.data());
  const std::string text = FormatSMARTCommonErrorLog(p);
  EXPECT_EQ(5, Count(text, "ERROR DATA STRUCTURE"));
  EXPECT_EQ(25, Count(text, "COMMAND DATA STRUCTURE"));
  EXPECT_NE(std::string::npos, text.find("\nCOMMAND DATA STRUCTURE 5\nCMD  TSPT FTRE CNT  LBAL LBAM LBAH DVCE TSTP\n"
                                         "200  0    0    0    86   52   18   0    0   \n"));
  EXPECT_NE(std::string::npos, text.find("64   0    0    0    0    0    81   0    300   AB   0    0    0    0    \n"));
  EXPECT_NE(std::string::npos, text.find("\nCMD  : Command\n"));
  // The legend line is 22 characters long, so it begins at size - 22. The comparison therefore
  // holds only if this line ends the text.
  EXPECT_EQ(text.size() - 23, text.rfind("EERR : Extended Error\n") - 1);
  cJSON* pMember = JsonSMARTCommonErrorLog(p);
  cJSON* pArray = cJSON_GetObjectItem(pMember, "logDataStructures");
  // Each entry adds its five commands and then its error to one flat array, 5 * 6 = 30. Element 4
  // is thus the fifth command of entry 1 and element 5 its error; the assert stops the test before
  // those are dereferenced.
  ASSERT_EQ(30, cJSON_GetArraySize(pArray));
  cJSON* pError = cJSON_GetArrayItem(pArray, 5);
  EXPECT_STREQ("error", cJSON_GetObjectItem(pError, "dataStructure")->valuestring);
  EXPECT_STREQ("64", cJSON_GetObjectItem(pError, "errors")->valuestring);
  // The same byte ABh is hexadecimal in the text but decimal 171 in the JSON.
  EXPECT_STREQ("171", cJSON_GetArrayItem(cJSON_GetObjectItem(pError, "extendedError"), 0)->valuestring);
  EXPECT_STREQ("18", cJSON_GetObjectItem(cJSON_GetArrayItem(pArray, 4), "lba23_16")->valuestring);
  cJSON_Delete(pMember);
}

// An extended comprehensive error log of nPages pages with the index; every
// error structure holds the LBA 12345678h at its ACS bytes.
Log ExtendedErrorLog(int nPages, unsigned usIndex) {
  Log log(512 * nPages, 0);
  log[0] = 1;
  Put16(log, 2, usIndex);
  // The error count gets the same value as the index, so an index of 0 also means a count of 0.
  // Only page 0 carries these header fields.
  Put16(log, 500, usIndex);
  for (int p = 0; p < nPages; p++) {
    for (int e = 0; e < 4; e++) {
      // A page has a 4-byte header and four entries of 124 bytes, each with 90 bytes of commands
      // before its error. For page 1, entry 2 this is 512 + 4 + 248 + 90 = 854.
      const size_t err = 512 * p + 4 + 124 * e + 90;
      log[err + 1] = 0x40;
      log[err + 4] = 0x78;  // LBA 7:0
      log[err + 5] = 0x12;  // LBA 31:24
      log[err + 6] = 0x56;  // LBA 15:8
      log[err + 8] = 0x34;  // LBA 23:16
    }
  }
  return log;
}

TEST(SmartExtendedErrorLog, WalkStopsAtTheIndexOnTheLastPage) {
  struct Case {
    int nPages;
    unsigned usIndex;
    int nShown;
  };
  // In these cases the number shown is the smaller of the index and 4 * nPages. Index 6 on two
  // pages gives 4 + 2, index 9 on three gives 4 + 4 + 1, and index 200 on two pages stops at the 8
  // that exist.
  for (const Case& c : {Case{2, 200, 8}, Case{2, 6, 6}, Case{2, 4, 4}, Case{1, 200, 4}, Case{3, 9, 9}, Case{2, 0, 0}}) {
    const Log log = ExtendedErrorLog(c.nPages, c.usIndex);
    const std::string text = FormatSMARTExtendedErrorLog(log.data(), log.size(), false);
    EXPECT_EQ(c.nShown, Count(text, "ERROR DATA STRUCTURE")) << c.nPages << " pages, index " << c.usIndex;
    // With two pages and index 4 the second page shows no structure but still gets its legend.
    // With index 0 there is no legend at all.
    EXPECT_EQ(c.usIndex ? c.nPages : 0, Count(text, "EERR : Extended Error\n")) << "legend after every page";
    cJSON* pMember = JsonSMARTExtendedErrorLog(log.data(), log.size(), false);
    // Five commands and one error go into the array for each structure shown.
    EXPECT_EQ(6 * c.nShown, cJSON_GetArraySize(cJSON_GetObjectItem(pMember, "logDataStructures")));
    cJSON_Delete(pMember);
  }
}

// On the page the LBA bytes are out of order (78h, 12h, 56h, a gap, 34h), while the row lists them
// from low to high: 120, 86, 52, 18. Reading them in sequence would put 18 second.
TEST(SmartExtendedErrorLog, LbaBytesComeFromTheirAcsPositions) {
  const Log log = ExtendedErrorLog(1, 1);
  const std::string text = FormatSMARTExtendedErrorLog(log.data(), log.size(), false);
  EXPECT_NE(std::string::npos,
            text.find("TSPS ERR  CNTL CNTH LBA0 LBA8 LB16 LB24 LB32 LB40 DVCE STTS STAT LTSP  EERR      \n"
                      "0    64   0    0    120  86   52   18   0    0    0    0    0    0     0    0    0    0    0   \n"));
  cJSON* pMember = JsonSMARTExtendedErrorLog(log.data(), log.size(), false);
  cJSON* pError = cJSON_GetArrayItem(cJSON_GetObjectItem(pMember, "logDataStructures"), 5);
  EXPECT_STREQ("86", cJSON_GetObjectItem(pError, "lba15_8")->valuestring);
  EXPECT_STREQ("18", cJSON_GetObjectItem(pError, "lba31_24")->valuestring);
  cJSON_Delete(pMember);
  // With true as the last argument the formatter returns just the three header lines, although one
  // error is logged.
  EXPECT_EQ("Version         : 1\nLOG ENTRY COUNT : 1\nERROR COUNT     : 1\n",
            FormatSMARTExtendedErrorLog(log.data(), log.size(), true));
}

TEST(SmartSelfTestLog, ShowsEveryCountedDescriptorWithItsFailingLba) {
  Log log(512, 0);
  // Descriptors of 24 bytes start at byte 2, and 21 of them end at 506. The one-byte index is at
  // 508.
  Put16(log, 0, 1);
  log[508] = 1;
  log[2 + 0] = 0x01;  // short off-line test
  log[2 + 1] = 0x70;
  Put16(log, 2 + 2, 42);
  // This is the top byte of the failing LBA. 80h there must give 2147483648, which a signed 32-bit
  // value could not hold.
  log[2 + 8] = 0x80;  // failing LBA 80000000h
  const std::string text = FormatSMARTSelfTestLog(log.data(), log.size(), false);
  EXPECT_EQ(0u, text.find("Version         : 1\nLOG ENTRY COUNT : 1\n"
                          "FAILING LBA Timestamp (UTC) LBA        Status     CHECKPOINT\n"
                          "2147483648  42              1          112        0          \n"));
  // All 21 descriptors get a row although the index is 1; the other three line ends belong to the
  // version, the index and the heading.
  EXPECT_EQ(21 + 3, Count(text, "\n"));
  cJSON* pMember = JsonSMARTSelfTestLog(log.data(), log.size(), false);
  cJSON* pFirst = cJSON_GetArrayItem(cJSON_GetObjectItem(pMember, "logDescriptors"), 0);
  // The member carries the whole byte, 128, despite the 27_24 in its name.
  EXPECT_STREQ("128", cJSON_GetObjectItem(pFirst, "failingLBA27_24")->valuestring);
  cJSON_Delete(pMember);
}

TEST(SmartSelfTestLog, ExtendedLogWalksItsPagesAndKeepsA16BitIndex) {
  Log log(512 * 2, 0);
  log[0] = 1;
  Put16(log, 2, 25);  // 19 on page 0, 6 on page 1
  // Descriptors of 26 bytes start at byte 4, 19 to a page. Slot 5 of page 1 is the sixth there and
  // so the 25th and last one counted.
  log[512 + 4 + 26 * 5 + 5] = 0x01;
  log[512 + 4 + 26 * 5 + 10] = 0x01;  // failing LBA 2^40 + 1
  const std::string text = FormatSMARTSelfTestLog(log.data(), log.size(), true);
  EXPECT_EQ(25 + 3, Count(text, "\n"));
  EXPECT_NE(std::string::npos, text.find("\n1099511627777 0"));
  // 300 is both wider than a byte, whose low part would read 44, and larger than the log. The
  // index is reported as stored, while the descriptors stop at 2 * 19 = 38.
  Put16(log, 2, 300);
  cJSON* pMember = JsonSMARTSelfTestLog(log.data(), log.size(), true);
  EXPECT_STREQ("300", cJSON_GetObjectItem(pMember, "logIndex")->valuestring);
  EXPECT_EQ(38, cJSON_GetArraySize(cJSON_GetObjectItem(pMember, "logDescriptors")));
  cJSON_Delete(pMember);
}

// The two forms differ when nothing is logged: the text ends after its header, without a column
// heading, while the JSON array still holds one empty object.
TEST(SmartSelfTestLog, IndexZeroKeepsOneEmptyDescriptor) {
  const Log log(512, 0);
  EXPECT_EQ("Version         : 0\nLOG ENTRY COUNT : 0\n", FormatSMARTSelfTestLog(log.data(), log.size(), false));
  cJSON* pDoc = cJSON_CreateObject();
  // The document owns the member from here on, so the delete inside Json frees both.
  cJSON_AddItemToObject(pDoc, "smartSelfTestLog", JsonSMARTSelfTestLog(log.data(), log.size(), false));
  const std::string text = Json(pDoc);
  EXPECT_EQ(
      "{\n    \"smartSelfTestLog\": {\n            \"logVersion\": \"0\",\n            \"logIndex\": \"0\",\n"
      "            \"logDescriptors\": [{\n            }]\n    }\n}",
      text);
}

// Each log's member as the dump lays it out: the directory's pairs at 12
// between braces at 8; the error log's structures opened, filled and closed
// at 20 in an array closed at 12; the self-test descriptors at 20, the
// braces between them at 20 (06h) or 16 (07h).
TEST(SmartLogJsonLayout, EachLogAtItsIndents) {
  Log directory(512, 0);
  Put16(directory, 2 * 0x0A, 3);
  Log selfTest(512, 0);
  // Two descriptors are needed in each self-test log, because the braces between neighbours are
  // part of what is checked.
  selfTest[508] = 2;
  Log extSelfTest(512, 0);
  Put16(extSelfTest, 2, 2);
  const Log summary = SummaryErrorLog(1);
  const Log empty = SummaryErrorLog(0);
  cJSON* pDoc = cJSON_CreateObject();
  cJSON_AddItemToObject(pDoc, "smartLogDirectory", JsonSMARTLogDirectory(directory.data()));
  cJSON_AddItemToObject(pDoc, "smartSummaryErrorLog",
                        JsonSMARTCommonErrorLog(reinterpret_cast<const SMARTERRORLOG*>(empty.data())));
  cJSON_AddItemToObject(pDoc, "smartCompErrorLog",
                        JsonSMARTCommonErrorLog(reinterpret_cast<const SMARTERRORLOG*>(summary.data())));
  cJSON_AddItemToObject(pDoc, "smartSelfTestLog", JsonSMARTSelfTestLog(selfTest.data(), selfTest.size(), false));
  cJSON_AddItemToObject(pDoc, "smartExtSelfTestLog", JsonSMARTSelfTestLog(extSelfTest.data(), 512, true));
  const std::string text = Json(pDoc);
  // Each piece is searched for on its own, so the loop checks the indents and joints inside a
  // piece but not the order of the pieces. The pieces start or end where one log's member meets
  // the next.
  for (const char* strPiece : {
           "{\n    \"smartLogDirectory\": [{\n            \"logAddress\": \"1\",\n            \"numberOfPages\": \"0\"\n"
           "        },\n        {\n            \"logAddress\": \"2\",\n",
           "            \"logAddress\": \"10\",\n            \"numberOfPages\": \"3\"\n        },\n",
           "            \"logAddress\": \"255\",\n            \"numberOfPages\": \"0\"\n    }],\n"
           "    \"smartSummaryErrorLog\": {\n            \"logVersion\": \"1\",\n            \"logIndex\": \"1\",\n"
           "            \"errorCount\": \"0\",\n            \"logDataStructures\": [\n            ]\n    },\n",
           "            \"logDataStructures\": [\n                    {\n"
           "                    \"dataStructure\": \"command\",\n                    \"transportSpec\": \"0\",\n",
           "                    \"timeStamp\": \"0\"\n                    },\n                    {\n"
           "                    \"dataStructure\": \"command\",\n",
           "                    \"extendedError\": [\"0\", \"0\", \"0\", \"0\", \"0\"]\n                    }\n"
           "            ]\n    },\n    \"smartSelfTestLog\": {\n",
           "            \"logDescriptors\": [{\n                    \"lbaField7_0\": \"0\",\n",
           "                    \"failingLBA27_24\": \"0\"\n                    },\n                    {\n"
           "                    \"lbaField7_0\": \"0\",\n",
           "                    \"failingLBA47_40\": \"0\"\n                },\n                {\n"
           "                    \"lbaField7_0\": \"0\",\n",
           "                    \"failingLBA47_40\": \"0\"\n            }]\n    }\n}"})
    EXPECT_NE(std::string::npos, text.find(strPiece)) << strPiece << "\nin\n" << text.substr(0, 2000);
  // The text must end in the closing brace, with no line break after it.
  EXPECT_EQ(text.size() - 1, text.rfind('}'));
  // Parsing the text back shows that the special layout is still valid JSON and that no structure
  // was lost on the way.
  cJSON* pBack = cJSON_Parse(text.c_str());
  ASSERT_NE(nullptr, pBack);
  EXPECT_EQ(30, cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetObjectItem(pBack, "smartCompErrorLog"),
                                                       "logDataStructures")));
  cJSON_Delete(pBack);
}

}  // namespace
