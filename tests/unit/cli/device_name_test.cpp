// The rules for the -n device name: the accepted forms, lower-casing, and
// the refusals.
#include <gtest/gtest.h>

#include <string>

#include "base/printer.h"
#include "cli/common_options.h"
#include "cli/option_scanner.h"
#include "cli/run_globals.h"
#include "cli/run_options.h"

namespace {

// Feeds names to the validator of the -n option and checks its result, the name it stores and the
// text it prints. Each case passes through a fixture that starts from a fresh record, points
// optarg at the name and captures stdout around the call. Most names run as parameters, one call
// each; the refusal of a second name needs two calls on one record, which carries the first name
// over.
struct NameCase {
  std::string strName;
  bool bAccepted;
  std::string strStored;  // the validated name when accepted
};

// Cut to 40 characters, so that the paths of about a thousand letters do not flood the test
// listing.
std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.strName.substr(0, 40); }

class DeviceNameFixture : public ::testing::Test {
 protected:
  // gcDriveName is a global and outlives a test, so it is emptied along with the record.
  void SetUp() override {
    InitializeGlobalVariables(&m_record);
    gcDriveName[0] = '\0';
  }
  // Runs the -n rules on a name; the console output is returned in *pOutput.
  int Validate(const std::string& name, std::string* pOutput) {
    // optarg is a plain char*, so it needs a writable copy; the caller's string stays as typed for
    // the comparison with the error message.
    std::string argument = name;
    optarg = &argument[0];
    testing::internal::CaptureStdout();
    const int nResult = ValidateCommonOptionsAndMissingArgs('n', &m_record);
    *pOutput = testing::internal::GetCapturedStdout();
    // The copy dies on return, so optarg must not go on pointing at it.
    optarg = nullptr;
    return nResult;
  }
  COMMONVARIABLES m_record;
};

class DeviceNameTest : public DeviceNameFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DeviceNameTest, AcceptsOnlyTheKnownForms) {
  const NameCase& c = GetParam();
  std::string output;
  const int nResult = Validate(c.strName, &output);
  // The flag is expected for refused names too; only the stored name and the result tell the
  // outcomes apart.
  EXPECT_TRUE(m_record.bIsDriveNameSet);
  if (c.bAccepted) {
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(std::string(m_record.cAllDriveName), c.strStored);
    EXPECT_EQ(output, "");
  } else {
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(m_record.cAllDriveName[0], '\0');
    // The name is shown as typed.
    EXPECT_EQ(output, "\nError: " + c.strName + " is not a valid drive name!\n");
  }
}

// The prefix has 24 characters: 999 more make a name of 1023, the longest accepted here, and 1000
// more make 1024, which is refused.
const std::string kNaaPath = "/vmfs/devices/disks/naa.";

// Case is not treated alike for all paths: the naa. path comes back in lower case, the t10. path
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNameTest,
    ::testing::Values(
        // drive<index> and vmhba<index>: 0-64, no leading zero, lower-cased.
        NameCase{"drive0", true, "drive0"}, NameCase{"DRIVE3", true, "drive3"},
        NameCase{"drive64", true, "drive64"}, NameCase{"drive65", false, ""},
        NameCase{"drive03", false, ""}, NameCase{"drive", false, ""},
        NameCase{"drive-1", false, ""}, NameCase{"drive 5", false, ""},
        NameCase{"drive1x", false, ""}, NameCase{"vmhba2", true, "vmhba2"},
        NameCase{"VMHBA64", true, "vmhba64"}, NameCase{"vmhba65", false, ""},
        NameCase{"vmhba", false, ""}, NameCase{"xvmhba1", false, ""},
        // mraid<controller>:<device>: both at most 255, one controller digit.
        NameCase{"mraid1:200", true, "mraid1:200"}, NameCase{"MRAID0:3", true, "mraid0:3"},
        NameCase{"mraid9:99", true, "mraid9:99"}, NameCase{"mraid12:5", false, ""},
        NameCase{"mraid1:256", false, ""}, NameCase{"mraid12:10", false, ""},
        NameCase{"mraid1:", false, ""},
        // Device paths and namespace devices, whatever follows them.
        NameCase{"/vmfs/devices/disks/NAA.5000C5", true, "/vmfs/devices/disks/naa.5000c5"},
        NameCase{"/vmfs/devices/disks/t10.ATA_____QV_Model", true,
                 "/vmfs/devices/disks/t10.ATA_____QV_Model"},
        NameCase{"QVXNVME0", true, "qvxnvme0"},
        NameCase{kNaaPath + std::string(1023 - kNaaPath.size(), 'a'), true,
                 kNaaPath + std::string(1023 - kNaaPath.size(), 'a')},
        NameCase{kNaaPath + std::string(1024 - kNaaPath.size(), 'a'), false, ""},
        NameCase{"", false, ""}));

TEST_F(DeviceNameFixture, RefusesASecondName) {
  std::string output;
  ASSERT_EQ(Validate("drive0", &output), 0);
  EXPECT_EQ(Validate("drive1", &output), 1);
  // 51 characters of message and 7 of "USAGE:\n" make 58; the usage text after them is left open.
  EXPECT_EQ(output.substr(0, 58), "Multiple -n <device-name> should not be specified.\nUSAGE:\n");
  // The refused second name must not overwrite the first.
  EXPECT_STREQ(m_record.cAllDriveName, "drive0");
}

}  // namespace
