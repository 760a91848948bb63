// The vendor extended SMART logs, each shown from a record whose byte i
// holds i mod 256, so that every value names the offsets it came from: u32
// values with the top bit set, u64 values over 2^32, the 128-bit layouts,
// and the JSON row numbering.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <cstring>
#include <string>

#include "smart/nvme_vendor_smart.h"
#include "smart/smart_json_state.h"
#include "unit/smart/printed.h"

namespace {

using smarttest::Printed;

// RECORD has to be a plain struct that may be written through a byte pointer. A little-endian u32
// at offset 12 then reads 0x0F0E0D0C, which is 252579084, so a wrong offset shows up in the
// printed number. Bytes from 512 on stay zero.
template <typename RECORD>
RECORD Pattern() {
  RECORD r;
  uint8_t* p = reinterpret_cast<uint8_t*>(&r);
  memset(p, 0, sizeof r);
  for (size_t i = 0; i < sizeof r && i < 512; ++i) p[i] = static_cast<uint8_t>(i);
  return r;
}

// Builds the non-verbose row: a line end, the name padded to 31 and the value to 18. A value of 18
// or more characters gets no blank before its unit, because the padding sets a minimum width and
// cuts nothing.
std::string Row(const char* name, const std::string& value, const char* unit) {
  char line[256];
  snprintf(line, sizeof line, "\n %-31s%-18s%s\n", name, value.c_str(), unit);
  return line;
}

// The remaining options are zero, so the verbosity flag alone picks between the padded row and the
// tabbed "name : value" form.
COMMONVARIABLES Options(bool bVerbose) {
  COMMONVARIABLES o = {};
  o.bIsSMARTVerbositySet = bVerbose;
  return o;
}

// The whole output is compared, so row order counts too. The erase fail count is the u64 at
// offsets 96-103, 0x6766656463626160. Its 19 digits overfill the 18-wide column, which is why
// "Count" follows with no blank. The erase counts of the user blocks, such as 0xF7F6F5F4 =
// 4160157172, have the top bit set and would turn negative if printed as signed.
TEST(VendorSmartLogTest, MirovelleFromAPatternRecord) {
  const MIROVELLE_EXTENDED_SMART_LOG log = Pattern<MIROVELLE_EXTENDED_SMART_LOG>();
  COMMONVARIABLES o = Options(false);
  int counter = 3;
  EXPECT_EQ(Printed([&] { DisplayMIROVELLEExtendedSmart(nullptr, log, &o, &counter); }),
            Row("Grown Bad Block Count", "252579084", "Count") +
                "\n Erase Fail count               7450754115369591136Count\n"
                "\n Program Fail Counts            0x9F9E9D9C9B9A99989796959493929190 Count\n"
                "\n Total Bytes Written            0xBFBEBDBCBBBAB9B8B7B6B5B4B3B2B1B0 Bytes\n" +
                Row("User Block Min Erase Count", "4160157172", "Count") +
                Row("User Block Avg Erase Count", "4227529208", "Count") +
                Row("User Block Max Erase Count", "4294901244", "Count"));
  // The two 128-bit rows take their ids in the text form as well.
  EXPECT_EQ(counter, 5);
}

// This log prints its 128-bit values in lower-case hex. With a nonzero high half both halves
// appear as one 32-digit number; with a zero high half just the low half is shown, without leading
// zeros.
TEST(VendorSmartLogTest, Pellwick2HighHalvesAndZeroHighHalves) {
  PELLWICK2OMRA_EXTENDED_SMART log = Pattern<PELLWICK2OMRA_EXTENDED_SMART>();
  COMMONVARIABLES o = Options(false);
  std::string out = Printed([&] { DisplayPellwick2ExtendedSmart(nullptr, &log, &o, nullptr); });
  EXPECT_NE(out.find("\n Program Fail Counts            0x9f9e9d9c9b9a99989796959493929190  Count\n"),
            std::string::npos)
      << out;
  // Clears both halves before the low one is set, since the pattern would otherwise leave a
  // nonzero high half and the long form would be printed.
  memset(&log.ullTotalBytesWritten, 0, sizeof log.ullTotalBytesWritten);
  log.ullTotalBytesWritten.ullLower = 0x1000;
  out = Printed([&] { DisplayPellwick2ExtendedSmart(nullptr, &log, &o, nullptr); });
  EXPECT_NE(out.find("\n Total Bytes Written            0x1000            Bytes\n"), std::string::npos) << out;
  o = Options(true);
  out = Printed([&] { DisplayPellwick2ExtendedSmart(nullptr, &log, &o, nullptr); });
  EXPECT_NE(out.find("Total Bytes Written            \t\t: 0x1000 Bytes\n"), std::string::npos) << out;
  EXPECT_NE(out.find("User Block Min Erase Count     \t\t: 4160157172 Count\n"), std::string::npos) << out;
}

// The first two totals are six bytes wide: offsets 5-10 give 0x0A0908070605 = 11033905661445.
// Reading eight bytes there would pull in offsets 11 and 12 and change the number. The two-byte
// rows work alike: 10793 is 0x2A29, from offsets 41 and 42.
TEST(VendorSmartLogTest, ToskRowsReadOnlyTheirBytes) {
  const NVME_VU_EXT_SMART_TOSK log = Pattern<NVME_VU_EXT_SMART_TOSK>();
  const std::string out = Printed([&] { DisplayToskExtendedSmart(nullptr, log, nullptr, nullptr); });
  EXPECT_EQ(out, Row("Total NAND Writes", "11033905661445", "Gigabytes") +
                     Row("Total NAND Reads", "24279786918417", "Gigabytes") +
                     Row("Thermal Throttle Status", "555753246", "Minutes") +
                     Row("Max Lifetime Temperature", "10793", "Kelvin") +
                     Row("Min Lifetime Temperature", "11307", "Kelvin") +
                     Row("Average Lifetime Temperature", "11821", "Kelvin") +
                     Row("Max Power Consumption", "13877", "Watts") + Row("Min Power Consumption", "14391", "Watts") +
                     Row("Average Power Consumption", "14905", "Watts") +
                     Row("Power Protection Status", "16447", "Percent") +
                     Row("Average Erase Cycles", "21073", "Cycles") + Row("Number of Host Writes", "23129", "Gigabytes"));
}

// Each row is searched for by itself, so this test does not fix their order. The unmapped LBA
// count, 0x8F8E8D8C8B8A8988, lies above 2^63 and comes out right only when printed as unsigned.
TEST(VendorSmartLogTest, GaldoValues) {
  const GALDO_EXTENDED_SMART_LOG log = Pattern<GALDO_EXTENDED_SMART_LOG>();
  COMMONVARIABLES o = Options(false);
  const std::string out = Printed([&] { DisplayGaldoExtendedSmart(nullptr, log, &o, nullptr); });
  for (const std::string& row :
       {Row("Grown Bad Block Count", "117835012", "Count"), Row("Erase Fail count", "454695192", "Count"),
        Row("Total Bytes Written", "3399704436437297448", "Bytes"), Row("Total bytes read", "2820983053732684064", "Bytes"),
        Row("SLC Lifetime Used", "34180", "% Lifetime Used"), Row("Unmapped LBA Count", "10344361028892658056", "Count")})
    EXPECT_NE(out.find(row), std::string::npos) << row << out;
}

// The ratio is a whole-number division: 250 / 100 gives 2, not 2.5. A host count of zero has to
// give 0 instead of dividing by it, and the largest u32 over 1 must survive unsigned.
TEST(VendorSmartLogTest, VormelWriteAmplification) {
  const struct {
    uint32_t uiFlash, uiHost;
    const char* strWamp;
  } cases[] = {{250, 100, "2"}, {250, 0, "0"}, {0xFFFFFFFFu, 1, "4294967295"}};
  for (const auto& c : cases) {
    NVME_VU_EXT_SMART_VORMEL_DATA log;
    memset(&log, 0, sizeof log);
    // Offsets 410 and 426 are not multiples of four, so the counters are stored byte by byte,
    // lowest byte first. The rest of the record is zero and yields no row, which lets the ratio
    // row be compared with the whole output.
    uint8_t* p = reinterpret_cast<uint8_t*>(&log);
    for (int i = 0; i < 4; ++i) {
      p[410 + i] = static_cast<uint8_t>(c.uiFlash >> (8 * i));
      p[426 + i] = static_cast<uint8_t>(c.uiHost >> (8 * i));
    }
    EXPECT_EQ(Printed([&] { DisplayVormelExtendedSmart(nullptr, log, nullptr, nullptr); }),
              Row("WAmp", c.strWamp, "Gigabytes"));
  }
}

TEST(VendorSmartLogTest, SabruneVTextAndJsonOrders) {
  const SABRUNEV_EXTENDED_SMART_LOG log = Pattern<SABRUNEV_EXTENDED_SMART_LOG>();
  COMMONVARIABLES o = Options(false);
  int counter = 7;
  const std::string text = Printed([&] { DisplaySabruneVExtendedSmart(nullptr, log, &o, &counter); });
  // Unlike the Mirovelle log, the text form here leaves the counter alone.
  EXPECT_EQ(counter, 7);
  EXPECT_NE(text.find("\n Total bytes read               0xafaeadacabaaa9a8a7a6a5a4a3a2a1a0  Bytes\n"),
            std::string::npos);
  EXPECT_LT(text.find("Total Bytes Written"), text.find("Total bytes read"));
  EXPECT_NE(text.find(Row("Host Write GB Count HMB On", "3284320704", "GB")), std::string::npos);
  EXPECT_NE(text.find(Row("Enter PS4 Count HMB Off", "4092785136", "Count")), std::string::npos);
  EXPECT_LT(text.find("Enter PS4 Count HMB Off"), text.find("HMB Corruption Count"));

  // The same call now adds members instead of printing. It takes one id per attribute from the
  // counter left at 7, so 21 members use ids 7 to 27 and the counter ends at 28.
  cJSON* doc = smarttest::Collected([&] { DisplaySabruneVExtendedSmart(nullptr, log, &o, &counter); });
  EXPECT_EQ(counter, 28);
  EXPECT_EQ(cJSON_GetArraySize(doc), 21);
  auto value = [&](int id) {
    const std::string member = "Attribute ID " + std::to_string(id);
    return smarttest::Text(doc, member.c_str(), "Attribute Name") + "=" +
           smarttest::Text(doc, member.c_str(), "Attribute Value");
  };
  EXPECT_EQ(value(9), " Program Fail Counts= 0x9f9e9d9c9b9a99989796959493929190");
  // JSON order differs from text order: the HMB corruption count has id 21, ahead of the PS4 count
  // at 24, while in the text it follows that row.
  EXPECT_EQ(value(21), " HMB Corruption Count= 3890669028");
  EXPECT_EQ(value(24), " Enter PS4 Count HMB Off= 4092785136");
  cJSON_Delete(doc);
}

}  // namespace
