// Host programs run with an argument vector and a bound on their run time.
#include "platform/program_spawn.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct SpawnCase {
  const char* strName;
  std::vector<std::string> argv;
  unsigned int uiLimitMs;
  int nResult;
  std::string strOutput;  // when it ran
  int nExitStatus;        // when it ran
  std::string strError;   // standard error, when it ran
};

std::ostream& operator<<(std::ostream& os, const SpawnCase& c) { return os << c.strName; }

class SpawnTest : public ::testing::TestWithParam<SpawnCase> {};

TEST_P(SpawnTest, RunsOrEndsTheProgramWithinItsBound) {
  const SpawnCase& c = GetParam();
  std::string out = "untouched", err = "untouched";
  int status = -7;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SpawnProgram(c.argv, &out, &status, c.uiLimitMs, &err), c.nResult);
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // Ended at the bound, not when the program would have ended (30 s).
  EXPECT_LT(elapsedMs, 10000);
  if (c.nResult == SPAWN_RAN) {
    EXPECT_EQ(out, c.strOutput);
    EXPECT_EQ(status, c.nExitStatus);
    EXPECT_EQ(err, c.strError);
  } else {
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(err, "untouched");
    EXPECT_EQ(status, -7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SpawnTest,
    ::testing::Values(
        SpawnCase{"Runs", {"sh", "-c", "echo out; exit 3"}, 10000, SPAWN_RAN, "out\n", 3, ""},
        // Standard error is collected apart, however the two interleave;
        // more than a pipe holds on either side does not stall the program.
        SpawnCase{"ErrorOutputApart", {"sh", "-c", "echo a; echo b >&2; echo c; echo d >&2"}, 10000, SPAWN_RAN,
                  "a\nc\n", 0, "b\nd\n"},
        SpawnCase{"MuchErrorOutput", {"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' e >&2; echo done"}, 10000,
                  SPAWN_RAN, "done\n", 0, std::string(200000, 'e')},
        // Words are single arguments: nothing in them reaches a shell.
        SpawnCase{"ArgumentIsOneWord", {"echo", "a; false $(id) `id`"}, 10000, SPAWN_RAN, "a; false $(id) `id`\n", 0, ""},
        SpawnCase{"Hangs", {"sleep", "30"}, 200, SPAWN_TIMED_OUT, "", 0, ""},
        SpawnCase{"HangsPastItsOutput", {"sh", "-c", "echo partial; exec >&-; sleep 30"}, 200, SPAWN_TIMED_OUT, "",
                  0, ""},
        SpawnCase{"Missing", {"qpx-no-such-program"}, 10000, SPAWN_NOT_STARTED, "", 0, ""},
        SpawnCase{"Empty", {}, 10000, SPAWN_NOT_STARTED, "", 0, ""}),
    [](const ::testing::TestParamInfo<SpawnCase>& info) { return std::string(info.param.strName); });

}  // namespace
