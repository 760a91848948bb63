// qpxcli -S -t/-w run to their end on simulated drives: SATA off-line and
// captive tests, a selective test, and a SAS background test, its abort key
// and its failed and endless results.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/json_util.h"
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

// The text, the status line and the code of the block that ends a run.
std::string Block(const char* strText, const char* strStatus, int nCode) {
  return std::string("\n") + strText + "\nCMD_STATUS   : " + strStatus + " \nSTATUS_CODE  : " + std::to_string(nCode);
}

void SetSmart(cJSON* pRoot, const char* strId, const char* strKey, double dValue) {
  cJSON* pDrive = nullptr;
  cJSON_ArrayForEach(pDrive, cJSON_GetObjectItem(pRoot, "drives")) {
    if (std::string(cJSON_GetObjectItem(pDrive, "id")->valuestring) == strId)
      cJSON_AddNumberToObject(cJSON_GetObjectItem(pDrive, "smart"), strKey, dValue);
  }
}

void SetSasSmart(cJSON* pRoot, const char* strKey, double dValue) { SetSmart(pRoot, "sas0", strKey, dValue); }

// "q" and Enter while the test runs aborts it; a line that starts with any
// other character leaves it running to its end.
TEST(SelfTestRunTest, SasTestAbortedByQ) {
  struct AbortCase {
    const char* strType;
    const char* strTyped;
    const char* strText;
    bool bAborted;
  };
  const AbortCase cases[] = {
      {"0", "q\n", "Short Self-Test Aborted successfully", true},
      {"1", "Q\n", "Extended Self-Test Aborted successfully", true},
      {"0", "x q\n", "Short Self-Test Completed successfully", false},
  };
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(std::string(c.strType) + " " + c.strTyped);
    // Long tests, so that only the abort ends them early.
    simtest::SimHost host("demo", [&](cJSON* pRoot) {
      if (c.bAborted) SetSasSmart(pRoot, "short_poll_min", 600);
      if (c.bAborted) SetSasSmart(pRoot, "extended_poll_min", 600);
    });
    const e2e::RunResult r =
        e2e::RunQpxcli({"-S", "-t", c.strType, "-n", kSasName}, "y\n", {"\rPercent Complete: ", c.strTyped});
    EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
    EXPECT_EQ(r.strOut.find("Aborting selftest...\n") != std::string::npos, c.bAborted) << r.strOut;
    EXPECT_NE(r.strOut.find(Block(c.strText, "Success", 0)), std::string::npos) << r.strOut;
  }
}

// Only a result of 0 or an abort succeeds: aborted by other means (2) and a
// test that stays in progress (15) end with 36; the endless one is no longer
// followed once its progress has stood still for two hours (a faster clock
// keeps the run short).
TEST(SelfTestRunTest, SasFailedAndEndlessResults) {
  for (int nOutcome : {2, 15}) {
    SCOPED_TRACE(nOutcome);
    simtest::SimHost host("demo", [&](cJSON* pRoot) {
      SetSasSmart(pRoot, "self_test_outcome", nOutcome);
      cJSON_ReplaceItemInObject(pRoot, "clock_scale", cJSON_CreateNumber(20000));
    });
    const e2e::RunResult r = e2e::RunQpxcli({"-S", "-t", "0", "-n", kSasName}, "y\n");
    EXPECT_EQ(r.nExitStatus, 36) << r.strOut;
    EXPECT_NE(r.strOut.find(Block("Failed to run Short Self-Test", "Self Test failed", 36)), std::string::npos)
        << r.strOut;
    EXPECT_EQ(r.strOut.find("\nSelftest has made no progress in 120 minutes; no longer following it\n") !=
                  std::string::npos,
              nOutcome == 15)
        << r.strOut;
  }
}

// A long extended test moves 1 % in 11 minutes: it is followed to its end,
// never taken for one that stands still.
TEST(SelfTestRunTest, SasLongExtendedTestRunsToItsEnd) {
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    SetSasSmart(pRoot, "extended_poll_min", 1100);
    cJSON_ReplaceItemInObject(pRoot, "clock_scale", cJSON_CreateNumber(200000));
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-t", "1", "-n", kSasName}, "y\n");
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find(Block("Extended Self-Test completed successfully", "Success", 0)), std::string::npos)
      << r.strOut;
  EXPECT_EQ(r.strOut.find("no progress"), std::string::npos) << r.strOut;
}

// A selective test runs as long as the drive's extended test, here 90
// minutes, well beyond the 10-minute polling interval: it is followed to
// its end.
TEST(SelfTestRunTest, SataLongSelectiveTestRunsToItsEnd) {
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    SetSmart(pRoot, "sata0", "extended_poll_min", 90);
    cJSON_ReplaceItemInObject(pRoot, "clock_scale", cJSON_CreateNumber(20000));
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-w", "0,100", "-n", kRk590Name}, "y\n");
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find("\nSMART Selective Self-Test Completed Successfully\nCMD_STATUS   : "), std::string::npos)
      << r.strOut;
}

// The spans given to -w reach log 09h at their ACS places: eight bytes each,
// little-endian, from byte 2; "max" is the last LBA.
TEST(SelfTestRunTest, SelectiveSpansWrittenToLog09) {
  simtest::SimHost host;
  const e2e::RunResult r = e2e::RunQpxcli({"-S", "-w", "0,1000,2000,max", "-r", "-n", kRk590Name});
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sata0", &ref));
  const cJSON* pLog = sim::JsonItem(sim::JsonItem(ref.pEntry, "host_logs"), "0x09");
  std::string log;
  ASSERT_TRUE(cJSON_IsString(pLog) && sim::ParseHexText(pLog->valuestring, &log));
  ASSERT_EQ(log.size(), 512u);
  const uint64_t spans[10] = {0, 0x1000, 0x2000, 937703088 - 1};
  for (int i = 0; i < 10; i++) {
    uint64_t v = 0;
    for (int b = 7; b >= 0; b--) v = v << 8 | static_cast<unsigned char>(log[2 + 8 * i + b]);
    EXPECT_EQ(v, spans[i]) << "bound " << i;
  }
  unsigned sum = 0;
  for (char c : log) sum += static_cast<unsigned char>(c);
  EXPECT_EQ(sum % 256, 0u);
}

// The execution status lines of an off-line test go through the printer:
// shown on the console, silent with -r.
TEST(SelfTestRunTest, ExecutionStatusLinesHonourSuppress) {
  for (bool bSuppress : {false, true}) {
    simtest::SimHost host;
    std::vector<std::string> args = {"-S", "-t", "0", "-n", kRk590Name};
    if (bSuppress) args.push_back("-r");
    const e2e::RunResult r = e2e::RunQpxcli(args, bSuppress ? "" : "y\n");
    EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
    EXPECT_EQ(r.strOut.find("Status 0x") != std::string::npos, !bSuppress) << r.strOut;
    if (!bSuppress) {
      EXPECT_NE(r.strOut.find("\nStatus 0x0 , Percent-Remaining 0\n"), std::string::npos) << r.strOut;
    }
  }
}

}  // namespace
