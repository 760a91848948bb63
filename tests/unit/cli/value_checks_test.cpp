/*
 * Pins the answers and the exact messages of the checks applied to option values: paths, numbers,
 * self-test types and spans, power settings and JSON output names. Most tests walk a table of
 * inputs and run the check through Printed, which pairs its answer with the text it wrote to
 * standard output. The Validate checks answer 0 for accepted and 1 for refused, whereas predicates
 * such as IsHexaValue and IsValidLogEntry answer 1 for yes. Tests that change the globals for the
 * output file, suppression or drive name put them back, because the tests here share one process.
 */
#include "cli/value_checks.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "record/drive_info.h"
#include "drive/host_programs.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

// Runs a check and answers its result with what it printed.
template <typename F>
std::pair<int, std::string> Printed(F check) {
  // GoogleTest allows one standard output capture at a time, so calls to Printed must not be
  // nested. The check has to finish before the capture is collected, hence the separate result
  // variable.
  testing::internal::CaptureStdout();
  const int nResult = check();
  return {nResult, testing::internal::GetCapturedStdout()};
}

TEST(ValidateString, AcceptedAndRefusedPaths) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("a b").c_str(), 0700), 0);
  // Rows that go through these links look like harmless temporary paths as text, so they are
  // refused only if the check resolves links.
  ASSERT_EQ(symlink("/dev", dir.File("devlink").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", dir.File("nulllink").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self", dir.File("proclink").c_str()), 0);
  std::string strUp;
  // Climbing above the root stays at the root, so this prefix followed by "dev/out.txt" ends at
  // /dev/out.txt from a shallow enough working directory.
  for (size_t i = 0; i < 12; ++i) strUp += "../";  // more ".." than the working directory is deep
  // The directory part and the base name follow different rules: a blank or ':' is accepted in the
  // former but refused in the latter, and ';' is refused even in a directory. A base name may
  // contain '-' but not start with it. Nothing here creates C:/logs, so an accepted path need not
  // have an existing directory.
  struct Row {
    std::string strPath;
    int nExpected;
  } rows[] = {
      {dir.File("out.txt"), 0},
      {"out_1.log", 0},
      {dir.File("a b") + "/x-1.txt", 0},  // a blank in the directory part
      {"C:/logs/out.txt", 0},             // ':' in the directory part
      {"/dev/null", 1},
      {"/proc/self/environ", 1},
      {"/sys/kernel/x", 1},
      {"/devices.txt", 1},  // the text prefix alone refuses
      {"/vmfs/devices/disks/out.bin", 1},
      {"/vmfs//devices/disks/out.bin", 1},
      {"/tmp/../vmfs/devices/out.bin", 1},
      {"//dev/out.txt", 1},
      {"/./dev/out.txt", 1},
      {"/tmp/../dev/out.txt", 1},
      {dir.Path() + "/../../proc/out.txt", 1},
      {strUp + "dev/out.txt", 1},
      {dir.File("devlink") + "/out.txt", 1},  // a link to a device tree
      {dir.File("nulllink"), 1},
      {dir.File("proclink") + "/out.txt", 1},
      {dir.Path() + "/", 1},  // no base name
      {"", 1},
      {dir.File("-out.txt"), 1},
      {dir.File("x y.txt"), 1},
      {dir.File("x:y.txt"), 1},
      {"C:\\logs\\out.txt", 1},  // no '/': the whole text is the base name
      {dir.File("a;b") + "/out.txt", 1},
  };
  for (const Row& row : rows) {
    const auto result = Printed([&] { return ValidateString(row.strPath.c_str()); });
    EXPECT_EQ(result.first, row.nExpected) << row.strPath;
    // The message must repeat the path as it was typed, not its resolved form, and an accepted
    // path must print nothing.
    EXPECT_EQ(result.second, row.nExpected ? "Invalid Input String " + row.strPath + "\n" : "") << row.strPath;
  }
  EXPECT_EQ(Printed([] { return ValidateString(nullptr); }).first, 1);
}

TEST(ValueChecks, TextValues) {
  // Empty text passes the number, log type and folder length checks but not the vault mode check.
  // ValidateWriteCache refuses "01", so it judges the text and not its numeric value. The
  // twenty-digit log type guards against an overflow that wraps into 0 - 255.
  struct Row {
    int (*pfnCheck)(const char*);
    const char* strText;
    int nExpected;
  } rows[] = {
      {ValidateNumber, "", 0},         {ValidateNumber, "0123", 0},     {ValidateNumber, "12a", 1},
      {ValidateNumber, "-1", 1},       {ValidateLogType, "", 0},        {ValidateLogType, "255", 0},
      {ValidateLogType, "256", 1},     {ValidateLogType, "-1", 1},      {ValidateLogType, "99999999999999999999", 1},
      {ValidateWriteCache, "1", 0},    {ValidateWriteCache, "01", 1},   {ValidateBitValue, "0", 0},
      {ValidateBitValue, "2", 1},      {ValidateVaultMode, "1", 0},     {ValidateVaultMode, "", 1},
      {ValidateCoalescingValue, "D801F", 0}, {ValidateCoalescingValue, "d801f", 1},
      {ValidateJsonFilenameExt, "x.JSON", 0}, {ValidateJsonFilenameExt, ".json", 0},
      {ValidateJsonFilenameExt, "json", 1},   {ValidateJsonFilenameExt, "x.jsonl", 1},
      {ValidateFileFolderLength, "", 0},
  };
  // Printed serves here to keep refusal messages out of the test log; their wording is compared in
  // the next test.
  for (const Row& row : rows)
    EXPECT_EQ(Printed([&] { return row.pfnCheck(row.strText); }).first, row.nExpected) << row.strText;
  EXPECT_EQ(Printed([] { return ValidateNumber(nullptr); }).first, 1);
}

TEST(ValueChecks, MessagesAsTyped) {
  EXPECT_EQ(Printed([] { return ValidateNumber("12a"); }).second, "Invalid Number Value 12a \n");
  EXPECT_EQ(Printed([] { return ValidateLogType("256"); }).second,
            "Invalid Log value 256.\nValid values are 0 - 255.\n");
  EXPECT_EQ(Printed([] { return ValidateWriteCache("2"); }).second, "Invalid write buffer value\n");
  // This check refuses "2" silently, so a caller that wants a message has to print its own.
  EXPECT_EQ(Printed([] { return ValidateBitValue("2"); }).second, "");
  EXPECT_EQ(Printed([] { return ValidateOverwriteCount(0); }).second,
            "Invalid overwrite count. Valid values are 1 - 16, a value of 0 requests 16 overwrites\n");
  EXPECT_EQ(Printed([] { return ValidateJsonFilenameExt("a.txt"); }).second,
            "Invalid file name a.txt\nValid filename should be in json format \n");
}

TEST(ValueChecks, SelfTestType) {
  const char kGeneric[] =
      "Invalid Smart Self-Test Type value %s.\nValid values for Client drives are 0,1,2,3,4 or 5.\n"
      "For NVME drives 0,1 or 6.For SAS drives 0 or 1.\n";
  // The device type decides which numbers pass: 6 is accepted for NVME and refused for SATA, 5 is
  // accepted for SATA. Text that is not a number gets the generic message even for NVME, as the
  // "a" row shows.
  struct Row {
    const char* strText;
    int nType;
    int nExpected;
    bool bNvmeMessage;
  } rows[] = {
      {"6", NVME, 0, false}, {"1", NVME, 0, false}, {"2", NVME, 1, true}, {"6", SATA, 1, false},
      {"5", SATA, 0, false}, {"0", 0, 0, false},    {"a", NVME, 1, false}, {"", SATA, 1, false},
      {"99999999999", SATA, 1, false},
  };
  for (const Row& row : rows) {
    const auto result = Printed([&] { return ValidateSMARTSelfTestType(row.strText, row.nType); });
    EXPECT_EQ(result.first, row.nExpected) << row.strText << "/" << row.nType;
    // Stays empty for accepted rows, so the comparison below also proves that they print nothing.
    char strExpected[512] = "";
    if (row.nExpected && row.bNvmeMessage)
      snprintf(strExpected, sizeof(strExpected), "Invalid Device Self-Test Type value %s.\nValid values are 0,1 or 6\n",
               row.strText);
    else if (row.nExpected)
      snprintf(strExpected, sizeof(strExpected), kGeneric, row.strText);
    EXPECT_EQ(result.second, strExpected) << row.strText;
  }
}

TEST(ValueChecks, Numbers) {
  // The accepted limits are three separate values, not a range; 2 is refused further down.
  for (unsigned v : {0u, 1u, 255u}) EXPECT_EQ(ValidateNVMEPowerLimit(v), 0);
  for (unsigned v : {1u, 16u}) EXPECT_EQ(ValidateOverwriteCount(v), 0);
  EXPECT_EQ(Printed([] { return ValidateOverwriteCount(17); }).first, 1);
  // The second argument is the highest allowed state and is itself accepted: 4 of 4 passes, 5 of 4
  // does not.
  EXPECT_EQ(ValidateNVMEPowerState(4, 4), 0);
  // The NVMe power messages honour -r and go to the -s file.
  FILE* fp = tmpfile();
  gfp = fp;
  gbIsSuppressSet = true;
  EXPECT_EQ(Printed([] { return ValidateNVMEPowerLimit(2); }), std::make_pair(1, std::string()));
  EXPECT_EQ(Printed([] { return ValidateNVMEPowerState(5, 4); }), std::make_pair(1, std::string()));
  // Both globals are restored before the file is closed, so later checks cannot write to a closed
  // stream or stay suppressed.
  gfp = nullptr;
  gbIsSuppressSet = false;
  char strFile[256] = "";
  // A stream that was just written must be repositioned before it is read; rewinding also returns
  // to the first message.
  rewind(fp);
  const size_t n = fread(strFile, 1, sizeof(strFile) - 1, fp);
  strFile[n] = '\0';
  fclose(fp);
  EXPECT_STREQ(strFile,
               "Invalid Power Limit value. Valid values are 0, 1, and 255.\n"
               "Invalid Power State value. Valid values are 0 - 4\n");
}

TEST(ValueChecks, FolderLength) {
  // The limit of 126 applies to the part after the last separator. In the "a\\" case that part is
  // the name plus "/x", 128 characters, and is refused; in the case ending in "\\x" it is a single
  // character and passes.
  const std::string strName126(126, 'n');
  EXPECT_EQ(ValidateFileFolderLength(("/tmp/" + strName126).c_str()), 0);
  EXPECT_EQ(Printed([&] { return ValidateFileFolderLength(("/tmp/" + strName126 + "n").c_str()); }).first, 1);
  // The last '\\' wins over any '/'.
  EXPECT_EQ(Printed([&] { return ValidateFileFolderLength(("a\\" + strName126 + "/x").c_str()); }).first, 1);
  EXPECT_EQ(ValidateFileFolderLength(("/" + strName126 + "\\x").c_str()), 0);
  EXPECT_EQ(Printed([] { return ValidateFileFolderLength(nullptr); }).second, "Invalid Input String \n");
}

// Empty text counts as hexadecimal and converts to 0, so callers that need a value must test for
// emptiness themselves. Conversion stops at the first character that is no hexadecimal digit:
// "1fZ9" gives 0x1F and the 9 is ignored. A "0x" prefix is refused because of its 'x'.
TEST(ValueChecks, Hexadecimal) {
  EXPECT_EQ(IsHexaValue(""), 1);
  EXPECT_EQ(IsHexaValue("09afAF"), 1);
  EXPECT_EQ(IsHexaValue("0x10"), 0);
  EXPECT_EQ(ConvertToHexa(""), 0u);
  EXPECT_EQ(ConvertToHexa("1fZ9"), 0x1Fu);
  EXPECT_EQ(ConvertToHexa("FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFULL);
}

TEST(ValueChecks, SelectiveSelfTestSpans) {
  const unsigned long long kMax = 0xFFFFFFFFFFFFFFFFULL;
  struct Row {
    const char* strText;
    int nExpected;
    const char* strMessage;
    // Counts single values, not pairs: "0,max" fills two entries of the array.
    int nSpans;
    unsigned long long aullSpans[10];
  } rows[] = {
      {"0,max", 0, "", 2, {0, kMax}},
      {"10,1F,MAX,Max", 0, "", 4, {0x10, 0x1F, kMax, kMax}},
      {"", 0, "", 0, {}},
      {",1,2", 1, "Invalid Number Value , \n", 0, {}},
      {"1,2,", 1, "Invalid Number Value , \n", 0, {}},
      {"1,g", 1, "LBA value should be a valid hexadecimal\n", 0, {}},
      {"1,,2", 1, "LBA value should be a valid hexadecimal\n", 0, {}},
      {"1,2,3", 1, "Ending LBA should be specified for every testspan.\n", 0, {}},
      {"1,2,3,4,5,6,7,8,9,A,B,C", 1, "Maximum of 5 testspan pairs can be specified\n", 0, {}},
      {"0,10000000000000000", 1, "Each LBA value range can be between 0-16 hexadecimal digits\n", 0, {}},
      {"1,2,5,4", 1, "Ending LBA should be greater than the starting LBA in every testspan.\n", 0, {}},
  };
  for (const Row& row : rows) {
    unsigned long long aullSpans[10];
    // The filler marks entries the check has not written. Refused rows expect it in all ten
    // places, so nothing may be stored until the whole text has passed: "1,2,5,4" has a valid
    // first pair, yet leaves the array untouched.
    for (unsigned long long& ull : aullSpans) ull = 0x5A5A;
    const auto result = Printed([&] { return ValidateSelectiveSelfTestLBA(row.strText, aullSpans); });
    EXPECT_EQ(result.first, row.nExpected) << row.strText;
    EXPECT_EQ(result.second, row.strMessage) << row.strText;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(aullSpans[i], i < row.nSpans ? row.aullSpans[i] : 0x5A5AULL) << row.strText << " #" << i;
  }
}

TEST(ValueChecks, SmallPredicates) {
  EXPECT_EQ(ValidateFile("fw.bin", ".bin"), 0);
  // The extension is compared case-sensitively here, unlike in ValidateJsonFilenameExt, which
  // accepts "x.JSON".
  EXPECT_EQ(ValidateFile("fw.BIN", ".bin"), 1);
  EXPECT_EQ(ValidateFile("bin", "bin"), 1);
  EXPECT_EQ(ValidateFile(nullptr, ".bin"), 1);
  EXPECT_EQ(ValidateDeviceName(""), 1);
  EXPECT_EQ(ValidateDeviceName("vmfs/devices/disks/naa1"), 1);
  EXPECT_EQ(ValidateDeviceName("naa.1"), 0);
  const unsigned char aucZero[4] = {0, 0, 0, 0};
  const unsigned char aucData[4] = {0, 0, 0, 1};
  EXPECT_EQ(IsValidLogEntry(aucZero, 4), 0);
  EXPECT_EQ(IsValidLogEntry(aucData, 4), 1);
  // An entry is valid once a byte within the given length is nonzero; with length 3 the trailing 1
  // is not seen.
  EXPECT_EQ(IsValidLogEntry(aucData, 3), 0);
  EXPECT_TRUE(IsValidClientFirmware(""));
  EXPECT_FALSE(IsValidClientFirmware(nullptr));
  EXPECT_EQ(ValidateFileName(VALIDATE_FILE_NAME, "-a", 2), 0);  // the first character is not checked
  EXPECT_EQ(ValidateFileName(VALIDATE_FILE_NAME, "a:", 1), 0);  // nor beyond the length
  EXPECT_EQ(ValidateFileName(VALIDATE_FILE_NAME, "a:", 2), 1);
  // The path mode admits the ':' that the name mode refuses, along with a backslash, a blank and
  // '/'.
  EXPECT_EQ(ValidateFileName(VALIDATE_FILE_PATH, "a:\\ /", 5), 0);
}

TEST(ValueChecks, DriveNameSet) {
  gcDriveName[0] = '\0';
  EXPECT_EQ(Printed([] { return ValidateIsDriveNameSet(); }),
            std::make_pair(1, std::string("'-n <device-name>' option is required.\n")));
  snprintf(gcDriveName, DRIVE_NAME_TEXT_SIZE, "drive0");
  EXPECT_EQ(ValidateIsDriveNameSet(), 0);
  // The name is global, so it is emptied again for the tests that follow.
  gcDriveName[0] = '\0';
}

TEST(ValueChecks, DirectoryPresent) {
  TempDir dir;
  std::string strBackslashed = dir.Path();
  for (char& c : strBackslashed)
    if (c == '/') c = '\\';
  // The check turns backslashes into slashes in the caller's own buffer, as the next line
  // confirms. It therefore needs writable text, which is why the missing path below is an array
  // and not a pointer to a literal.
  EXPECT_EQ(CheckDirectoryPresent(&strBackslashed[0]), 0);
  EXPECT_EQ(strBackslashed, dir.Path());
  char strMissing[] = "/nonexistent\\qpx";
  EXPECT_EQ(CheckDirectoryPresent(strMissing), 1);
  EXPECT_EQ(CheckDirectoryPresent(nullptr), 1);
}

TEST(ValueChecks, JsonFileChoice) {
  TempDir dir;
  WriteTextFile(dir.File("old.json"), "{}");
  WriteTextFile(dir.File("old.txt"), "");
  // The link has a valid extension and an existing JSON file as its target, so its refusal below
  // can only be due to its being a link.
  ASSERT_EQ(symlink(dir.File("old.json").c_str(), dir.File("link.json").c_str()), 0);
  char strOut[512];
  // An existing directory: a file named after the host (its unsafe
  // characters replaced) and the time in it.
  {
    simtest::SimHost host(R"({"host": {"name": "esxi-07/lab"}, "drives": []})");
    ForgetHostProgramOutputs();  // uname of this host, not one kept from an earlier test
    // The trailing slashes must shrink to one before the name is added. In the host name '/'
    // becomes '_' while '-' stays, giving "esxi-07_lab" followed by eight and six digits.
    EXPECT_EQ(CheckAndCreateValidJsonFile((dir.Path() + "//").c_str(), strOut, sizeof(strOut)), 0);
    EXPECT_TRUE(std::regex_match(std::string(strOut),
                                 std::regex(dir.Path() + "/esxi-07_lab_[0-9]{8}_[0-9]{6}\\.json")))
        << strOut;
  }
  EXPECT_EQ(CheckAndCreateValidJsonFile(dir.File("old.json").c_str(), strOut, sizeof(strOut)), 0);
  EXPECT_EQ(std::string(strOut), dir.File("old.json"));
  EXPECT_EQ(CheckAndCreateValidJsonFile(dir.File("new.JSON").c_str(), strOut, sizeof(strOut)), 0);
  // "/proc" is an existing directory, yet it is refused instead of receiving a generated name.
  // "old.txt" shows that an existing file also needs the JSON extension.
  struct Row {
    std::string strName;
  } refused[] = {{dir.File("old.txt")}, {dir.File("new.txt")}, {dir.File("link.json")},
                 {"/dev/qpx.json"},     {"/proc"},             {dir.File("-x.json")}};
  for (const Row& row : refused)
    EXPECT_EQ(Printed([&] { return CheckAndCreateValidJsonFile(row.strName.c_str(), strOut, sizeof(strOut)); }).first,
              1)
        << row.strName;
  // Eight bytes cannot hold even "/new.json", so the check must refuse and not hand back a
  // shortened path.
  char strSmall[8];
  EXPECT_EQ(Printed([&] { return CheckAndCreateValidJsonFile(dir.File("new.json").c_str(), strSmall, sizeof(strSmall)); })
                .first,
            1);
}

}  // namespace
