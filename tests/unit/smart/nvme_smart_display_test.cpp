// The NVMe attribute table: the 128-bit counter rows and digit grouping, the
// critical-warning decoding, the sensors and models that add rows, the
// driver whose temperatures are in Celsius, and the JSON rows.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <cstring>
#include <string>

#include "smart/nvme_smart_display.h"
#include "smart/smart_json_state.h"
#include "smart/smart_rows.h"
#include "unit/smart/printed.h"

namespace {

using smarttest::Printed;

// Feeds hand-made NVMe health records to the row functions and compares what they produce. The
// same calls serve both output forms: under Printed the rows come back as console text, and under
// Collected they become members of a cJSON object that the test deletes. HealthLog supplies a
// zeroed record with the two warning bytes and a temperature, and each test then sets the fields
// it needs. The counter passed by pointer numbers the rows, and it moves differently in the two
// forms.
TEST(FormatCommasTest, GroupsDigitsByThree) {
  // The values sit on either side of the first comma (999 and 1000) and at the 64-bit maximum. The
  // trailing space is part of the result, since the unit is printed right after it.
  const struct {
    unsigned long long ullValue;
    const char* strText;
  } cases[] = {{0, "0 "},           {999, "999 "},          {1000, "1,000 "},
               {1234567, "1,234,567 "}, {18446744073709551615ull, "18,446,744,073,709,551,615 "}};
  for (const auto& c : cases) {
    // The longest result is 20 digits, 6 commas, a space and the terminator, 28 characters.
    char out[40];
    FormatCommas(c.ullValue, out);
    EXPECT_STREQ(out, c.strText);
  }
}

// A 128-bit counter row in its three forms.
struct CounterCase {
  // Together they form the value ullUpper * 2^64 + ullLower.
  unsigned long long ullUpper, ullLower;
  const char* strPlain;     // after "\n Data Units Read" padded to 31 columns
  const char* strVerbose;   // after the name, "\t\t: "
  const char* strJson;      // the value text
};

// Adds nothing to the base; it names the suite and fixes the parameter type for TEST_P and the
// value list.
class CounterRowTest : public testing::TestWithParam<CounterCase> {};

// Name, unit and ID are the same for every case, so the rows differ only in the value and the
// form.
std::string CounterRow(const CounterCase& c, bool bVerbose) {
  return Printed([&] {
    char spaces[20];
    FormatSMARTAttributeString("Data Units Read", c.ullUpper, c.ullLower, spaces, "Units", 4, nullptr, bVerbose);
  });
}

TEST_P(CounterRowTest, PlainVerboseAndJsonForms) {
  const CounterCase& c = GetParam();
  EXPECT_EQ(CounterRow(c, false), std::string("\n Data Units Read                ") + c.strPlain + "Units\n");
  EXPECT_EQ(CounterRow(c, true), std::string("Data Units Read                \t\t: ") + c.strVerbose + "Units\n");
  // The call is the same as for the plain row; being run under Collected is what turns the row
  // into a member named after its ID.
  cJSON* json = smarttest::Collected([&] {
    char spaces[20];
    FormatSMARTAttributeString("Data Units Read", c.ullUpper, c.ullLower, spaces, "Units", 4, nullptr, false);
  });
  // Name, unit and value each begin with a space in the JSON, which the comparisons have to
  // include.
  EXPECT_EQ(smarttest::Text(json, "Attribute ID 4", "Attribute Name"), " Data Units Read");
  EXPECT_EQ(smarttest::Text(json, "Attribute ID 4", "Attribute Unit"), " Units");
  EXPECT_EQ(smarttest::Text(json, "Attribute ID 4", "Attribute Value"), std::string(" ") + c.strJson);
  cJSON_Delete(json);
}

// With an upper half of 0, the hexadecimal and JSON forms put an extra 0 in front: 1234 gives
// 0x04D2 and 01234. With an upper half of 1, the lower half is padded to 16 digits, so 2^64 reads
// 0x1 and sixteen zeros. The short hexadecimal texts are filled to 18 columns, while longer ones
// run on up to the unit. The last case, 2^128 - 1, needs a carry between the halves in decimal.
INSTANTIATE_TEST_SUITE_P(
    Values, CounterRowTest,
    testing::Values(CounterCase{0, 0, "0x00" "              ", "0 ", "00"},
                    CounterCase{0, 1234, "0x04D2" "            ", "1,234 ", "01234"},
                    CounterCase{0, 18446744073709551615ull, "0x0FFFFFFFFFFFFFFFF", "18,446,744,073,709,551,615 ",
                                "018446744073709551615"},
                    CounterCase{1, 0, "0x10000000000000000", "18,446,744,073,709,551,616 ", "18446744073709551616"},
                    CounterCase{18446744073709551615ull, 18446744073709551615ull,
                                "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF ",
                                "340,282,366,920,938,463,463,374,607,431,768,211,455 ",
                                "340282366920938463463374607431768211455"}));

NVME_SMART_DATA HealthLog(uint8_t ucWarning, uint8_t ucGroup) {
  NVME_SMART_DATA s;
  // Every field not set below is zero, so sensors give no row and counters print as 0 unless a
  // test fills them in.
  memset(&s, 0, sizeof s);
  s.ucCriticalWarningRaw = ucWarning;
  s.ucEnduranceGroupCriticalWarningSummary = ucGroup;
  // In kelvin: 308 - 273 = 35 Celsius.
  s.usTemperature = 308;
  return s;
}

TEST(CriticalWarningTest, DecodesTheSetBits) {
  // Only the low five bits count. E0h has just the upper three set and is shown as 0 with no
  // warning, 05h names bits 0 and 2, and 1Fh names all five. The verbose form gives the
  // hexadecimal byte without the explanations.
  const struct {
    uint8_t ucByte;
    bool bVerbose;
    const char* strText;
  } cases[] = {
      {0x00, false, "\n Critical Warning               0                 No critical warning indicated\n"},
      {0xE0, false, "\n Critical Warning               0                 No critical warning indicated\n"},
      {0x05, false,
       "\n Critical Warning               0x5\n"
       "                                Available Spare Space has Fallen Below the Threshold\n"
       "                                Device Reliability has been Degraded\n"},
      {0x05, true, "Critical Warning               \t\t: 0x5\n"},
      {0x1F, false,
       "\n Critical Warning               0x1f\n"
       "                                Available Spare Space has Fallen Below the Threshold\n"
       "                                Temperature has Exceeded a Critical Threshold\n"
       "                                Device Reliability has been Degraded\n"
       "                                Media has been Placed in Read-only Mode\n"
       "                                Volatile Memory Backup Device has Failed\n"},
  };
  for (const auto& c : cases) {
    const NVME_SMART_DATA s = HealthLog(c.ucByte, 0);
    EXPECT_EQ(Printed([&] { DisplayCriticalWarning(&s, nullptr, nullptr, c.bVerbose); }), c.strText)
        << static_cast<int>(c.ucByte);
  }
}

TEST(CriticalWarningTest, EnduranceGroupSummaryIsItsOwnByte) {
  // Each half sets one byte and clears the other. A function that read the wrong byte would report
  // a warning here and none in the second half.
  NVME_SMART_DATA s = HealthLog(0x04, 0x00);
  EXPECT_EQ(Printed([&] { DisplayEnduranceGroupCriticalWarning(&s, nullptr, nullptr, false); }),
            "\n EnduranceGroup                 0                 No critical warning indicated\n Critical Warning\n");
  s = HealthLog(0x00, 0x08);
  EXPECT_EQ(Printed([&] { DisplayEnduranceGroupCriticalWarning(&s, nullptr, nullptr, false); }),
            "\n EnduranceGroup Critical Warning0x8\n"
            "                                Media has been Placed in Read-only Mode\n");
}

TEST(NvmeHealthRowsTest, SensorsAndModelRows) {
  NVME_SMART_DATA s = HealthLog(0, 0);
  s.usTempSensor1 = 0;     // not implemented: no row
  s.usTempSensor2 = 318;
  s.usTempSensor3 = 320;
  s.uiWarningTemperatureTime = 3000000000u;
  // Sensor 3 is filled in but this model has no row for it, nor for the endurance group. The same
  // record shown as P4L75PRO below has both, so the model decides and not the data.
  std::string out = Printed([&] { ParseNVMESmartLog(&s, nullptr, P8M60PRO, nullptr, false); });
  EXPECT_EQ(out.find("Temperature Sensor 1"), std::string::npos);
  EXPECT_NE(out.find("\n Temperature Sensor 2           45                Celsius\n"), std::string::npos);
  EXPECT_EQ(out.find("Temperature Sensor 3"), std::string::npos);
  EXPECT_EQ(out.find("EnduranceGroup"), std::string::npos);
  // 3000000000 is above the signed 32-bit maximum of 2147483647 and would print as negative if
  // taken as signed.
  EXPECT_NE(out.find("\n Warning Temperature Time       3000000000        Minutes\n"), std::string::npos);
  out = Printed([&] { ParseNVMESmartLog(&s, nullptr, P4L75PRO, nullptr, false); });
  EXPECT_NE(out.find("\n Temperature Sensor 3           47                Celsius\n"), std::string::npos);
  EXPECT_NE(out.find("EnduranceGroup"), std::string::npos);
  // The Kelvin words are unsigned.
  s.usTemperature = 0xFFFF;
  s.usTempSensor2 = 0x8000;
  out = Printed([&] { ParseNVMESmartLog(&s, nullptr, P8M60PRO, nullptr, true); });
  // 65535 - 273 = 65262, and for the sensor 32768 - 273 = 32495. Read as signed 16-bit words, both
  // would come out below zero.
  EXPECT_NE(out.find("Device Temperature             \t\t: 65262 Celsius\n"), std::string::npos);
  EXPECT_NE(out.find("Temperature Sensor 2           \t\t: 32495 Celsius\n"), std::string::npos);
}

TEST(NvmeHealthRowsTest, CounterRowsNumberTheirJsonIdsInTextToo) {
  const NVME_SMART_DATA s = HealthLog(0, 0);
  int counter = 0;
  Printed([&] { ParseNVMESmartLog(&s, nullptr, P8M60PRO, &counter, false); });
  // In text form the counter moves for the ten 128-bit counter rows alone, whereas in JSON form it
  // reaches the full number of rows.
  EXPECT_EQ(counter, 10);
}

TEST(NvmeHealthDisplayTest, CelsiusDriverIsShownAlikeAtEveryCall) {
  static DRIVE_INFO drive;
  memset(&drive, 0, sizeof drive);
  strcpy(drive.strDriveId, "vmhba9");
  drive.eDriveType = NVME;
  drive.eModel = P8M60PRO;
  // With this driver the 35 and 70 set below are already Celsius and must be shown unchanged.
  drive.NVMEDriveInfo.eDriverType = WINDOWS81_INBOX_DRIVER;
  drive.NVMEDriveInfo.sSmart.usTemperature = 35;
  drive.NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.usWCTEMP = 70;
  COMMONVARIABLES options = {};
  // Displaying the record twice shows whether a temperature adjustment was written back: if it
  // were, the second text would differ from the first.
  const std::string first = Printed([&] { DisplayNVMESmartValues(&drive, &options, nullptr, false); });
  const std::string second = Printed([&] { DisplayNVMESmartValues(&drive, &options, nullptr, false); });
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find(" Device Temperature             35                Celsius\n"), std::string::npos);
  EXPECT_NE(first.find(" Warning Temperature Threshold  70                Celsius\n"), std::string::npos);
  const uint16_t usTemperature = drive.NVMEDriveInfo.sSmart.usTemperature, usWCTEMP = drive.NVMEDriveInfo.sSmart.usWCTEMP;
  EXPECT_EQ(usTemperature, 35);   // the record is left alone
  // The threshold of 70 is shown from the identify data, and the display must not leave it in the
  // health record.
  EXPECT_EQ(usWCTEMP, 0);
  // The record is the same but its 35 now counts as kelvin, 35 - 273 = -238, so the driver type
  // alone selects the conversion.
  drive.NVMEDriveInfo.eDriverType = QUVERA_NVME_DRIVER;
  EXPECT_NE(Printed([&] { DisplayNVMESmartValues(&drive, &options, nullptr, false); })
                .find(" Device Temperature             -238              Celsius\n"),
            std::string::npos);
}

TEST(NvmeHealthJsonTest, RowsAreMembersWithCountedIds) {
  NVME_SMART_DATA s = HealthLog(0x05, 0);
  s.usTempSensor1 = 300;
  int counter = 0;
  std::string text;
  // Printed runs inside Collected so that console output is caught as well; in JSON form there
  // must be none.
  cJSON* doc = smarttest::Collected([&] { text = Printed([&] { ParseNVMESmartLog(&s, nullptr, P8M60PRO, &counter, false); }); });
  EXPECT_EQ(text, "");
  // Two warning rows, four small values, ten counters, two times, two
  // thresholds, one sensor and four thermal counts.
  EXPECT_EQ(cJSON_GetArraySize(doc), 25);
  // The counter starts at 0 and goes up once for each member, so the IDs run from 1 to 25 without
  // a gap.
  EXPECT_EQ(counter, 25);
  // The critical warning comes first, so the device temperature has ID 2.
  EXPECT_EQ(smarttest::Text(doc, "Attribute ID 1", "Attribute Unit"), " ReliabilityTrip");
  EXPECT_EQ(smarttest::Text(doc, "Attribute ID 2", "Attribute Value"), " 35");   // 308 K
  cJSON_Delete(doc);
}

}  // namespace
