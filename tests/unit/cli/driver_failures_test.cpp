// The report of drives whose NVMe driver is missing or disabled, and the
// end of a PCIe or firmware-slot listing that cannot be given without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/drive_table.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

namespace {

// Status blocks as the status printer writes them.
const std::string kNotFoundBlock =
    "\nUnable to find the driver for NVMe device"
    "\nCMD_STATUS   : Unable to find the driver for Quvera PCIe device \nSTATUS_CODE  : 28 \n";
// Expected for a row with status 57, as the block above is for status 28. Cases join the blocks in
// row order.
const std::string kDisabledBlock =
    "\nDriver is in disabled state for NVMe device"
    "\nCMD_STATUS   : Driver is in disabled state for NVMe device \nSTATUS_CODE  : 57 \n";

// The table comes from calloc, so it has to go back through free rather than delete.
struct FreeTable {
  void operator()(ALL_DRIVE_INFO* p) const { free(p); }
};

// One entry in rowStatuses makes one table row. strName also becomes the test's name, so it must
// be unique and hold only letters and digits.
struct FailureCase {
  const char* strName;
  LISTSUBOPTIONSFLAG eListMode;
  std::vector<int> rowStatuses;
  int nStatus;
  std::string strOutput;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.strName; }

class DriverFailuresTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DriverFailuresTest, ReportsEachRowAndEndsListingsThatNeedTheDriver) {
  const FailureCase& c = GetParam();
  // Zero-filled, so the fields that a case does not set read as zero.
  std::unique_ptr<ALL_DRIVE_INFO, FreeTable> table(
      static_cast<ALL_DRIVE_INFO*>(calloc(1, sizeof(ALL_DRIVE_INFO))));
  ASSERT_TRUE(table);
  // A case may not list more rows than the table's arrays hold; nothing here checks that.
  table->nDriveCount = static_cast<int>(c.rowStatuses.size());
  for (size_t i = 0; i < c.rowStatuses.size(); ++i) {
    table->aDriveInfo[i].eDriveType = NVME;
    table->aDriveStatus[i] = static_cast<QPX_STATUS>(c.rowStatuses[i]);
  }
  COMMONVARIABLES record;
  InitializeGlobalVariables(&record);
  // Set after the initialization, so that it cannot overwrite the mode.
  record.eMainFlag = SSD_LIST_FLAG;
  record.eListSubFlag = c.eListMode;

  testing::internal::CaptureStdout();
  const int nStatus = ReportDriverFailures(&record, table.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.strOutput);
  EXPECT_EQ(nStatus, c.nStatus);
}

// With {0, 28, 57} a PCIe listing prints nothing for the first row, prints the block for 28 and
// ends with 28, so row 57 gets no block. With {57, 28} the disabled row does not end it, and both
// blocks appear. The plain listing walks all the rows and answers 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, DriverFailuresTest,
    ::testing::Values(
        FailureCase{"ListingGoesOn", SSD_NO_LIST_SUBFLAG, {0, 28, 57}, 0,
                    kNotFoundBlock + kDisabledBlock},
        FailureCase{"NoFailure", SSD_PCIE_FLAG, {0, 0}, 0, ""},
        // A failure reported as success would hide that nothing was listed.
        FailureCase{"PcieDetailsEndWithTheDriverStatus", SSD_PCIE_FLAG, {0, 28, 57}, 28,
                    kNotFoundBlock},
        FailureCase{"FirmwareSlotsEndWithTheDriverStatus", SSD_FIRMWARE_SLOT_FLAG, {57, 28}, 28,
                    kDisabledBlock + kNotFoundBlock},
        FailureCase{"DisabledDriverAloneDoesNotEndTheListing", SSD_PCIE_FLAG, {57}, 0,
                    kDisabledBlock}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.strName); });

}  // namespace
