// The SMART threshold check over the attributes kept in a drive record, and
// the ordering of those attributes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmdset/ata_smart_trip.h"
#include "cmdset_test_host.h"

namespace {

// Checks the SMART trip decision and the attribute sort purely on records in memory, with no
// simulated host and no command sent. WithAttributes spreads each ATTR over the record's attribute
// and threshold arrays at the same index, and CheckForSmartTrip then compares the two. The sort
// test works on a bare array instead.
struct ATTR {
  uint8_t ucId, ucValue;
  uint16_t usRaw;
  uint8_t ucThreshold;
};

// The index is not checked, so the list must fit the record's arrays. Entries after the list stay
// zero from MakeDrive.
std::unique_ptr<DRIVE_INFO> WithAttributes(DRIVE_MODEL eModel, const std::vector<ATTR>& attrs) {
  auto pDrive = cmdset_test::Sata(eModel);
  for (size_t i = 0; i < attrs.size(); ++i) {
    pDrive->SataDriveInfo.aSmartAttributes[i].ucAttributeId = attrs[i].ucId;
    pDrive->SataDriveInfo.aSmartAttributes[i].ucValue = attrs[i].ucValue;
    pDrive->SataDriveInfo.aSmartAttributes[i].nDataValue[0] = attrs[i].usRaw;
    pDrive->SataDriveInfo.aSmartThresholds[i].ucAttributeId = attrs[i].ucId;
    pDrive->SataDriveInfo.aSmartThresholds[i].ucThreshold = attrs[i].ucThreshold;
  }
  return pDrive;
}

// Attribute C2h trips when its raw value reaches the threshold, so 70 trips at 70 and 69 does not.
// The others trip when the normalised value falls to the threshold: 10 trips at 10, 11 does not.
TEST(SmartTrip, Table) {
  struct Case {
    const char* strName;
    DRIVE_MODEL eModel;
    std::vector<ATTR> attrs;
    int nTrips;
    uint8_t ucRecorded;  // value recorded for the first trip
  } cases[] = {
      {"temperature raw at threshold", S6N30PRO, {{0xC2, 100, 70, 70}}, 1, 70},
      {"temperature raw below, value above", S6N30PRO, {{0xC2, 100, 69, 70}}, 0, 0},
      {"value at threshold", S6N30PRO, {{0x05, 10, 0, 10}}, 1, 10},
      {"value above threshold", S6N30PRO, {{0x05, 11, 0, 10}}, 0, 0},
      {"threshold 0 never trips", S6N30PRO, {{0x09, 0, 0, 0}}, 0, 0},
      {"threshold 1 ignored on H820DC", H820DC, {{0xE7, 1, 0, 1}}, 0, 0},
      {"threshold 1 counts elsewhere", H820, {{0xE7, 1, 0, 1}}, 1, 1},
      {"two trips", S6N30PRO, {{0x05, 5, 0, 10}, {0xE7, 3, 0, 10}}, 2, 5},
  };
  for (const Case& c : cases) {
    auto pDrive = WithAttributes(c.eModel, c.attrs);
    // Starting at -1 shows that the function itself writes the 0 when nothing trips.
    int nTrips = -1;
    SMART_TRIP trips[30] = {};
    EXPECT_EQ(CheckForSmartTrip(pDrive.get(), trips, &nTrips), c.nTrips > 0) << c.strName;
    EXPECT_EQ(nTrips, c.nTrips) << c.strName;
    if (c.nTrips > 0) {
      EXPECT_EQ(trips[0].ucAttributeID, c.attrs[0].ucId) << c.strName;
      EXPECT_EQ(trips[0].ucThreshold, c.attrs[0].ucThreshold) << c.strName;
      // For the temperature row this is the raw 70, not the normalised 100.
      EXPECT_EQ(trips[0].ucValue, c.ucRecorded) << c.strName;
    }
  }
  // Models that never trip leave the count alone.
  for (DRIVE_MODEL eModel : {UNSUPPORTED_MODEL, K260, RK130, RK280}) {
    // A value of 1 under a threshold of 10 would trip on other models. The null list is allowed
    // here because nothing is recorded.
    auto pDrive = WithAttributes(eModel, {{0x05, 1, 0, 10}});
    int nTrips = -1;
    EXPECT_FALSE(CheckForSmartTrip(pDrive.get(), nullptr, &nTrips));
    EXPECT_EQ(nTrips, -1);
  }
}

// The empty entry keeps slot 1 while ids 9, 5 and 1 are sorted into slots 0, 2 and 3 around it.
TEST(SmartTrip, SortKeepsEmptyEntries) {
  SATA_SMART_ATTRIBUTE attrs[30];
  memset(attrs, 0, sizeof attrs);
  const uint8_t ids[] = {9, 0, 5, 1};
  for (int i = 0; i < 4; ++i) {
    attrs[i].ucAttributeId = ids[i];
    // Id 9 carries 109 and id 5 carries 105, so a sort that moved only the ids would be caught.
    attrs[i].ucValue = static_cast<uint8_t>(100 + ids[i]);  // travels with its entry
  }
  SortClientDriveSATA_SMART_ATTRIBUTEs(attrs);
  const uint8_t expected[] = {1, 0, 5, 9};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(attrs[i].ucAttributeId, expected[i]);
    if (expected[i]) {
      EXPECT_EQ(attrs[i].ucValue, 100 + expected[i]);
    }
  }
}

}  // namespace
