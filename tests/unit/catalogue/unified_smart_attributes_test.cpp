// The unified SMART attribute names and the family translation tables.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/unified_smart_attributes.h"

namespace {

// Checks the catalogue's lookups: the name of a SMART attribute id, and the external id that a
// drive model and customer give to one. Names come back as strings through a local buffer of 256
// bytes, so a size passed in may not exceed that. Translations run from a table of cases, each
// naming its model, customer and id when it fails.
std::string Name(int id, int size = 255) {
  char text[256];
  GetUnifiedSMARTAttributeString(id, size, text);
  return text;
}

TEST(UnifiedSmartNamesTest, NamesOfTheIdsAndUnknownOnes) {
  EXPECT_EQ(Name(1), "Raw Read Error Rate");
  EXPECT_EQ(Name(110), "Power Holdup Circuit Failure or Security Locked for Flush Fail Detected (JXE)");
  EXPECT_EQ(Name(118), "HIPM Partial Count");
  EXPECT_EQ(Name(122), "Integrity Scan Folding Completed Count");
  // Ids 119 and 120 lie between named ones, so a plain range check would not pass.
  for (int id : {0, 119, 120, 123, -1}) EXPECT_EQ(Name(id), "Unknown") << id;
  // Size 4 leaves room for three characters and the terminator.
  EXPECT_EQ(Name(1, 4), "Raw");   // bounded by the buffer
}

TEST(UnifiedSmartTranslationTest, ByFamilyAndCustomer) {
  // The same id differs by customer: 30 on S3R60 gives 238 for VARN but 202 for QUVERA. An
  // expected 0 means no translation, as for id 999.
  const struct {
    DRIVE_MODEL eModel;
    DRIVE_CUSTOMER eCustomer;
    unsigned short usId, usExternal;
  } cases[] = {
      {S3R60, VARN, 30, 238},    {S3R60, QUVERA, 30, 202},  {JV470, JXE, 22, 8},      {JV470, JXI, 22, 188},
      {S3R80, ZORVEK, 71, 233},  {S6K20PRO, UZR, 6, 103},   {S6K20PRO, JXE, 6, 11},   {S6K20ECO, JXA, 67, 175},
      {S6K20MAX, QUVERA, 24, 194}, {S6N30PRO, VARN, 112, 0}, {S6N30PRO, QUVERA, 112, 180},
      {S6N31, VARN, 30, 202},    {S6N32, ZORVEK, 30, 0},    {S3R60, QUVERA, 999, 0},  {RK590, QUVERA, 30, 0},
      {RK710, QUVERA, 30, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetUnifiedSMARTAttributeExternalIdFor(c.eModel, c.eCustomer, c.usId), c.usExternal)
        << c.eModel << "/" << c.eCustomer << "/" << c.usId;
}

}  // namespace
