// qpxcli -C -f: SET FEATURES sent to a simulated SATA drive, with its
// registers in the trace, the drive's new setting, and a refused subcommand.
#include <gtest/gtest.h>

#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim/drive_entry.h"
#include "sim_fixture.h"

namespace {

// Sends SET FEATURES through a qpxcli child process to a host whose one SATA drive is described by
// the JSON text here. The device path carries that drive's model and serial number, so the two
// constants have to change together. After the run the tests judge the exit status and printed
// block, and the success case also reads the trace and the drive's state.
const char kDevice[] = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
const char kHost[] = R"({"drives": [{"id": "sata1", "type": "sata", "model": "Quvera SSD H820DC 960GB",
    "serial": "H8DC1947A0213", "firmware": "H8DC0412", "sectors": 1875385008}]})";

TEST(SetFeaturesCommand, DisablesTheWriteCache) {
  simtest::SimHost host(kHost);
  // Leaves only commands sent from here on to be counted.
  host.ClearTrace();
  const e2e::RunResult result = e2e::RunQpxcli({"-C", "-f", "82", "-c", "0", "-l", "0", "-n", kDevice});
  EXPECT_EQ(result.nExitStatus, 0) << result.strOut;
  EXPECT_NE(result.strOut.find("Set Feature command completed successfully\nCMD_STATUS   : Success"), std::string::npos)
      << result.strOut;
  int nSetFeatures = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("ata"))
    if (r.nOpcode == 0xEF) {
      EXPECT_EQ(r.strTaskFile, "820000000000ef");  // features 82h, count 0, LBA 0
      ++nSetFeatures;
    }
  EXPECT_EQ(nSetFeatures, 1);
  // The child changed the drive in another process, so the host is reset here before its state is
  // looked up.
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sata1", &ref));
  EXPECT_FALSE(sim::DriveFeature(ref.pEntry, "write_cache", true));
}

TEST(SetFeaturesCommand, RefusedSubcommandFails) {
  simtest::SimHost host(kHost);
  const e2e::RunResult result = e2e::RunQpxcli({"-C", "-f", "77", "-n", kDevice});
  EXPECT_EQ(result.nExitStatus, 12) << result.strOut;
  EXPECT_NE(result.strOut.find("Set Feature command failed\nCMD_STATUS   : Command aborted by the drive"),
            std::string::npos)
      << result.strOut;
}

}  // namespace
