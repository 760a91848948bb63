// The option scanner's rules: one option per word, each letter once per run
// (across scans with different option strings), arguments that look like
// options refused, and how the scan ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/option_scanner.h"

namespace {

constexpr int kAnyOptopt = -2;

struct Step {
  const char* strOptions;
  int nAnswer;
  int nOptindAfter;
  const char* strOptarg;  // nullptr: no argument
  int nOptopt;            // kAnyOptopt: not checked
};

struct ScanCase {
  const char* strName;
  std::vector<std::string> words;  // argv without the program name
  std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& os, const ScanCase& c) { return os << c.strName; }

class OptionScannerTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(OptionScannerTest, AnswersEachStep) {
  const ScanCase& c = GetParam();
  std::vector<std::string> storage = {"qpxcli"};
  storage.insert(storage.end(), c.words.begin(), c.words.end());
  std::vector<char*> argv;
  for (std::string& w : storage) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  OPTION_SCANNER scanner = {};
  optind = 0;  // start from the first word
  optopt = 0;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(ScanOption(&scanner, argc, argv.data(), s.strOptions), s.nAnswer);
    EXPECT_EQ(optind, s.nOptindAfter);
    if (s.strOptarg == nullptr) {
      EXPECT_EQ(optarg, nullptr);
    } else {
      ASSERT_NE(optarg, nullptr);
      EXPECT_STREQ(optarg, s.strOptarg);
    }
    if (s.nOptopt != kAnyOptopt) {
      EXPECT_EQ(optopt, s.nOptopt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OptionScannerTest,
    ::testing::Values(
        ScanCase{"LetterWithArgument", {"-s", "out.txt"}, {{"s:", 's', 3, "out.txt", 0}, {"s:", -1, 3, nullptr, 0}}},
        // A word of three characters is refused and not consumed.
        ScanCase{"WordOfThreeCharacters", {"-ab"}, {{"ab", '?', 1, nullptr, 0}, {"ab", '?', 1, nullptr, 0}}},
        // A letter is answered once; 'n' as often as it comes.
        ScanCase{"RepeatedLetter", {"-L", "-L"}, {{"L", 'L', 2, nullptr, 0}, {"L", OPTION_REPEATED, 3, nullptr, 0}}},
        ScanCase{"RepeatedDeviceName",
                 {"-n", "drive0", "-n", "drive1"},
                 {{"n:", 'n', 3, "drive0", 0}, {"n:", 'n', 5, "drive1", 0}}},
        // The main option's letter is remembered by the sub-option scan.
        ScanCase{"LetterRememberedAcrossOptionStrings",
                 {"-S", "-V", "-S"},
                 {{"SV", 'S', 2, nullptr, 0}, {":iVS?", 'V', 3, nullptr, 0}, {":iVS?", OPTION_REPEATED, 4, nullptr, 0}}},
        // An argument that looks like an option is refused and left for the next scan.
        ScanCase{"ArgumentLooksLikeOption",
                 {"-s", "-x"},
                 {{":s:x", ':', 2, "-x", 's'}, {":s:x", 'x', 3, nullptr, kAnyOptopt}}},
        ScanCase{"HelpWordsAreArguments", {"-s", "-h"}, {{"s:", 's', 3, "-h", 0}}},
        ScanCase{"QuestionWordIsArgument", {"-P", "-?"}, {{"P:", 'P', 3, "-?", 0}}},
        ScanCase{"MissingArgumentAtEnd", {"-s"}, {{":s:", ':', 2, nullptr, 's'}}},
        // Unknown letters, ':' and "-?" all answer '?'.
        ScanCase{"UnknownLetter", {"-x"}, {{":ab?", '?', 2, nullptr, 'x'}}},
        ScanCase{"ColonIsNoLetter", {"-:"}, {{":a:", '?', 2, nullptr, ':'}}},
        ScanCase{"QuestionWordInString", {"-?"}, {{"a?", '?', 2, nullptr, kAnyOptopt}}},
        // How the scan ends.
        ScanCase{"DoubleDashWithFollowingWord", {"--", "rest"}, {{"a", -1, 2, "rest", 0}}},
        ScanCase{"DoubleDashLast", {"-a", "--"}, {{"a", 'a', 2, nullptr, 0}, {"a", -1, 3, nullptr, 0}}},
        ScanCase{"WordWithoutDash", {"foo", "-a"}, {{"a", -1, 1, "foo", 0}, {"a", -1, 1, "foo", 0}}},
        ScanCase{"SingleDash", {"-"}, {{"a", -1, 1, "-", 0}}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.strName); });

// Setting optind to 0 starts the words again, but the letters seen stay seen.
TEST(OptionScannerRestartTest, KeepsTheLettersSeen) {
  std::string w0 = "qpxcli", w1 = "-a";
  char* argv[] = {&w0[0], &w1[0], nullptr};
  OPTION_SCANNER scanner = {};
  optind = 0;
  EXPECT_EQ(ScanOption(&scanner, 2, argv, "a"), 'a');
  optind = 0;
  EXPECT_EQ(ScanOption(&scanner, 2, argv, "a"), OPTION_REPEATED);
  EXPECT_EQ(optind, 2);
}

}  // namespace
