// The command line of qpxcli end to end: usage errors, refused values, help,
// version, leftover words, repeated sub-options, and the -s and -r options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

// The banner that closes the output of a run.
const std::string kBanner = "\nQuvera Tallyard qpxcli. Copyright (C) Quvera. All rights reserved.\n\n";

// The beginning of the brief usage.
const std::string kBriefUsage =
    "USAGE:\n"
    "qpxcli <Main Option> -?\n"
    "\n    Provides the detailed usage information for the specified main option\n\n"
    "NOTE: All options may not be supported by all drives\n\n"
    "  -L  Lists the basic information for all drives available in the system\n"
    "  -S  Lists the SMART values for the supported parameters for the quvera drives \n"
    "  -M  To manage the quvera drives\n";

// The tests compare output byte by byte, so the space before the newline matters. An unknown -L
// sub-option prints a shorter line with [-d|-P|-i], so those cases spell their text out instead of
// using this constant.
const std::string kListSyntax =
    "qpxcli -L [-d|-P|-i|-j <json-file>|-J|-f <feature-id>] [-n <device-name>] [-h ] [-r ] [-s "
    "<out-filename>] \n";
const std::string kSmartSyntax =
    "qpxcli -S [-i] [-V] [-l <log-type[0 | 1 | 2 | 3 | 6 | 7]>] [-p [-j <json-file>] [-J]] [-w "
    "<test-span1,test-span2,...,test-span5>] [-t <Self-test type[0 | 1 | 2 | 3 | 4 | 5]>] [-g "
    "<gpl-log-address>] [-n <device-name>] [-r] [-s <out-filename>] [-b <bin-file-name>]\n";
const std::string kManageSyntax =
    "qpxcli -M [-k <value> | -l <state-value> | -u <value> | -i <value> | -w <state-value> | -p "
    "<state-value> | -P <state-value> | -o <Max Address> | -O <size in GB> | -q <value> | -z "
    "<value>] -n <device-name> [-r] [-s <out-filename>]\n";
const std::string kDebugDataSyntax =
    "qpxcli -P <zip file name> -n <device-name> | -b <B:D:F> [-l <debug-level>] [-r] [-s "
    "<out-filename>] [-t <pull-size>]\n";
const std::string kUnifiedSyntax =
    "qpxcli -T <UBI img-file> [ [-n <device-name> [-o]] [-i <firmware-slot>]] [-r] [-s "
    "<out-filename>] \n";
const std::string kVersionSyntax = "qpxcli -V [-a] [-v] [-r] [-s <out-filename>] \n";

// The usage-error report of a main option.
std::string Report(const std::string& syntax, const std::string& option) {
  // The syntax must bring its own newline, because the one added after it makes the blank line
  // before the closing hint. The leading newline likewise leaves a blank line when Report()
  // follows a message that already ends in a newline.
  return "\nUSAGE:\n" + syntax + "\nFor more details refer to the command output qpxcli " + option +
         " -?\n";
}

const std::string kVersionLine = "\nQPXCLI VERSION                 : 7.07.072021.00\n";
// This must stay below kVersionLine: objects at namespace scope in one source file are initialized
// from top to bottom, and an earlier use would read a string not yet constructed.
const std::string kAllVersionLines = kVersionLine +
                                     "\nAPI VERSION                    : 7.07.072021.00\n" +
                                     "\nDECODER VERSION                : 1.17.0\n";

// One row of the table: the words given to the program and what must come back. Only the beginning
// of the output is compared, so a row can stop at the part that identifies its case, as HelpSata
// does after its heading.
struct CommandLineCase {
  const char* strName;
  std::vector<std::string> args;
  std::string strOutputStart;  // the first output lines
  // 0 for success. A refusal gives 1 or 6 depending on the check that refuses: a capacity of 0 for
  // -O ends with 1, a feature id of 0 for -f with 6.
  int nExitStatus;
};

// GoogleTest prints a parameter with this operator when a case fails; without it the report would
// show the raw bytes of the struct. It has to be in the namespace of CommandLineCase to be found
// by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const CommandLineCase& c) { return os << c.strName; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {
 protected:
  // GoogleTest builds a new fixture object for each row, so each run gets its own host,
  // constructed before the test body and destroyed after it.
  simtest::SimHost m_host;
};

TEST_P(CommandLineTest, PrintsUsageOrResultAndExitsWithItsStatus) {
  const CommandLineCase& c = GetParam();
  const e2e::RunResult result = e2e::RunQpxcli(c.args);
  // substr stops at the end of a shorter output, so a truncated or empty output fails as a text
  // mismatch and does not throw.
  EXPECT_EQ(result.strOut.substr(0, c.strOutputStart.size()), c.strOutputStart);
  EXPECT_EQ(result.nExitStatus, c.nExitStatus);
  // Every one of these runs ends with the banner.
  ASSERT_GE(result.strOut.size(), kBanner.size());
  // The size assertion must come first: with an output shorter than the banner the unsigned
  // subtraction would wrap to a huge offset and substr would throw std::out_of_range.
  EXPECT_EQ(result.strOut.substr(result.strOut.size() - kBanner.size()), kBanner);
  EXPECT_EQ(result.strErr, "");
}

// The path and prefix take 24 characters, and 300 letters more make 324, beyond the 255 that the
// refusal names as its limit. The malformed name DRIVE65 ends with status 1, this overlong one
// with 6.
const std::string kLongNaaName = "/vmfs/devices/disks/naa." + std::string(300, 'a');

// The last argument makes strName the end of the test name, as in
// Frame/CommandLineTest.PrintsUsageOrResultAndExitsWithItsStatus/HelpWord, so names must be unique
// and hold no spaces or punctuation. Some rows fix which check answers: "-S" after "--" is
// reported as a second main option, not as a leftover word, while "--" alone gives the plain usage
// report. The -s name of 128 characters is one more than the longest accepted one.
INSTANTIATE_TEST_SUITE_P(
    Frame, CommandLineTest,
    ::testing::Values(
        // No main option, help, unknown options.
        CommandLineCase{"NoArgument", {}, kBriefUsage, 1},
        CommandLineCase{"HelpWord", {"-?"}, kBriefUsage, 1},
        CommandLineCase{"UnknownLetter", {"-Q"}, kBriefUsage, 1},
        CommandLineCase{"PrepareToRemoveNotAdmitted", {"-Z", "-n", "drive0"}, kBriefUsage, 1},
        // Usage errors of the main options.
        CommandLineCase{"ListUnknownSubOption", {"-L", "-x"},
                        "USAGE:\nqpxcli -L [-d|-P|-i] [-n <device-name>] [-h ] [-r ] [-s "
                        "<out-filename>] \n",
                        1},
        CommandLineCase{"ListWordOfThreeCharacters", {"-L", "-dx"},
                        "USAGE:\nqpxcli -L [-d|-P|-i] [-n <device-name>] [-h ] [-r ] [-s "
                        "<out-filename>] \n",
                        1},
        CommandLineCase{"SmartUnknownSubOption", {"-S", "-x"}, "USAGE:\n" + kSmartSyntax, 1},
        CommandLineCase{"ManageUnknownSubOption", {"-M", "-x"}, "USAGE:\n" + kManageSyntax, 1},
        CommandLineCase{"VersionUnknownSubOption", {"-V", "-x"}, "USAGE:\n" + kVersionSyntax, 1},
        CommandLineCase{"DebugDataWithoutArchive", {"-P"},
                        "Missing/Invalid argument for Option -P\n" + Report(kDebugDataSyntax, "-P"),
                        1},
        CommandLineCase{"UnifiedImageWithoutImage", {"-T"},
                        "Missing/Invalid argument for Option -T\n" + Report(kUnifiedSyntax, "-T"),
                        1},
        CommandLineCase{"DebugDataHelp", {"-P", "-h"}, "USAGE:\n" + kDebugDataSyntax, 1},
        // -h alone shows the brief usage; one help text at a time; a help text
        // and a drive name exclude each other.
        CommandLineCase{"HelpAlone", {"-h"}, "USAGE:\nqpxcli <Main Option> -?\n", 1},
        CommandLineCase{"HelpSata", {"-h", "-c"}, "USAGE:\nCommands for the quvera client SATA drives:\n", 0},
        CommandLineCase{"HelpTwoTexts", {"-h", "-c", "-t"},
                        "\nOnly one suboption can be specified\n\nUSAGE:\nqpxcli -h [-c] [-t] [-s] ", 1},
        CommandLineCase{"HelpTextAndDrive", {"-h", "-s", "-n", "vmhba1"},
                        "Either -n <drive-name> or -h with -c or -t or -s suboption is specified\n", 1},
        CommandLineCase{"UnifiedImageHelp", {"-T", "-?"}, "USAGE:\n" + kUnifiedSyntax, 1},
        CommandLineCase{"DebugDataArchiveInDeviceTree", {"-P", "/proc/debug"},
                        "Invalid Input String /proc/debug\n" + Report(kDebugDataSyntax, "-P"), 1},
        CommandLineCase{"DebugDataArchiveTooLong", {"-P", std::string(300, 'a')},
                        "\nFile name length exceeded in -P argument (at most 255 characters)\n" +
                            Report(kDebugDataSyntax, "-P"),
                        1},
        CommandLineCase{"ManageWithoutDrive", {"-M", "-w", "1"},
                        "'-n <device-name>' option is required.\n" + Report(kManageSyntax, "-M"), 1},
        CommandLineCase{"SmartLogWithoutDrive", {"-S", "-l", "6"},
                        "'-n <device-name>' option is required.\n" + Report(kSmartSyntax, "-S"), 1},
        CommandLineCase{"SecondMainOption", {"-L", "-d", "--", "-S"},
                        "Either L (or) S (or) M (or) E (or) m (or) F option should be specified.\n",
                        1},
        CommandLineCase{"ListEndOfOptionsMarker", {"-L", "--"}, Report(kListSyntax, "-L"), 1},
        CommandLineCase{"ListTwoModes", {"-L", "-P", "-h"},
                        "\nOnly one suboption can be specified\n" + Report(kListSyntax, "-L"), 1},
        CommandLineCase{"ListDetailsAndMemoryBuffer", {"-L", "-d", "-J", "-h"},
                        "\nBoth '-h' and '-d' options cannot be specified together\n" +
                            Report(kListSyntax, "-L"),
                        1},
        CommandLineCase{"ListFeatureWithoutDrive", {"-L", "-f", "255"},
                        "\nThe suboption '-f' should be specified with '-n' option. Cannot be "
                        "specified with other options.\n" +
                            Report(kListSyntax, "-L"),
                        1},
        CommandLineCase{"SmartTwoLogs", {"-S", "-g", "10", "-V"},
                        "\nMultiple suboptions cannot be specified together\n" +
                            Report(kSmartSyntax, "-S"),
                        1},
        CommandLineCase{"SmartSelfTestTypeTooLong", {"-S", "-t", "12"},
                        "Invalid Smart Self-Test Type value 12.\nValid values for Client drives are "
                        "0,1,2,3,4 or 5.\nFor NVME drives 0,1 or 6.For SAS drives 0 or 1.\n",
                        1},
        CommandLineCase{"ManageTwoSettings", {"-M", "-w", "1", "-k", "0", "-n", "drive0"},
                        "\nEither [ -i | -k | -l | -o | -p | -u | -w | -q ] suboption must be "
                        "specified\n" +
                            Report(kManageSyntax, "-M"),
                        1},
        CommandLineCase{"ManageZeroCapacity", {"-M", "-O", "0", "-n", "drive0"},
                        "Please provide a valid capacity size(GB). Invalid OP capacity Value 0 \n", 1},
        CommandLineCase{"ManageSmbusValue", {"-M", "-k", "10", "-n", "drive0"},
                        "Invalid VPD SMBUS value\n", 1},
        CommandLineCase{"InvalidDriveName", {"-L", "-n", "DRIVE65"},
                        "\nError: DRIVE65 is not a valid drive name!\n", 1},
        CommandLineCase{"OutputFileNameTooLong", {"-V", "-s", std::string(128, 'f')},
                        "\nFile name length exceeded in -s argument\n", 1},
        // Invalid values answer 6.
        CommandLineCase{"ListFeatureIdZero", {"-L", "-f", "0"}, "Invalid FID value\n", 6},
        CommandLineCase{"ManageCoalescingValueTooLong", {"-M", "-i", "ABCDEF1", "-n", "drive0"},
                        "Invalid coalescing value\n", 6},
        CommandLineCase{"DriveNameLongerThanARecordHolds", {"-L", "-n", kLongNaaName},
                        "\n\nThe device name is too long: at most 255 characters are allowed.\n"
                        "\nCMD_STATUS   : Invalid Parameter \nSTATUS_CODE  : 6 \n",
                        6},
        // Version.
        CommandLineCase{"Version", {"-V"}, kVersionLine + kBanner, 0},
        CommandLineCase{"VersionWithApiAndDecoder", {"-V", "-a", "-v"}, kAllVersionLines + kBanner,
                        0},
        // Words left over.
        CommandLineCase{"ListLeftoverWord", {"-L", "foo"}, Report(kListSyntax, "-L"), 1},
        CommandLineCase{"ManageLeftoverWords", {"-M", "-w", "1", "-n", "drive0", "extra", "words"},
                        "non-option ARGV-elements: extra words \n\nUSAGE:\n" + kManageSyntax, 1},
        CommandLineCase{"WordWithoutOption", {"ab"},
                        "non-option ARGV-elements: ab \n\n" + kBriefUsage, 1},
        // Sub-options given twice.
        CommandLineCase{"ListDetailsTwice", {"-L", "-d", "-d"},
                        "\nAvoid duplicate suboptions\n" + Report(kListSyntax, "-L"), 1},
        CommandLineCase{"VersionApiTwice", {"-V", "-a", "-a"},
                        "\nAvoid duplicate suboptions\n" + Report(kVersionSyntax, "-V"), 1},
        CommandLineCase{"DriveNameTwice", {"-L", "-n", "drive0", "-n", "drive1"},
                        "Multiple -n <device-name> should not be specified.\nUSAGE:\nqpxcli -L "
                        "[-d|-P|-i] [-n <device-name>]",
                        1}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.strName); });

void WriteFile(const std::string& path, const std::string& text) {
  // Opening an ofstream this way truncates an existing file, and binary mode writes newlines
  // unchanged. The destructor closes the file on return, so the text is in place before the caller
  // starts the program.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(OutputFileTest, IsEmptiedThenReceivesACopyOfEveryLine) {
  simtest::SimHost host;
  const std::string path = host.Folder() + "/out.txt";
  // Old content is needed to tell emptying from appending: a run that appended would leave this
  // line in front of the version lines, and the comparison of the file would fail.
  WriteFile(path, "left from an earlier run\n");
  const e2e::RunResult result = e2e::RunQpxcli({"-V", "-a", "-v", "-s", path});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(result.strOut, kAllVersionLines + kBanner);
  EXPECT_EQ(ReadTextFile(path), kAllVersionLines + kBanner);
}

TEST(OutputFileTest, IsCreatedWhenMissing) {
  simtest::SimHost host;
  const std::string path = host.Folder() + "/new.txt";
  const e2e::RunResult result = e2e::RunQpxcli({"-V", "-s", path});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(ReadTextFile(path), kVersionLine + kBanner);
}

TEST(OutputFileTest, ThatCannotBeOpenedEndsTheRun) {
  simtest::SimHost host;
  const std::string dir = host.Folder() + "/outdir";
  // A directory cannot be opened for writing even by root, so the failure does not depend on who
  // runs the tests. It has to exist before the run; otherwise the name would be free and -s would
  // create a file there.
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const e2e::RunResult result = e2e::RunQpxcli({"-V", "-s", dir});
  EXPECT_EQ(result.nExitStatus, 1);
  // Comparing the whole output shows that the run ends before its command: no version line
  // appears, but the banner still does.
  EXPECT_EQ(result.strOut, "Error opening File. " + dir + "\n" + kBanner);
}

TEST(SilentModeTest, KeepsTheConsoleEmpty) {
  simtest::SimHost host;
  const e2e::RunResult result = e2e::RunQpxcli({"-V", "-r"});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(result.strOut, "");
}

TEST(SilentModeTest, StillWritesTheOutputFile) {
  simtest::SimHost host;
  const std::string path = host.Folder() + "/out.txt";
  const e2e::RunResult result = e2e::RunQpxcli({"-V", "-a", "-r", "-s", path});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(result.strOut, "");
  // -a is given without -v, so the decoder line is absent and kAllVersionLines does not fit. The
  // banner that -r keeps off the console is still written to the file.
  EXPECT_EQ(ReadTextFile(path), kVersionLine + "\nAPI VERSION                    : 7.07.072021.00\n" +
                                kBanner);
}

// -r silences the run's printer only: refusals of the device name and the
// usage texts are printed directly, while the banner is not shown.
TEST(SilentModeTest, LeavesDirectMessagesOnTheConsole) {
  simtest::SimHost host;
  // The whole output is compared, which proves two things at once: the refusal appears despite -r,
  // and no banner follows it.
  const e2e::RunResult refused = e2e::RunQpxcli({"-L", "-r", "-n", "DRIVE65"});
  EXPECT_EQ(refused.nExitStatus, 1);
  EXPECT_EQ(refused.strOut, "\nError: DRIVE65 is not a valid drive name!\n");

  const e2e::RunResult usage = e2e::RunQpxcli({"-L", "-r", "-x"});
  EXPECT_EQ(usage.nExitStatus, 1);
  const std::string strListUsage = "USAGE:\nqpxcli -L ";
  EXPECT_EQ(usage.strOut.substr(0, strListUsage.size()), strListUsage);
  EXPECT_EQ(usage.strOut.find("Quvera Tallyard qpxcli."), std::string::npos) << usage.strOut;
}

// A name of 127 characters fits; the file is created (empty) as soon as the
// options are accepted, even when the run then ends on leftover words.
TEST(OutputFileTest, LongestNameIsCreatedEmptyWhenTheOptionsAreAccepted) {
  simtest::SimHost host;
  std::string path = host.Folder() + "/";
  // Pads the name to exactly 127 characters: a folder path of 40 characters plus the slash gives
  // 41, so 86 letters are added. The prefix must be shorter than 127, because the subtraction is
  // unsigned and would wrap to an enormous count.
  path += std::string(127 - path.size(), 'f');
  ASSERT_EQ(path.size(), 127u);
  // The leftover word stops the run after its options are accepted; a successful run would have
  // written its version line to the file.
  const e2e::RunResult result = e2e::RunQpxcli({"-V", "-s", path, "extra"});
  EXPECT_EQ(result.nExitStatus, 1);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

// The detailed usage of -M: its options in the documented order, the
// globals before the vault and RPMB options.
TEST(DetailedUsageTest, ManageTextListsItsOptionsInOrder) {
  simtest::SimHost host;
  const e2e::RunResult result = e2e::RunQpxcli({"-M", "-?"});
  EXPECT_EQ(result.nExitStatus, 1);
  std::vector<std::string> headings;
  std::istringstream lines(result.strOut);
  for (std::string line; std::getline(lines, line);) {
    // A heading has exactly four spaces before its dash, so deeper indented text is passed over.
    // The word runs up to the next space: in "    -w <value>" that space is at index 6, and 6 - 4
    // = 2 characters give "-w". With no further space the count becomes huge and substr takes the
    // rest of the line.
    if (line.compare(0, 5, "    -") == 0) headings.push_back(line.substr(4, line.find(' ', 4) - 4));
  }
  // -M heads the text itself, and the other entries are its options. Comparing whole vectors
  // catches an entry that is missing, added or moved.
  const std::vector<std::string> expected = {"-M", "-i", "-w", "-p", "-l", "-P", "-z", "-o", "-O", "-k",
                                             "-u", "-q", "-b", "-L", "-n", "-r", "-s", "-V", "-v", "-R"};
  EXPECT_EQ(headings, expected) << result.strOut;
}

TEST(RunLogTest, ARunWithoutArgumentsWritesNoLog) {
  simtest::SimHost host;
  const std::string log = host.MappedPath("/scratch/log/qpxcli.log");
  e2e::RunQpxcli({});
  struct stat st;
  // stat has to fail, so the log must not exist at all; an empty file would not pass.
  EXPECT_NE(stat(log.c_str(), &st), 0);
}

TEST(RunLogTest, ACommandIsFramedByStartAndEndLines) {
  simtest::SimHost host;
  const std::string log = host.MappedPath("/scratch/log/qpxcli.log");
  ASSERT_EQ(e2e::RunQpxcli({"-V"}).nExitStatus, 0);
  const std::string text = ReadTextFile(log);
  const size_t start = text.find(":INFO: main: ----- Start Execution -----\n");
  const size_t end = text.find(":INFO: main: ----- End Execution -----\n");
  // Both lines must be found before their positions are compared: npos is the largest size_t, so a
  // missing end line would otherwise satisfy start < end.
  ASSERT_NE(start, std::string::npos) << text;
  ASSERT_NE(end, std::string::npos) << text;
  EXPECT_LT(start, end);
}

// ---- The table of a one-drive run -------------------------------------------------

// The demonstration host with the namespace of vmhba1 shown under a device
// path that keeps its case, so that a -n name can begin with it.
const char kNamespaceDevice[] = "/vmfs/devices/disks/t10.ATA_NS_E83A970000418001";

// Handed to the SimHost constructor to edit the JSON description of the host. cJSON lookups return
// null for a null or missing item, so a description without drives, or a drive without an adapter
// or namespaces, is left as it is.
void NameTheFirstNamespace(cJSON* pRoot) {
  cJSON* pDrives = cJSON_GetObjectItemCaseSensitive(pRoot, "drives");
  for (cJSON* pDrive = pDrives ? pDrives->child : nullptr; pDrive; pDrive = pDrive->next) {
    const cJSON* pAdapter = cJSON_GetObjectItemCaseSensitive(pDrive, "adapter");
    if (!cJSON_IsString(pAdapter) || std::string(pAdapter->valuestring) != "vmhba1") continue;
    cJSON* pNamespace = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pDrive, "namespaces"), 0);
    // cJSON copies the string, so the tree owns its text and frees it with the rest.
    if (pNamespace) cJSON_AddStringToObject(pNamespace, "device", kNamespaceDevice);
  }
}

// Builds the complete console output of a one-drive listing that got no data. The text needs its
// own newline at both ends for the blank lines to come out right. nStatus is printed as
// STATUS_CODE, and the tests expect the same number as the exit status.
std::string UnreadBlock(const std::string& name, const std::string& text, const std::string& status,
                        int nStatus) {
  return "\nDevice Name  : " + name + "\n" + text + "\nCMD_STATUS   : " + status +
         " \nSTATUS_CODE  : " + std::to_string(nStatus) + " \n" + kBanner;
}

TEST(OneDriveTableTest, RefusesANamespaceOrPartitionName) {
  simtest::SimHost host("demo", NameTheFirstNamespace);
  // The name begins with the namespace device that NameTheFirstNamespace added, but the ":3" keeps
  // it from being equal to it.
  const std::string name = std::string(kNamespaceDevice) + ":3";
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", name});
  EXPECT_EQ(result.nExitStatus, 18);
  EXPECT_EQ(result.strOut,
            UnreadBlock(name, "\nCommand not supported for namespaces/partitions on NVMe devices.\n",
                        "This feature is currently not supported", 18));
}

// In the test mode the same name goes on to the drive read.
TEST(OneDriveTableTest, TestModeHandsANamespaceNameToTheDriveRead) {
  simtest::SimHost host("demo", NameTheFirstNamespace);
  const std::string name = std::string(kNamespaceDevice) + ":3";
  // The variable belongs to the test process, so it is set just around the run and removed before
  // the checks; left in place, it would switch later tests to the test mode too.
  setenv("UNITEST", "1", 1);
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", name});
  unsetenv("UNITEST");
  EXPECT_EQ(result.nExitStatus, 2);
  EXPECT_EQ(result.strOut, UnreadBlock(name, "\nUnable to get drive info data.\n",
                                       "Unable to find the specified drive", 2));
}

TEST(OneDriveTableTest, ABusySataDriveEndsTheRunWithItsStatus) {
  simtest::SimHost host;
  // The lock has to be held before the run starts. If it cannot be taken the assertion stops the
  // test, since the run would then have no reason to report a busy drive.
  ASSERT_TRUE(host.HoldLock("sata0"));
  const std::string name =
      "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", name});
  EXPECT_EQ(result.nExitStatus, 33);
  EXPECT_EQ(result.strOut, "\nDrive " + name + " is busy with another operation, unable to retrieve data\n" +
                               UnreadBlock(name, "\nUnable to get drive info data.\n",
                                           "Drive is busy with another operation!", 33));
}

// A SAS drive that answers NOT READY (LOGICAL UNIT NOT READY) is busy too.
TEST(OneDriveTableTest, ABusySasDriveEndsTheRunWithTheBusyStatus) {
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    cJSON* pDrives = cJSON_GetObjectItemCaseSensitive(pRoot, "drives");
    for (cJSON* pDrive = pDrives ? pDrives->child : nullptr; pDrive; pDrive = pDrive->next) {
      const cJSON* pType = cJSON_GetObjectItemCaseSensitive(pDrive, "type");
      // The drive takes ownership of the parsed object. Parsing inside the loop gives each SAS
      // drive its own object; a shared one would be freed once for each drive.
      if (cJSON_IsString(pType) && std::string(pType->valuestring) == "sas")
        cJSON_AddItemToObject(pDrive, "faults", cJSON_Parse(R"({"busy": true})"));
    }
  });
  const std::string name = "/vmfs/devices/disks/naa.5e83a97300045b20";
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", name});
  // The status and texts equal those of the locked SATA drive, although here the drive itself
  // reports busy and the test holds no lock.
  EXPECT_EQ(result.nExitStatus, 33);
  EXPECT_EQ(result.strOut, "\nDrive " + name + " is busy with another operation, unable to retrieve data\n" +
                               UnreadBlock(name, "\nUnable to get drive info data.\n",
                                           "Drive is busy with another operation!", 33));
}

}  // namespace
