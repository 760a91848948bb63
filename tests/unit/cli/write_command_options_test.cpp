// The validators of the commands that write to a drive: firmware (-F),
// unified image (-T), erase (-X) and format unit (-J).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "unit/cli/validator_harness.h"

namespace {

using clitest::CheckValidatorTable;
using clitest::ValidatorCase;

// A std::string, so an entry can append to it: the '-U' case without a drive expects this text
// followed by the usage line of -F, while the -T table uses it alone.
const std::string kNeedsDrive = "'-n <device-name>' option is required.\n";
// Expected for slot 2 with '-B' and for slot 3 with '-E', so both suboptions must report the same
// range of 0 to 1.
const std::string kBootSlot = "Suboption '-S' allows only 0 or, 1 value as boot partition slot.\n";
const std::string kCommit = "Invalid Commit Action Code: Valid Options are 0, 1, 2 or 3";
// Expected for '-a' and '-n' in either order, so the check must not depend on which letter is
// parsed first.
const std::string kMultiple = "Multiple suboptions cannot be specified together\n";

// With no arguments ucCA and nBPSlot hold 255, outside their valid ranges of 0-3 and 0-1, so "not
// given" stays distinct from a given 0. The value 259 is 256 + 3: cut to a byte it would pass as
// the valid action 3, so the range has to be checked before the value is narrowed.
TEST(FirmwareOptionsTest, ChecksLettersAndCombinations) {
  // Each entry gives the arguments, the expected status, the expected text and a check of the
  // parsed record, or nullptr where the record is not looked at. The unary plus turns a lambda
  // without captures into a plain function pointer.
  CheckValidatorTable(
      ValidateFirmwareSubOptions, "-F",
      {
          {{}, 0, "", +[](const COMMONVARIABLES& r) { return r.bIsDisplayFWVersionSet && r.ucCA == 255 && r.nBPSlot == 255; }},
          {{"-o"}, 0, "", +[](const COMMONVARIABLES& r) { return !r.bIsDisplayFWVersionSet; }},
          {{"-U", "fw.bin"}, 1, kNeedsDrive + "\nUSAGE:\nqpxcli -F", nullptr},
          {{"-U", "fw.bin", "-n", "vmhba1"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.bIsUpdateSet && strcmp(r.strFirmwareName, "fw.bin") == 0; }},
          {{"-B", "boot.bin", "-S", "2", "-n", "vmhba1"}, 1, kBootSlot, nullptr},
          {{"-B", "boot.bin", "-S", "1", "-n", "vmhba1"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.nBPSlot == 1 && r.bIsBPSlotSet && !r.bIsFirmwareSlotSet; }},
          {{"-B", "boot.bin", "-U", "fw.bin", "-n", "vmhba1"}, 1, "Suboption '-B' should not be specified with '-U' option.\n", nullptr},
          {{"-B", "boot.bin", "-f", "-n", "vmhba1"}, 1, "Suboption '-B' allows only -S option.\n", nullptr},
          {{"-l", "-n", "vmhba1"}, 1, "Suboption '-l' should be specifed with '-F -U'.\n", nullptr},
          {{"-A", "-S", "2", "-n", "vmhba1"}, 1, "Suboption '-A' should be specified with '-F' only.\n", nullptr},
          {{"-E", "-U", "fw.bin", "-n", "vmhba1"}, 1, "Suboption '-E' should be specified with '-F' and '-S' only.\n", nullptr},
          {{"-E", "-S", "3", "-n", "vmhba1"}, 1, kBootSlot, nullptr},
          {{"-C", "4"}, 1, kCommit, nullptr},
          {{"-C", "259"}, 1, kCommit, nullptr},  // not wrapped into a byte
          {{"-C", "3"}, 0, "", +[](const COMMONVARIABLES& r) { return r.ucCA == 3; }},
          {{"-C", "x"}, 1, "Invalid Number Value x", nullptr},
          {{"-m", "eep"}, 0, "", +[](const COMMONVARIABLES& r) { return r.bHolvSuperTar && r.nHolvSuperTarSelect == 10; }},
          {{"-m", "All"}, 0, "", +[](const COMMONVARIABLES& r) { return r.nHolvSuperTarSelect == 26 && r.nFWSelectDestruct; }},
          {{"-m", "OOBX"}, 1, "FW Select paramater is invalid\n", nullptr},
          {{"-a", "-n", "vmhba1"}, 1, kMultiple, nullptr},
          {{"-n", "vmhba1", "-a"}, 1, kMultiple, nullptr},
          {{"-U", std::string(127, 'f'), "-n", "vmhba1"}, 1, "Argument length exceeded in -U argument (at most 126 characters)", nullptr},
          {{"--"}, 1, "USAGE:", nullptr},
      });
}

// Unlike -F, which accepts a lone '-o', -T refuses it without a drive. The slot given with '-i'
// goes to nFirmwareSlot, not to the boot partition slot nBPSlot that '-S' fills under -F.
TEST(UnifiedOptionsTest, NeedsADriveAndStoresTheSlot) {
  CheckValidatorTable(ValidateUnifiedSubOptions, "-T",
                      {
                          {{"-o"}, 1, kNeedsDrive, nullptr},
                          {{"-i", "2", "-f", "-n", "vmhba1"}, 0, "",
                           +[](const COMMONVARIABLES& r) { return r.bIsFirmwareSlotSet && r.nFirmwareSlot == 2 && r.bIsForceSet; }},
                      });
}

// Exactly 32 characters, with letters in both cases. Dropping the first leaves 31 for the length
// error; adding '-' to those makes 32 again, so that entry can fail only on the character check.
const std::string kPsid = "0123456789abcdefABCDEF0123456789";

// Upper limits are tried from both sides where it matters: a count of 16 passes and 17 fails. The
// pattern 0x123456789 has nine hex digits, 36 bits, and does not fit the 32-bit field; a bad
// pattern returns 6, where the other refusals here return 1. '-B' with '-p' is refused in both
// orders.
TEST(EraseOptionsTest, ChecksOperationsPasswordsAndPatterns) {
  CheckValidatorTable(
      ValidateEraseSubOptions, "-X",
      {
          {{"-B", "-S"}, 1, "Multiple '-B','-P','-S', -O, -D options can not be specified\n", nullptr},
          {{"-P", "-p", kPsid.substr(1)}, 1, "Invalid PSID, must be 32 characters", nullptr},
          {{"-P", "-p", kPsid.substr(1) + "-"}, 1, "Invalid PSID, must contain only numbers and letters", nullptr},
          {{"-P", "-p", kPsid}, 0, "",
           +[](const COMMONVARIABLES& r) {
             // The PSID is stored in upper case, while an ordinary password is stored in lower
             // case ("Secret" becomes "secret"). Both share strPassword, so the folding has to
             // follow the chosen operation.
             return r.eFormatFlag == SSD_PSID_REVERT && strcmp(r.strPassword, "0123456789ABCDEFABCDEF0123456789") == 0;
           }},
          {{"-n", "vmhba1"}, 1, "Either [-p <password> | -P -p <PSID> | -B | -S] suboption must be specified\n", nullptr},
          {{"-P"}, 1, "-p <PSID> should be specified for PSID Revert operation", nullptr},
          {{"-p", "Secret"}, 0, "", +[](const COMMONVARIABLES& r) { return r.bIsPasswordSet && strcmp(r.strPassword, "secret") == 0; }},
          {{"-p", std::string(33, 'p')}, 1, "Invalid Password", nullptr},
          {{"-B", "-p", "pw"}, 1, "USAGE:", nullptr},
          {{"-p", "pw", "-B"}, 1, "USAGE:", nullptr},
          {{"-O", "0xA5A5A5A5", "-c", "17"}, 1, "Invalid overwrite count. Valid values are 1 - 16", nullptr},
          {{"-O", "0xA5A5A5A5", "-c", "16", "-i", "-y"}, 0, "",
           +[](const COMMONVARIABLES& r) {
             // One command line has to fill all of these fields together; '-i' means inversion
             // here, whereas under -T it takes the slot number.
             return r.eFormatFlag == SSD_OVERWRITE && r.nOverWritePattern == 0xA5A5A5A5u && r.nOverWriteCount == 16 &&
                    r.bIsOverWriteInvertionSet && r.bSkipPrompt;
           }},
          {{"-O", "0x123456789"}, 6, "Overwrite pattern is invalid.", nullptr},
          {{"-O", "0xZZ"}, 6, "Overwrite pattern is invalid.", nullptr},
          {{"-B", "-c", "2"}, 1, "-i and -c are only used with -O", nullptr},
          {{"-B", "-y"}, 0, "", +[](const COMMONVARIABLES& r) { return r.eFormatFlag == SSD_SANITIZE_BLOCKERASE && r.bSkipPrompt; }},
          {{"-S", "-y"}, 0, "", nullptr},
          {{"-p", "pw", "-y"}, 1, "\nUSAGE:\nqpxcli -X", nullptr},
          {{"-D", "/nonexistent/ranges.conf"}, 1, "\nInvalid dataset configuration file.", nullptr},
          {{"-D", std::string(128, 'd')}, 1, "\nFile name length exceeded in -D argument.", nullptr},
      });
}

// "016" is refused for its three characters, although 16 itself is a valid count. The validator is
// run directly because a table entry checks the parsed record but cannot count how often a message
// was printed.
TEST(EraseOptionsTest, CountOfMoreThanTwoCharactersPrintsTheMessageOnce) {
  const clitest::ValidatorResult r = clitest::RunValidator(ValidateEraseSubOptions, "-X", {"-O", "1", "-c", "016"});
  EXPECT_EQ(r.nStatus, 1);
  // Only the start of the message, so a second copy is found even if its ending differs.
  const std::string strMessage = "Invalid overwrite count.";
  const size_t nFirst = r.strOutput.find(strMessage);
  // This must stop the test: npos + 1 wraps to 0, so the next search would start over, find
  // nothing and pass although no message was printed.
  ASSERT_NE(nFirst, std::string::npos);
  EXPECT_EQ(r.strOutput.find(strMessage, nFirst + 1), std::string::npos);
}

// '-p' must come before '-e', since the exponent is judged against the protection type already
// parsed: type 1 refuses it and type 2 takes it. The value 258 is 256 + 2 and would pass as type 2
// if cut to a byte before the range check. A number with trailing characters, such as 100x, is
// refused as a whole.
TEST(FormatUnitOptionsTest, ChecksBlocksAndProtection) {
  CheckValidatorTable(
      ValidateFormatUnitSubOptions, "-J",
      {
          {{"-b", "0x100", "-l", "512", "-y", "-n", "vmhba1"}, 0, "",
           +[](const COMMONVARIABLES& r) {
             // The 0x prefix is honoured, so 0x100 is 256 blocks. nFLBAS receives the block size
             // in bytes as typed, here 512, and giving the block count also sets bResize.
             return r.eFormatFlag == SSD_UNIT_FORMAT && r.ullNumBlocks == 0x100 && r.bResize && r.nFLBAS == 512 &&
                    r.bIsBlockSizeSet && r.bSkipPrompt;
           }},
          {{"-n", "vmhba1"}, 0, "", +[](const COMMONVARIABLES& r) { return r.eFormatFlag == SSD_UNIT_FORMAT; }},
          {{"-b", "100"}, 1, "Both '-b' and '-l' sub-options should be specified together\n", nullptr},
          {{"-b", "100x", "-l", "512"}, 1, "Invalid Number Value 100x \n", nullptr},
          {{"-e", "2", "-p", "2"}, 1, "Sub-Option 'p' has to set prior to 'e'", nullptr},
          {{"-p", "1", "-e", "2"}, 1, "Cannot set Protection Interval Exponent for Protection Type 1\n", nullptr},
          {{"-p", "2", "-e", "3"}, 0, "", +[](const COMMONVARIABLES& r) { return r.ucProtectionType == 2 && r.ucProtectionIntExp == 3; }},
          {{"-p", "3"}, 1, "Invalid Protection type value. Value should be within the range of 0-2", nullptr},
          {{"-p", "258"}, 1, "Invalid Protection type value.", nullptr},  // not wrapped to 2
      });
}

}  // namespace
