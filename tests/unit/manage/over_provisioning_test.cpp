// The IDEMA conversions of the over-provisioning change and their bounds.
#include <gtest/gtest.h>

#include <cstdint>

#include "manage/over_provisioning_command.h"

namespace {

struct LAST_LBA_CASE {
  DRIVE_TYPE eType;
  uint64_t ullGigabytes;
  int nCapacity;
  uint64_t ullNative;
  QPX_STATUS eStatus;
  uint64_t ullLastLBA;
};

TEST(OverProvisioningConversion, LastLbaOfSataAndSas) {
  const uint64_t kBig = UINT64_MAX;
  const LAST_LBA_CASE kCases[] = {
      {SATA, 480, 480, kBig, QPX_STATUS_SUCCESS, 937703087},
      {SAS, 1200, 1600, 0, QPX_STATUS_SUCCESS, 2344225967},        // SAS has no native cap here
      {SATA, 7681, 7680, kBig, QPX_STATUS_SUCCESS, 15002931887},   // 7681 taken as 7680
      {SATA, 7681, 7000, kBig, QPX_STATUS_INVALID_PARAMETER, 0},   // only on 7680 GB drives
      {SATA, 500, 480, kBig, QPX_STATUS_INVALID_PARAMETER, 0},
      {SAS, (1ULL << 32) + 1600, 1600, 0, QPX_STATUS_INVALID_PARAMETER, 0},  // low 32 bits would pass
      {SATA, 1ULL << 63, 1600, kBig, QPX_STATUS_INVALID_PARAMETER, 0},       // product would wrap
      {SATA, 1, 0, kBig, QPX_STATUS_INVALID_PARAMETER, 0},                   // unknown capacity
      {SATA, 960, 960, 1875385000, QPX_STATUS_SUCCESS, 1875385000},          // native max taken
  };
  for (const LAST_LBA_CASE& c : kCases) {
    uint64_t ullLast = 0;
    EXPECT_EQ(OverProvisioningLastLBA(c.eType, c.ullGigabytes, c.nCapacity, c.ullNative, &ullLast), c.eStatus)
        << c.ullGigabytes << " GB of " << c.nCapacity;
    if (c.eStatus == QPX_STATUS_SUCCESS) {
      EXPECT_EQ(ullLast, c.ullLastLBA) << c.ullGigabytes;
    }
  }
}

struct BLOCKS_CASE {
  uint64_t ullGigabytes;
  int nCapacity;
  uint16_t usBlockSize;
  uint64_t ullTotal;
  QPX_STATUS eStatus;
  uint64_t ullBlocks;
};

TEST(OverProvisioningConversion, NvmeNamespaceBlocks) {
  const uint64_t k200GBBytes = 1000194048ULL * 200 + 10838016;
  const BLOCKS_CASE kCases[] = {
      {200, 200, 512, k200GBBytes, QPX_STATUS_SUCCESS, 390721536},        // 390721968 cut to 4096 blocks
      {201, 200, 512, k200GBBytes, QPX_STATUS_SUCCESS, 390721536},        // cap + 1 taken as cap
      {200, 200, 512, k200GBBytes - 1, QPX_STATUS_INVALID_PARAMETER, 0},  // one byte short
      {200, 200, 4096, k200GBBytes, QPX_STATUS_SUCCESS, 48836608},        // 48840246 cut to 4096 blocks
      {1ULL << 60, 200, 512, UINT64_MAX, QPX_STATUS_INVALID_PARAMETER, 0},  // byte product wraps
      {0x12345, 200, 520, 0, QPX_STATUS_SUCCESS, 0x12000},                // other block size unconverted
  };
  for (const BLOCKS_CASE& c : kCases) {
    uint64_t ullBlocks = 0;
    EXPECT_EQ(NvmeOverProvisioningBlocks(c.ullGigabytes, c.nCapacity, c.usBlockSize, c.ullTotal, &ullBlocks),
              c.eStatus)
        << c.ullGigabytes << " GB, " << c.usBlockSize;
    if (c.eStatus == QPX_STATUS_SUCCESS) {
      EXPECT_EQ(ullBlocks, c.ullBlocks) << c.ullGigabytes;
    }
  }
}

}  // namespace
