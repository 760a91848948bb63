// qpxcli -S -t/-w run to their end on simulated drives: SATA off-line and
// captive tests, a selective test, and a SAS background test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

const char kSasName[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
const char kRk590Name[] =
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";

struct Case {
  std::vector<std::string> args;
  const char* strInput;
  int nStatus;
  const char* strText;
};

TEST(SelfTestRunTest, EachTestRunsToItsResult) {
  const Case cases[] = {
      {{"-S", "-t", "0", "-n", kRk590Name}, "y\n", 0, "SMART Short Self-Test Completed successfully"},
      {{"-S", "-t", "3", "-n", kRk590Name}, "y\n", 0, "SMART Short Self-Test captive mode completed successfully"},
      {{"-S", "-w", "0,100,200,300", "-n", kRk590Name}, "y\n", 0,
       "SMART Selective Self-Test Completed Successfully"},
      {{"-S", "-t", "0", "-n", kSasName}, "y\n", 0, "Short Self-Test Completed successfully"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host;
    const e2e::RunResult r = e2e::RunQpxcli(c.args, c.strInput);
    SCOPED_TRACE(c.args[2] + " " + c.args[3]);
    EXPECT_EQ(r.nExitStatus, c.nStatus) << r.strOut;
    EXPECT_NE(r.strOut.find(std::string("\n") + c.strText + "\nCMD_STATUS   : "), std::string::npos) << r.strOut;
  }
}

}  // namespace
