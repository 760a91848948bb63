// The record of the simulated NVMe drive on vmhba1, filled as the public API
// fills it.
#pragma once

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "drive/drive_enumeration.h"

namespace nvme_fixture {

inline std::unique_ptr<DRIVE_INFO> Vmhba1Record() {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, "vmhba1");
  EXPECT_EQ(QPXGetDriveInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  return pDrive;
}

}  // namespace nvme_fixture
