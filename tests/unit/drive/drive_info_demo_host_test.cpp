// Enumeration of the demonstration host fills every record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drive/drive_enumeration.h"
#include "sim_fixture.h"

namespace {

// Enumerates the predefined "demo" host and checks that its rows carry the basic facts and a good
// status, then that the three interfaces are all represented. The counts are lower bounds, so the
// host may gain drives without breaking the test.
TEST(DemoHostFill, EveryRecordFilled) {
  simtest::SimHost host("demo");
  std::unique_ptr<ALL_DRIVE_INFO> pTable(new ALL_DRIVE_INFO);
  // new without parentheses need not zero the table, so it is cleared before the call.
  memset(pTable.get(), 0, sizeof(ALL_DRIVE_INFO));
  ASSERT_EQ(QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false), QPX_STATUS_SUCCESS);
  ASSERT_GE(+pTable->nDriveCount, 5);
  int anTypes[4] = {};
  for (int i = 0; i < pTable->nDriveCount; ++i) {
    const DRIVE_INFO& d = pTable->aDriveInfo[i];
    EXPECT_EQ(+pTable->aDriveStatus[i], QPX_STATUS_SUCCESS) << d.strDriveId;
    EXPECT_EQ(+d.eDriveStatus, DRIVE_STATUS_IN_GOOD_HEALTH) << d.strDriveId;
    EXPECT_STRNE(d.strSerialNumber, "") << d.strDriveId;
    EXPECT_STRNE(d.strFirmwareRev, "") << d.strDriveId;
    EXPECT_GT(+d.ullTotalCapacity, 0u) << d.strDriveId;
    EXPECT_STREQ(d.sDriver.strHostName, "esxi-demo-01") << d.strDriveId;
    // The type is used as an array index, so it is range-checked first.
    if (d.eDriveType >= SATA && d.eDriveType <= NVME) ++anTypes[d.eDriveType];
  }
  EXPECT_GE(+anTypes[SATA], 3);
  EXPECT_GE(+anTypes[SAS], 1);
  EXPECT_GE(+anTypes[NVME], 1);
}

}  // namespace
