// The SAS summary, the unified SMART log formatters over hostile images, the
// Varesk record and the temperature row, and the status block of a declined
// self-test.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <cstring>
#include <string>
#include <vector>

#include "cli/run_globals.h"
#include "smart/nvme_varesk_smart.h"
#include "smart/sas_smart_display.h"
#include "smart/self_test_runners.h"
#include "smart/smart_json_state.h"
#include "smart/unified_smart_log.h"
#include "unit/smart/printed.h"

namespace {

using smarttest::Printed;

// One static drive is shared: each call wipes it and returns the same address, so a pointer from
// an earlier call then shows the new contents. Fields a test sets must be set after the call.
DRIVE_INFO* Drive(DRIVE_TYPE eType) {
  static DRIVE_INFO drive;
  memset(&drive, 0, sizeof drive);
  strcpy(drive.strDriveId, "naa.1");
  drive.eDriveType = eType;
  return &drive;
}

// JSON ids follow the position of the initializers below, counted from 0: the third, 3000000000,
// is id 2 and the fourth, 6, is id 3. The large cycle count exceeds 2^31 - 1, so it also shows
// that the value is handled as unsigned in both forms.
TEST(SasSmartTest, TextRowsAndJsonObjects) {
  DRIVE_INFO* d = Drive(SAS);
  d->SASDriveInfo.sSmart = {41, 47, 3000000000u, 6, 12, 20311};
  COMMONVARIABLES o = {};
  const std::string text = Printed([&] { DisplaySASDriveSmartValues(d, &o); });
  // 22 is the length of the expected line with both of its line ends.
  EXPECT_EQ(text.substr(0, 22), "\nDevice Name  : naa.1\n");
  EXPECT_NE(text.find("Current Temperature            41\t\tCurrent Temperature (C)\n\n"), std::string::npos);
  EXPECT_NE(text.find("Start-Stop Cycles              3000000000\t\tCycles\n\n"), std::string::npos);
  // With this flag set the device name line is left out, and the text starts directly with the
  // attribute heading.
  o.bIsSMARTAndListInfoSet = true;
  EXPECT_EQ(Printed([&] { DisplaySASDriveSmartValues(d, &o); }).substr(0, 2), "\nA");
  cJSON* doc = cJSON_CreateObject();
  ParseSASDriveJSONSmartValues(d, doc);
  EXPECT_EQ(cJSON_GetArraySize(doc), 6);
  EXPECT_EQ(smarttest::Text(doc, "Attribute ID 3", "Attribute Unit"), " Percent");
  EXPECT_EQ(smarttest::Text(doc, "Attribute ID 3", "Attribute Value"), " 6");
  EXPECT_EQ(smarttest::Text(doc, "Attribute ID 2", "Attribute Value"), " 3000000000");
  cJSON_Delete(doc);
  // FFh is no valid temperature reading.
  d->SASDriveInfo.sSmart.ucTemperature = 0xFF;
  o.bIsSMARTAndListInfoSet = false;
  EXPECT_NE(Printed([&] { DisplaySASDriveSmartValues(d, &o); })
                .find("Current Temperature            N/A\t\tCurrent Temperature (C)\n\n"),
            std::string::npos);
  // A fresh object is needed because the first one was freed; the JSON form must replace the FFh
  // reading just as the text does.
  doc = cJSON_CreateObject();
  ParseSASDriveJSONSmartValues(d, doc);
  EXPECT_EQ(smarttest::Text(doc, "Attribute ID 0", "Attribute Value"), " N/A");
  cJSON_Delete(doc);
}

// A unified log image: header with the entry count, then the entries.
std::vector<unsigned char> UnifiedLog(uint16_t usCount, const std::vector<std::vector<uint8_t>>& entries) {
  // The header takes 16 bytes, with the count little-endian in bytes 4 and 5. Entries are padded
  // with zeros to 16 bytes; a longer one would be copied past its buffer, so callers pass at most
  // 16.
  std::vector<unsigned char> image(16, 0);
  image[4] = usCount & 0xFF;
  image[5] = usCount >> 8;
  for (const auto& e : entries) {
    std::vector<uint8_t> entry(16, 0);
    std::copy(e.begin(), e.end(), entry.begin());
    image.insert(image.end(), entry.begin(), entry.end());
  }
  return image;
}

// The image holds 16 + 2 * 16 = 48 bytes, so the walk has to stop after two entries despite the
// claimed 300. In an entry, byte 6 is the value, byte 7 the worst and the raw data starts at byte
// 8. Entry 72 expands to three rows, from the 16-bit words at bytes 8, 10 and 12, and ids are
// printed in hex. The raw bytes 39h 30h of id 5 read as 0x3039 = 12345.
TEST(UnifiedSmartLogTest, RowsAreBoundedByTheBytesRead) {
  // id 72 (48h): release 1, debug 2, total 3; id 5; the count claims 300.
  const auto image = UnifiedLog(300, {{72, 0, 0, 0, 0, 0, 100, 99, 1, 0, 2, 0, 3, 0}, {5, 0, 0, 0, 0, 0, 98, 97, 0x39, 0x30}});
  const std::string out = Printed([&] { ParseUnifiedSMARTLog(image.data(), static_cast<int>(image.size()), nullptr); });
  const std::string heading = " ID   Attribute Name                                     VALUE  WORST  RAW_DATA       \n\n";
  EXPECT_EQ(out,
            heading +
            " 48   Release Asserts                                    100    99     1              \n"
            " 48   Debug Asserts                                      100    99     2              \n"
            " 48   Total FW Asserts                                   100    99     3              \n"
            " 5    Power-On Hours Count                               98     97     12345          \n");
  const auto empty = UnifiedLog(0, {});
  EXPECT_EQ(Printed([&] { ParseUnifiedSMARTLog(empty.data(), static_cast<int>(empty.size()), nullptr); }), heading);
  // The length argument, not the real size of the buffer, sets the limit: 10 bytes cannot hold the
  // 16-byte header, so its count must not be used.
  EXPECT_EQ(Printed([&] { ParseUnifiedSMARTLog(image.data(), 10, nullptr); }), heading);   // shorter than a header
}

// The second entry has eight raw bytes of 255, the largest u64. A double holds whole numbers
// exactly only up to 2^53, so this value is checked in the printed text before the document is
// parsed back.
TEST(UnifiedSmartLogTest, JsonMembersWithTheSmartState) {
  DRIVE_INFO* d = Drive(SATA);
  d->SataDriveInfo.bSMARTEnabled = true;
  DRIVE_INFO* const previous = gpQuveraDrive;
  gpQuveraDrive = d;
  const auto image = UnifiedLog(2, {{72, 0, 0, 0, 0, 0, 100, 99, 1, 0, 2, 0, 3, 0},
                                    {5, 0, 0, 0, 0, 0, 1, 1, 255, 255, 255, 255, 255, 255, 255, 255}});
  cJSON* doc = cJSON_CreateObject();
  ParseUnifiedSMARTLogJSONValues(image.data(), static_cast<int>(image.size()), doc, true);
  // Put back before the checks, because a failing ASSERT leaves the test at once and would
  // otherwise leave the global changed for later tests.
  gpQuveraDrive = previous;
  char* text = cJSON_PrintUnformatted(doc);
  // A 64-bit raw value keeps all its digits.
  EXPECT_NE(std::string(text).find("\"SMART Power-On Hours Count\":18446744073709551615"), std::string::npos) << text;
  cJSON_free(text);
  // The old object is freed inside this call, so doc has to be reassigned. Reading valueint works
  // only after the reparse, when the raw digits have become numbers.
  doc = smarttest::Reparsed(doc);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(doc, "SMART")->valuestring, "enabled");
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(doc, "SMART Total FW Asserts")->valueint, 3);
  // Five members: the SMART state, three from the assert entry and one from the power-on hours.
  EXPECT_EQ(cJSON_GetArraySize(doc), 5);
  cJSON_Delete(doc);
}

// Level 2 selects the text for heavy throttling, and the counters are shown in upper-case hex,
// with zero as 0x0. Level 4 has no text, and then the whole row is dropped. In JSON the level is a
// number while the counters stay hex strings.
TEST(VareskSmartTest, ThrottleLevelsAndCounters) {
  NVME_VU_SMART_VARESK rec;
  memset(&rec, 0, sizeof rec);
  rec.ThermalThrottle = 2;
  rec.ullECRC = 0xABCull;
  EXPECT_EQ(Printed([&] { ParseNVMEVUSmartLog(&rec); }),
            "\n Thermal Throttle               2                 Heavy Thermal Throttle indicated\n"
            "\n ECRC Event                     0xABC             Count\n"
            "\n LCRC Event                     0x0               Count\n");
  EXPECT_EQ(Printed([&] { DisplayThermalThrottle(4); }), "");
  cJSON* doc = smarttest::Collected([&] { ParseNVMEVUSmartLog(&rec); });
  char* text = cJSON_PrintUnformatted(doc);
  EXPECT_STREQ(text, "{\"SMART Thermal Throttle\":2,\"SMART ECRC Event\":\"0xABC\",\"SMART LCRC Event\":\"0x0\"}");
  cJSON_free(text);
  cJSON_Delete(doc);
}

// The two calls differ just in value and name. The second is a time, so no Celsius follows it. Its
// 35-character name also overruns the 31-wide name column and is followed by one tab instead of
// two.
TEST(VareskSmartTest, TemperatureRowShowsItsValue) {
  EXPECT_EQ(Printed([&] { PrintTemperature(41, nullptr, nullptr, "Composite Temperature"); }),
            "Composite Temperature          \t\t: 41 Celsius\n");
  EXPECT_EQ(Printed([&] { PrintTemperature(7, nullptr, nullptr, "Critical Composite Temperature Time"); }),
            "Critical Composite Temperature Time\t: 7  \n");
}

// SAS texts leave out the word "SMART" that the SATA texts carry. The last case shows that the
// success flag changes the message alone: the status lines for 156 still follow and 156 is still
// returned.
TEST(SelfTestStatusMessageTest, FailureTextOfTheTypeAndDriveType) {
  DRIVE_INFO* const previous = gpQuveraDrive;
  const struct {
    DRIVE_TYPE eType;
    SMART_SELF_TEST eTest;
    int nIsSuccess;
    const char* strText;
  } cases[] = {{SAS, EXTENDED_SELF_TEST, 0, "Failed to run Extended Self-Test"},
               {SATA, EXTENDED_SELF_TEST, 0, "Failed to run SMART Extended Self-Test"},
               {SATA, CONVEYANCE_SELF_TEST_CAPTIVE, 0, "Failed to run SMART Conveyance Self-Test captive mode"},
               {SATA, SHORT_SELF_TEST, 1, "SMART Short Self-Test Completed successfully"}};
  for (const auto& c : cases) {
    gpQuveraDrive = Drive(c.eType);
    // Starts from a different value, so the check for 156 proves that the function returned the
    // status it was given.
    QPX_STATUS status = QPX_STATUS_SUCCESS;
    const std::string out = Printed([&] {
      status = DisplaySmartSelfTestStatusMessage(static_cast<QPX_STATUS>(156), c.eTest, c.nIsSuccess, gpQuveraDrive);
    });
    EXPECT_EQ(static_cast<int>(status), 156);
    EXPECT_EQ(out, std::string("\nDevice Name  : naa.1\n") + c.strText +
                       "\nCMD_STATUS   : Command aborted by the user \nSTATUS_CODE  : 156 \n");
  }
  gpQuveraDrive = previous;
}

}  // namespace
