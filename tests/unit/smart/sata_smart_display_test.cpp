// The SATA attribute tables: the data column and its wrapping, names split
// over two lines, the model and customer rules of the data text, the verbose
// table with its thresholds, another maker's numeric table, and the JSON
// members.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "unit/smart/printed.h"
#include "smart/sata_smart_display.h"

namespace {

using smarttest::Printed;

// One attribute record as the drive sends it: id, flags, value, worst and
// the raw bytes 5-10 little-endian (byte 11 reserved).
SATA_SMART_ATTRIBUTE Attr(uint8_t id, uint8_t value, unsigned long long raw, uint16_t flags = 0x32,
                          uint8_t reserved = 0) {
  // The worst byte repeats the value, so tests see the same number in both columns. The default
  // flags 0x32 appear as 50 in decimal tables.
  uint8_t b[12] = {id, static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), value, value};
  // Six bytes are taken, so raw values above 48 bits lose their top. For 0x002D001E0021 the bytes
  // are 21 00 1E 00 2D 00.
  for (int i = 0; i < 6; ++i) b[5 + i] = static_cast<uint8_t>(raw >> (8 * i));
  b[11] = reserved;
  SATA_SMART_ATTRIBUTE a;
  // Relies on the record being a packed struct of no more than the 12 bytes in b.
  memcpy(&a, b, sizeof a);
  return a;
}

// Unset slots are zero, and a record with id 0 gives no row, so a test fills just the slots it
// needs.
struct Table {
  SATA_SMART_ATTRIBUTE a[30] = {};
};

std::string Rows(const Table& t, DRIVE_MODEL m, DRIVE_CUSTOMER c) {
  return Printed([&] { ParseClientDriveSmartValues(t.a, nullptr, m, c); });
}

// Precedes the rows of this table; tests skip it by its length to reach the first row.
const char kHeading[] = " ID  Attribute Name                Attribute Data Units\n\n";

// The data column is 35 wide and counts tabs and the line end. "12345\tHours\n" has 12 characters,
// so 23 blanks of padding land on the next line; "9999\t\tCycles\n" has 13, leaving 22. Data of
// five digits takes one tab, shorter data two. The 31-character name does not fit its 30-wide
// column and continues on a second line.
TEST(SataAttributeTableTest, RowLayoutOfShortAndLongDataAndSplitNames) {
  Table t;
  t.a[0] = Attr(9, 100, 12345);
  t.a[1] = Attr(12, 100, 9999);
  t.a[2] = Attr(178, 100, 10000);   // "Worst Used Reserved Block Count": 31 characters
  const std::string out = Rows(t, H820, QUVERA);
  EXPECT_EQ(out, std::string(kHeading) +
                     " 9   Power On Hours Count          12345\tHours\n" + std::string(23, ' ') + "\n" +
                     " 12  Power Cycle Count             9999\t\tCycles\n" + std::string(22, ' ') + "\n" +
                     " 178 Worst Used Reserved Block     10000\tBlocks\n" + std::string(22, ' ') + "\n" +
                     "     Count                         \n\n");
}

// The data text has 42 characters, too many for the column of 35. The first part has 30 and is
// padded with five blanks. With tab stops of eight, the 48 blanks place "Last Reset" right under
// "Outstanding".
TEST(SataAttributeTableTest, OutstandingCommandsWrapAtABlank) {
  Table t;
  t.a[0] = Attr(188, 100, 12);
  const std::string out = Rows(t, H820, QUVERA);
  // "12\t\tOutstanding Commands Since Last Reset\n": broken after "Since".
  EXPECT_EQ(out.substr(strlen(kHeading)),
            " 188 Command Timeouts              12\t\tOutstanding Commands Since     \n" + std::string(48, ' ') +
                "Last Reset\n" + std::string(24, ' ') + "\n");
}

// The same record can show different fields depending on model and customer. For attribute 242,
// JV470 with QUVERA shows 100 - 97 = 3, but with VARN the raw 5000. A value of 101 gives -1, which
// wraps to 255 in a byte. For attribute 194, the raw word 0x0121 is 289 on RK590, while RK350
// keeps just its low byte, 0x21 = 33.
TEST(SataAttributeTableTest, DataTextByModelAndCustomer) {
  struct Case {
    DRIVE_MODEL eModel;
    DRIVE_CUSTOMER eCustomer;
    SATA_SMART_ATTRIBUTE sAttr;
    const char* strData;   // the start of the data column
  } cases[] = {
      {JV470, QUVERA, Attr(242, 97, 5000), "3\t\t"},           // 100 - value
      {RK350, QUVERA, Attr(242, 97, 5000), "5000\t\t"},        // the raw value
      {JV470, VARN, Attr(242, 97, 5000), "5000\t\t"},
      {JV470, QUVERA, Attr(242, 101, 5000), "255\t\t"},        // modulo 256
      {K260, QUVERA, Attr(194, 100, 0x002D001E0021ull), "N/A\t\t"},
      {RK590, QUVERA, Attr(194, 100, 0x002D001E0121ull), "289\t\t"},   // the low word
      {RK350, QUVERA, Attr(194, 100, 0x002D001E0121ull), "33\t\t"},    // the low byte
      {RK590, QUVERA, Attr(202, 96, 7), "96\t\t"},
      {K260, QUVERA, Attr(202, 96, 7), "7\t\t"},
  };
  for (const Case& c : cases) {
    Table t;
    t.a[0] = c.sAttr;
    const std::string out = Rows(t, c.eModel, c.eCustomer);
    // The data column starts 35 characters into the row, after the id and name columns. The tabs
    // in the expected text end the number, so "3" cannot match the start of "33".
    EXPECT_EQ(out.compare(strlen(kHeading) + 35, strlen(c.strData), c.strData), 0)
        << c.eModel << "/" << c.sAttr.ucAttributeId << ":\n" << out;
  }
}

// The raw value holds three 16-bit words: 0x0021 = 33 now, 0x001E = 30 lowest and 0x002D = 45
// highest. The highest gets a line of its own, indented 35 blanks to sit in the data column. K260
// shows N/A in both places, although the same raw data is present.
TEST(SataAttributeTableTest, TemperatureShowsItsHighestValueOnASecondLine) {
  Table t;
  t.a[0] = Attr(194, 100, 0x002D001E0021ull);   // current 33, lowest 30, highest 45
  const std::string out = Rows(t, RK590, QUVERA);
  EXPECT_NE(out.find("\n" + std::string(35, ' ') + "45\t\tHighest Lifetime Temperature (C)\n"), std::string::npos)
      << out;
  const std::string k260 = Rows(t, K260, QUVERA);
  EXPECT_NE(k260.find("N/A\t\tCurrent"), std::string::npos) << k260;
  EXPECT_NE(k260.find(std::string(35, ' ') + "N/A\t\tHighest"), std::string::npos) << k260;
}

// For JXE the name ends at "Block" and has no second line; for ZORVEK "Count" follows on a line of
// its own, with the data column left empty.
TEST(SataAttributeTableTest, CustomerNamesOfAttribute180) {
  Table t;
  t.a[0] = Attr(180, 100, 5);
  const std::string jxe = Rows(t, JV470, JXE);
  EXPECT_NE(jxe.find(" 180 Unused Reserved Block         5\t\t"), std::string::npos) << jxe;
  EXPECT_EQ(jxe.find("     Count"), std::string::npos);
  const std::string zorvek = Rows(t, JV470, ZORVEK);
  EXPECT_NE(zorvek.find("\n     Count                         \n\n"), std::string::npos) << zorvek;
}

// Works on one static drive that each call wipes, so attributes and thresholds have to be filled
// in after the call and do not carry over to the next case.
DRIVE_INFO* SataDrive(DRIVE_MODEL m) {
  static DRIVE_INFO drive;
  memset(&drive, 0, sizeof drive);
  strcpy(drive.strDriveId, "sataX");
  drive.eDriveType = SATA;
  drive.eModel = m;
  return &drive;
}

// Matching by position would give attribute 5 the threshold of 9. A reported threshold of 0 must
// print as 0, and N/A is kept for an id that has no entry, here 12. The flags column is decimal,
// so 0x33 shows as 51.
TEST(SataVerboseTableTest, ThresholdsBelongToTheirIdsWhateverTheOrder) {
  DRIVE_INFO* d = SataDrive(JV470);
  d->SataDriveInfo.aSmartAttributes[0] = Attr(5, 100, 0, 0x33);
  d->SataDriveInfo.aSmartAttributes[1] = Attr(9, 98, 1832);
  d->SataDriveInfo.aSmartAttributes[2] = Attr(12, 99, 214);
  d->SataDriveInfo.aSmartAttributes[3] = Attr(212, 100, 0);   // no row on this model
  // The drive reports thresholds in its own order; 12 has none.
  d->SataDriveInfo.aSmartThresholds[0] = {9, 0, {}};
  d->SataDriveInfo.aSmartThresholds[1] = {5, 10, {}};
  const std::string out = Printed([&] { ParseClientDriveSMARTValuesVerbosely(d); });
  EXPECT_EQ(out,
            " 5    Reallocated NAND Block Count   51    100   100   0               10 \n"
            " 9    Power On Hours Count           50    98    98    1832            0  \n"
            " 12   Power Cycle Count              50    99    99    214             N/A\n")
      << out;
}

// Rows 246-248 by group: H (host sectors written), P (program page counts)
// or neither; JV620 is of group P alone.
TEST(SataVerboseTableTest, HostWriteRowsFollowTheModelGroup) {
  // Each fragment stands for one output line; those that start with a line end are the second half
  // of a split name. The line count further down depends on this.
  const char* const kHostSectors[] = {" 246  Cumulative Host                ", "\n      Sectors Written",
                                      " 247  Cumulative Host                ", "\n      Sectors Written",
                                      " 248  Total NAND Pages Written       ", "\n      Count"};
  const char* const kProgramPages[] = {" 246  Cumulative Host Write          ", "\n      Sector Count",
                                       " 247  Host Program Page Count        ", " 248  FTL Program Page Count         "};
  const char* const kNeither[] = {" 246  Cumulative Host Write          ", "\n      Sector Count",
                                  " 247  Cumulative Host Write          ", "\n      Sector Count",
                                  " 248  Total NAND Pages Written       ", "\n      Count"};
  const struct {
    DRIVE_MODEL eModel;
    std::vector<const char*> rows;
  } cases[] = {
      {JV470, {std::begin(kHostSectors), std::end(kHostSectors)}},     // group M
      {S6N31, {std::begin(kHostSectors), std::end(kHostSectors)}},
      {JV620, {std::begin(kProgramPages), std::end(kProgramPages)}},
      {RK592, {std::begin(kProgramPages), std::end(kProgramPages)}},
      {H820DC, {std::begin(kNeither), std::end(kNeither)}},
  };
  for (const auto& c : cases) {
    DRIVE_INFO* d = SataDrive(c.eModel);
    d->SataDriveInfo.aSmartAttributes[0] = Attr(246, 100, 1);
    d->SataDriveInfo.aSmartAttributes[1] = Attr(247, 100, 2);
    d->SataDriveInfo.aSmartAttributes[2] = Attr(248, 100, 3);
    const std::string out = Printed([&] { ParseClientDriveSMARTValuesVerbosely(d); });
    // Each search starts behind the previous match, so the rows must come in the listed order, and
    // the repeated "Sectors Written" has to be found once for each of its rows.
    size_t at = 0;
    for (const char* row : c.rows) {
      const size_t found = out.find(row, at);
      ASSERT_NE(found, std::string::npos) << c.eModel << ": [" << row << "]\n" << out;
      at = found + strlen(row);
    }
    // Equal counts of line ends and fragments rule out extra lines that the search alone would
    // miss.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<std::ptrdiff_t>(c.rows.size())) << c.eModel << "\n" << out;
  }
}

// When a name is split, the numbers stay on its first line. The temperature row combines the three
// raw words as current < lowest / highest >, followed by the threshold 0, and its legend goes on
// the next line.
TEST(SataVerboseTableTest, TwoLineAndTemperatureRows) {
  DRIVE_INFO* d = SataDrive(RK590);
  d->SataDriveInfo.aSmartAttributes[0] = Attr(180, 100, 3);
  d->SataDriveInfo.aSmartAttributes[1] = Attr(194, 67, 0x002D001E0021ull);
  d->SataDriveInfo.aSmartThresholds[0] = {180, 5, {}};
  d->SataDriveInfo.aSmartThresholds[1] = {194, 0, {}};
  const std::string out = Printed([&] { ParseClientDriveSMARTValuesVerbosely(d); });
  EXPECT_EQ(out,
            " 180  Unused Reserved Block          50    100   100   3               5  \n"
            "      Count                         \n"
            " 194  Enclosure Temperature          50    67    67    33 < 30 / 45  > 0  \n"
            "\t\t\t\t\t\t\t  <Min / Max > \n")
      << out;
}

// The record sits in slot 4, so the four empty slots before it must be skipped without ending the
// walk. Flags and raw data are plain decimal here, with no names or units.
TEST(SataOtherMakerTableTest, OneTabSeparatedRowPerAttribute) {
  DRIVE_INFO* d = SataDrive(UNSUPPORTED_MODEL);
  d->SataDriveInfo.aSmartAttributes[4] = Attr(9, 100, 1234, 50);
  COMMONVARIABLES options = {};
  EXPECT_EQ(Printed([&] { DisplayNonClientDriveSmartValues(d, &options); }),
            "\nDevice Name  : sataX\n\n ID\tFLAG\tVALUE\tWORST\tRAW_DATA\n\n 9\t50\t100\t100\t1234\n");
  // Drops the device name line, so the output begins with the column heading.
  options.bIsSMARTAndListInfoSet = true;
  EXPECT_EQ(Printed([&] { DisplayNonClientDriveSmartValues(d, &options); }).substr(0, 4), "\n ID");
}

// Both temperature values are 33 but have different sources: the low raw word 0x0021, and 100 - 67
// from the worst byte. Attribute 242 follows the same model and customer rule as the text table:
// 100 - 97 = 3, with a raw value of 0.
TEST(SataJsonTest, MembersWithFixedNamesAndNumbers) {
  Table t;
  t.a[0] = Attr(9, 100, 1832);
  t.a[1] = Attr(194, 67, 0x002D001E0021ull);
  t.a[2] = Attr(242, 97, 0);
  cJSON* doc = cJSON_CreateObject();
  ParseClientDriveJsonSmartValues(t.a, doc, JV470, QUVERA);
  doc = smarttest::Reparsed(doc);
  ASSERT_NE(doc, nullptr);
  const cJSON* temp = cJSON_GetObjectItemCaseSensitive(doc, "Attribute ID 194");
  EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(temp, "Attribute Name")->valuestring, " Current Temperature in C");
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(temp, "Attribute Value")->valueint, 33);
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(temp, "Attribute Value1")->valueint, 33);   // 100 - worst
  const cJSON* life = cJSON_GetObjectItemCaseSensitive(doc, "Attribute ID 242");
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(life, "Attribute Value")->valueint, 3);
  cJSON_Delete(doc);
}

}  // namespace
