// The validators of debug data (-P), the package update (-U), the single
// commands (-C), the driver information (-D) and the two validators that no
// main option selects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "cli/model_designations.h"
#include "config/qpx_config.h"
#include "unit/cli/validator_harness.h"

namespace {

using clitest::CheckValidatorTable;

// Expected by the '-c' row of the debug data table and the '-i' row of the command table, both of
// which leave out '-n'.
const std::string kNeedsDrive = "'-n <device-name>' option is required.\n";

// Sizes need a K or M suffix in either case: 512K is 512 * 1024 = 524288 bytes and 2m is 2 *
// 1048576 = 2097152. 2047M, or 2146435072 bytes, still fits a signed 32-bit integer, while 2048M
// is one more than its maximum of 2147483647. 100000K would be only 102400000 bytes and is refused
// all the same, so the byte total is not the only limit. The address is read as hexadecimal, so 1f
// becomes device 31, and it needs all three parts. The '-b' and '-o' rows pass without '-n', the
// '-c' row does not.
TEST(DebugDataOptionsTest, ChecksLevelSizeAndAddress) {
  CheckValidatorTable(
      ValidateDebugDataSubOptions, "-P",
      {
          {{"-l", "OS", "-n", "vmhba1"}, 0, "", +[](const COMMONVARIABLES& r) { return r.eDebugLevel == DEBUG_DATA_OS; }},
          {{"-l", "al", "-n", "vmhba1"}, 1, "Invalid debug level value \"al\"", nullptr},
          {{"-t", "512K", "-n", "vmhba1"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.bDebugDataTransferFlag && r.nTransferSize == 524288; }},
          {{"-t", "2m", "-n", "vmhba1"}, 0, "", +[](const COMMONVARIABLES& r) { return r.nTransferSize == 2097152; }},
          {{"-t", "2047M", "-n", "vmhba1"}, 0, "", +[](const COMMONVARIABLES& r) { return r.nTransferSize == 2047 * 1048576; }},
          {{"-t", "512", "-n", "vmhba1"}, 1, "\nInvalid Trasnfer size argument 512", nullptr},
          {{"-t", "100000K", "-n", "vmhba1"}, 1, "Invalid argument 100000K", nullptr},
          {{"-t", "2048M", "-n", "vmhba1"}, 1, "Invalid argument 2048M", nullptr},  // 2^31 bytes
          {{"-t", "9999M", "-n", "vmhba1"}, 1, "Invalid argument 9999M", nullptr},
          {{"-t", "5KK", "-n", "vmhba1"}, 1, "Invalid argument 5KK", nullptr},
          {{"-b", "3b:00.0"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.bBDF && r.nBus == 0x3B && r.nDevice == 0 && r.nFunction == 0; }},
          {{"-b", "3b:1f.7"}, 0, "", +[](const COMMONVARIABLES& r) { return r.nDevice == 0x1F && r.nFunction == 7; }},
          {{"-b", "3b:00"}, 1, "Invalid BDF specified!", nullptr},
          {{"-b", "3b:00."}, 1, "Invalid BDF specified!", nullptr},
          {{"-b", "3g:00.0"}, 1, "Invalid BDF specified!", nullptr},
          {{"-o"}, 0, "", +[](const COMMONVARIABLES& r) { return r.bRunOSV; }},
          {{"-c"}, 1, kNeedsDrive, nullptr},
      });
}

// Gives each test a real package folder, because the rows for '-i' and '-d' depend on which
// folders exist on disk.
class ClientUpdateOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the six X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char name[] = "/tmp/qpx-package-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    m_strFolder = name;
    // The one firmware version the package offers. The downgrade row for SBFKQ7A0 passes because
    // of this folder, and SBFKQ7A9 is refused because it has none.
    ASSERT_EQ(mkdir((m_strFolder + "/SBFKQ7A0").c_str(), 0755), 0);
  }
  void TearDown() override {
    // rmdir removes only empty folders, so the inner one goes first. A test that adds files here
    // must delete them itself, or both folders stay behind in /tmp.
    rmdir((m_strFolder + "/SBFKQ7A0").c_str());
    rmdir(m_strFolder.c_str());
  }
  std::string m_strFolder;
};

// Without '-C' the commit action stays at 255, which keeps "not given" apart from a given value
// such as 2. Models are accepted in lower case and stored in upper case, as 6k20 becomes 6K20. The
// row with '-v' and '-J' expects status 1 and yet checks the JSON flag, so the flag has to be
// stored even when the validator refuses.
TEST_F(ClientUpdateOptionsTest, ChecksFolderDowngradeAndModel) {
  const std::string strUsage = "USAGE:\nqpxcli -U -i <fw-folder-path> -S <firmware-slot>";
  CheckValidatorTable(
      ValidateClientUpdateSubOptions, "-U",
      {
          {{}, 1, "Must specify firmware update with '-i <fw-folder-path>' suboption.\n" + strUsage, nullptr},
          {{"-m", "rk590"}, 1, "Missing firmware directory with -i option!\n" + strUsage, nullptr},
          {{"-m", "rk590", "-y"}, 1, "Missing firmware directory with -i option!\n", nullptr},
          {{"-i", m_strFolder + "/none"}, 1, "does not exist!\n" + strUsage, nullptr},
          {{"-i", m_strFolder, "-S", "1", "-C", "2"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.bIsFirmwareSlotSet && r.nFirmwareSlot == 1 && r.ucCA == 2; }},
          {{"-i", m_strFolder}, 0, "", +[](const COMMONVARIABLES& r) { return r.ucCA == 255; }},
          {{"-i", m_strFolder, "-C", "4"}, 1, "Invalid Commit Action Code", nullptr},
          {{"-i", m_strFolder, "-d", "SBFKQ7A0"}, 0, "", +[](const COMMONVARIABLES& r) { return r.bClientUpdateDowngrade; }},
          {{"-i", m_strFolder, "-d", "_bad"}, 1, "\nInvalid downgrade version _bad specified with -d option\n", nullptr},
          {{"-i", m_strFolder, "-d", "SBFKQ7A9"}, 1, "\nInvalid downgrade version SBFKQ7A9, folder ", nullptr},
          {{"-i", m_strFolder, "-m", "6k20"}, 0, "",
           +[](const COMMONVARIABLES& r) { return strcmp(r.strClientUpdateFwModel, "6K20") == 0; }},
          {{"-i", m_strFolder, "-m", "k260"}, 0, "", nullptr},
          {{"-i", m_strFolder, "-m", "RK999"}, 1, "Invalid model type RK999! Valid options are:\nG620M, G620E", nullptr},
          {{"-i", m_strFolder, "-v", "-J"}, 1, "", +[](const COMMONVARIABLES& r) { return r.bIsJSONConsoleSet; }},
          {{"-i", m_strFolder, "-i", "x"}, 1, "Avoid duplicate suboptions", nullptr},
      });
}

// With 13 names the line break comes after A11, the entry at index 10 counted from zero. The
// separator is still written before the break, and the last name has none after it.
TEST(ModelDesignationsTest, RefusalListsEveryEntryWithLineBreaksAfterEveryTenth) {
  const char* const list[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "A12", "A13"};
  char strText[512];
  FormatInvalidModelMessage("ZZ", list, 13, strText, sizeof(strText));
  EXPECT_STREQ(strText, "Invalid model type ZZ! Valid options are:\nA1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, \nA12, A13");
  EXPECT_TRUE(IsListedModelDesignation("6T50", qpxconfig::kPackageUpdateModels, 72));  // with "BOOT"
  // A listed name has to match in full: 6T5 is only the beginning of the listed 6T50.
  EXPECT_FALSE(IsListedModelDesignation("6T5", qpxconfig::kPackageUpdateModels, 72));
  // The calls above pass the count 72 by hand, so this fails when the list grows or shrinks and
  // they have to be changed with it.
  EXPECT_EQ(sizeof(qpxconfig::kPackageUpdateModels) / sizeof(char*), 72u);
}

// The empty row lacks both a command and a drive and gets the message about '-i' or '-b', so that
// check comes first. The flag bLBASet lets a given address of 0 differ from none. 123456789 has
// only hexadecimal digits but nine of them, more than 32 bits hold. Namespace 4294967296 is 2^32,
// which would become 0 if cut to 32 bits; it and the trailing letter in 1x answer status 6, where
// the other refusals answer 1.
TEST(CommandDumpOptionsTest, ChecksCommandsAndValues) {
  CheckValidatorTable(
      ValidateCommandDumpSubOptions, "-C",
      {
          {{}, 1, "Option -i or -b is required\n", nullptr},
          {{"-a", "1", "-n", "vmhba1"}, 1, "Option -i or -b is required\n", nullptr},
          {{"-i"}, 1, kNeedsDrive, nullptr},
          {{"-i", "-b", "-n", "vmhba1"}, 1, "Multiple '-i','-b' options cannot be specified.\n", nullptr},
          {{"-e", "4096", "-i", "-n", "vmhba1"}, 1, "Sector size option '-e' cannot be mixed with other options.\n", nullptr},
          {{"-e", "0x1000", "-n", "vmhba1"}, 0, "", +[](const COMMONVARIABLES& r) { return r.uiSectorSize == 4096; }},
          {{"-e", "520", "-n", "vmhba1"}, 1, "Invalid Sector Size value. Valid values: 512 and 4096", nullptr},
          {{"-f", "06", "-c", "1", "-l", "0", "-n", "vmhba1"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.ucFeatureCode == 6 && r.ucSectorCount == 1 && r.bLBASet; }},
          {{"-f", "123456789", "-n", "vmhba1"}, 1, "Feature code should be a valid hexadecimal", nullptr},
          {{"-f", "2", "-c", "g", "-n", "vmhba1"}, 1, "Sector count should be a valid hexadecimal", nullptr},
          {{"-c", "1", "-b", "-n", "vmhba1"}, 1, "'-c' suboption should be specified along with '-f' suboption\n", nullptr},
          {{"-i", "-r", "-n", "vmhba1"}, 1, "The option '-r' is not supported with '-i' option.\n", nullptr},
          {{"-Z", "-b", "-n", "vmhba1"}, 1, "-Z Option is supported only with -i [-a <nsID>] suboptions", nullptr},
          {{"-i", "-Z", "-a", "1", "-n", "vmhba1"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.bIsDumpNamespaceCommandSet && r.uiNamespaceID == 1 && r.bIsZNSFlagSet; }},
          {{"-i", "-a", "4294967296", "-n", "vmhba1"}, 6, "Invalid namespace specified!", nullptr},
          {{"-i", "-a", "1x", "-n", "vmhba1"}, 6, "Invalid namespace specified!", nullptr},
      });
}

TEST(CommonOnlyOptionsTest, DriverShutdownAndParseTakeOnlyTheCommonLetters) {
  CheckValidatorTable(ValidateDriverOptions, "-D",
                      {{{"-n", "vmhba1"}, 0, "", nullptr}, {{"-x"}, 1, "USAGE:", nullptr}});
  CheckValidatorTable(ValidateShutdownSubOptions, "-Z", {{{"--"}, 1, "USAGE:", nullptr}});
  // An empty command line passes here, but even the '-n' that the driver validator accepts is
  // refused with the usage text.
  CheckValidatorTable(ValidateParseDDSubOptions, "-P", {{{}, 0, "", nullptr}, {{"-n", "vmhba1"}, 1, "USAGE:", nullptr}});
}

// Each pair out of '-n', '-m' and '-A' is refused. The message for '-A' with '-n' names '-n' first
// although the row gives '-A' first, so its wording does not follow the order of the words.
TEST(AutoUpdateOptionsTest, ExcludesDriveModelAndAll) {
  CheckValidatorTable(
      ValidateAutoUpdateOptions, "-Y",
      {
          {{"-m", "h820"}, 0, "", +[](const COMMONVARIABLES& r) { return strcmp(r.strClientUpdateFwModel, "H820") == 0; }},
          {{"-n", "vmhba1", "-m", "h820"}, 1, "Both '-n' and '-m' sub-options can not be specified together\n", nullptr},
          {{"-A", "-m", "h820"}, 1, "Both '-A' and '-m' sub-options can not be specified together\n", nullptr},
          {{"-A", "-n", "vmhba1"}, 1, "Both '-n' and '-A' sub-options can not be specified together\n", nullptr},
          {{"-m", "4L60"}, 1, "Invalid model type 4L60!", nullptr},  // beyond the 66 entries
      });
}

}  // namespace
