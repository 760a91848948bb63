// What the list, SMART and manage validators store in the run option record
// for accepted command lines (the refusals are covered end to end).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cli/option_scanner.h"
#include "cli/run_globals.h"
#include "cli/run_options.h"
#include "cli/sub_options.h"
#include "unit/cli/fresh_process.h"

namespace {

// Has to differ from whatever a pick answers for an accepted line, such as the length 126 in the
// file name test; otherwise a refusal would pass for a stored value.
constexpr int kRefused = 200;  // the body's answer for a refused command line

// Runs a validator on "qpxcli <main option> <words>" in a fresh process and
// answers pick(record), or kRefused when the validator refused the line.
int Validate(SUB_OPTION_VALIDATOR pValidator, const std::string& mainOption,
             const std::vector<std::string>& words,
             const std::function<int(const COMMONVARIABLES&)>& pick) {
  // Scanner state and the drive name are process-wide, so the setup and the scan run inside the
  // child and one case cannot leak into the next.
  return clitest::RunInFreshProcess([&] {
    clitest::CommandLine line(mainOption, words);
    COMMONVARIABLES record;
    InitializeGlobalVariables(&record);
    // The drive name lives in a global outside the record, so it is emptied separately from the
    // record's own initialisation.
    gcDriveName[0] = '\0';
    // Words 0 and 1 are the program name and the main option; the scan begins at the first
    // sub-option.
    optind = 2;
    // A nonzero answer skips pick, so anything a refused line stored before it failed is
    // deliberately not looked at.
    if (pValidator(line.Argc(), line.Argv(), &record) != 0) return kRefused;
    return pick(record);
  });
}

struct ListModeCase {
  std::vector<std::string> words;
  int nMode;  // LISTSUBOPTIONSFLAG, or kRefused
};

class ListModeTest : public ::testing::TestWithParam<ListModeCase> {};

// The record's flag and kRefused come back through the same int, so a row can expect either a mode
// or a refusal.
TEST_P(ListModeTest, DependsOnlyOnTheLettersGiven) {
  const ListModeCase& c = GetParam();
  EXPECT_EQ(Validate(ValidateListSubOptions, "-L", c.words,
                     [](const COMMONVARIABLES& r) { return static_cast<int>(r.eListSubFlag); }),
            c.nMode);
}

// Mode numbers follow the set of letters, not their order: -j gives 4, -J gives 5, both give 6,
// and adding -d turns these into 7, 8 and 9. The two rows expecting 9 hold the same letters in
// different order. Letters that are valid alone can still be refused together, as with -h (11) and
// -P (2). The last row fails on its file name, since -j alone is mode 4.
INSTANTIATE_TEST_SUITE_P(
    Modes, ListModeTest,
    ::testing::Values(ListModeCase{{}, 0}, ListModeCase{{"-d"}, 1}, ListModeCase{{"-P"}, 2},
                      ListModeCase{{"-i"}, 3}, ListModeCase{{"-j", "list.json"}, 4},
                      ListModeCase{{"-J"}, 5}, ListModeCase{{"-J", "-j", "list.json"}, 6},
                      ListModeCase{{"-j", "list.json", "-d"}, 7}, ListModeCase{{"-d", "-J"}, 8},
                      ListModeCase{{"-j", "list.json", "-J", "-d"}, 9},
                      ListModeCase{{"-d", "-j", "list.json", "-J"}, 9},
                      ListModeCase{{"-h"}, 11}, ListModeCase{{"-f", "12", "-n", "drive0"}, 13},
                      // Combinations that form no mode.
                      ListModeCase{{"-h", "-P"}, kRefused}, ListModeCase{{"-i", "-d"}, kRefused},
                      ListModeCase{{"-J", "-i"}, kRefused},
                      ListModeCase{{"-a", "-n", "drive0"}, kRefused},
                      ListModeCase{{"-n", "drive0", "-a"}, kRefused},
                      ListModeCase{{"-i", "-a"}, kRefused},
                      ListModeCase{{"-j", "list.txt"}, kRefused}));

// The id is read as decimal: "12" must give 12, not 0x12, which would be 18.
TEST(ListOptionsTest, StoresTheFeatureId) {
  EXPECT_EQ(Validate(ValidateListSubOptions, "-L", {"-f", "12", "-n", "drive0"},
                     [](const COMMONVARIABLES& r) { return static_cast<int>(r.ucFeatureId); }),
            12);
}

// Span limits are read as hexadecimal, unlike the feature id: "10" is stored as 0x10, which is 16,
// and "max" as all 64 bits set. Two pairs are given, so the fields checked from spans 3 and 5 must
// still be zero.
TEST(SmartOptionsTest, StoresTheTestSpansInOrder) {
  const int nResult = Validate(
      ValidateSmartSubOptions, "-S", {"-w", "0,max,10,20", "-n", "drive0"},
      [](const COMMONVARIABLES& r) {
        return r.bIsSMARTSelectiveSelftestSet && r.ullStartingLBATestSpan1 == 0 &&
                       r.ullEndngLBATestSpan1 == 0xFFFFFFFFFFFFFFFFull &&
                       r.ullStartingLBATestSpan2 == 0x10 && r.ullEndngLBATestSpan2 == 0x20 &&
                       r.ullStartingLBATestSpan3 == 0 && r.ullEndngLBATestSpan5 == 0
                   ? 1
                   : 0;
      });
  EXPECT_EQ(nResult, 1);
}

TEST(SmartOptionsTest, StoresLogAndBinaryFile) {
  EXPECT_EQ(Validate(ValidateSmartSubOptions, "-S", {"-l", "6", "-b", "log.bin", "-n", "drive0"},
                     [](const COMMONVARIABLES& r) {
                       // The log type is answered only when both flags and the name are right; -1
                       // keeps a wrong record apart from the expected 6.
                       return r.bIsLogSet && r.bIsBinaryLogSet &&
                                      strcmp(r.strFWBinLogFileName, "log.bin") == 0
                                  ? r.nLogType
                                  : -1;
                     }),
            6);
}

// -b holds at most 126 characters.
TEST(SmartOptionsTest, RefusesABinaryFileNameThatFillsTheField) {
  // Answering the stored length shows that 126 characters arrive uncut. With 127 the line itself
  // must be refused, not shortened to fit.
  auto stored = [](const COMMONVARIABLES& r) { return static_cast<int>(strlen(r.strFWBinLogFileName)); };
  EXPECT_EQ(Validate(ValidateSmartSubOptions, "-S",
                     {"-l", "6", "-b", std::string(126, 'b'), "-n", "drive0"}, stored),
            126);
  EXPECT_EQ(Validate(ValidateSmartSubOptions, "-S",
                     {"-l", "6", "-b", std::string(127, 'b'), "-n", "drive0"}, stored),
            kRefused);
}

// The comparison is case-sensitive, so "d200f" passes only if it was upper-cased before being
// stored. This matters because ValidateCoalescingValue accepts "D801F" but refuses "d801f".
TEST(ManageOptionsTest, KeepsTheCoalescingValueUpperCased) {
  EXPECT_EQ(Validate(ValidateManageSubOptions, "-M", {"-i", "d200f", "-n", "drive0"},
                     [](const COMMONVARIABLES& r) {
                       return r.eManageSubFlag == SSD_INTERRUPT_COALESCING_FLAG &&
                                      strcmp(r.strCoalescingVal, "D200F") == 0
                                  ? 1
                                  : 0;
                     }),
            1);
}

// A power value beyond 32 bits must not wrap into the valid range (10-25).
TEST(ManageOptionsTest, PowerValueBeyondThirtyTwoBitsStaysOutOfRange) {
  // 4294967306 is 2^32 + 10, so cutting it to 32 bits would give 10, the lowest valid limit. The
  // line is still accepted here: the number is stored as UINT_MAX, which a later range check can
  // refuse, while the text field keeps just the first four characters.
  EXPECT_EQ(Validate(ValidateManageSubOptions, "-M", {"-p", "4294967306", "-n", "drive0"},
                     [](const COMMONVARIABLES& r) {
                       return r.ulPowerLimit == UINT_MAX && strcmp(r.strPowerLimitValue, "4294") == 0
                                  ? 1
                                  : 0;
                     }),
            1);
}

TEST(ManageOptionsTest, StoresTheSwitchState) {
  // The state is answered only if -w also selected the write cache flag; otherwise -1 makes the
  // comparison fail.
  EXPECT_EQ(Validate(ValidateManageSubOptions, "-M", {"-w", "0", "-n", "drive0"},
                     [](const COMMONVARIABLES& r) {
                       return r.eManageSubFlag == SSD_WRITE_CACHE_FLAG
                                  ? static_cast<int>(r.eToggleSettingState)
                                  : -1;
                     }),
            SUPPORTED_DISABLED);
}

}  // namespace
