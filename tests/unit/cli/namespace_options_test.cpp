// The namespace (-N) and zoned-namespace (-N -Z) validators.
#include <gtest/gtest.h>

#include <string>

#include "unit/cli/validator_harness.h"

namespace {

using clitest::CheckValidatorTable;

// Feeds option lists to ValidateNameSpaceSubOptions through the shared CheckValidatorTable
// harness. A row holds the words after -N, the expected return code, the expected message and, for
// accepted lines, a check on the COMMONVARIABLES record that the validator filled. The first table
// covers values and combinations, the second the letter that may not follow another, and the third
// the zoned commands behind -Z. The validator depends on the order of the letters, so the same set
// of options can pass, or fail with another message, when it is rearranged.
const std::string kMultiple = "Multiple suboptions cannot be specified together.\n";
// Which of the two refusals appears depends on the letter that came first: -c followed by -S gives
// this text, while -S followed by -c gives kMultiple. Between -c and -d it is this one in both
// orders.
const std::string kCannotCombine = "Cannot combine sub-options -c, -d, -l and -S\n";

TEST(NamespaceOptionsTest, ChecksLettersAndCombinations) {
  // The rows with -f 1 show why order matters: -m 8 -g 512 -p 1 is accepted, but the same options
  // with -p ahead of -m are refused. With -f 1 alone the record asks for the list of LBA formats
  // instead of a format. Namespace IDs are 32 bits wide, so 4294967295 passes, while 4294967297
  // and 18446744073709551617 are refused; both would become 1 if cut. Return code 6 appears for a
  // bad -d or -q value, and 1 for the other refusals. The unary plus before a lambda turns it into
  // a plain function pointer.
  CheckValidatorTable(
      ValidateNameSpaceSubOptions, "-N",
      {
          {{"-n", "vmhba1"}, 1, "Must specify atleast one sub-option!\n\nUSAGE:\nqpxcli -N [ -l | [[-c -b <namespace size> | -a <lba index> | -o | -v | -u | -p | | -i]", nullptr},
          {{"-f", "1", "-c"}, 1, kMultiple, nullptr},
          {{"-c", "-d", "1"}, 1, kCannotCombine, nullptr},
          {{"-d", "1", "-c"}, 1, kCannotCombine, nullptr},
          {{"-S", "1", "-c"}, 1, kMultiple, nullptr},
          {{"-c", "-S", "1", "-H", "0"}, 1, kCannotCombine, nullptr},
          {{"-S", "0x1", "-H", "0"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.eNSFlag == SELFTEST_NAMESPACE && r.nNameSpaceID == 1 && r.bIsTestSet; }},
          {{"-S", "0x1G"}, 1, "Invalid character G in the Namespace ID!\n", nullptr},
          {{"-S", "1a"}, 1, "Invalid character 1a in the Namespace ID!\n", nullptr},
          {{"-S", "12345678901"}, 1, "Invalid Namespace ID, 12345678901 is too large!\n", nullptr},
          {{"-S", "4294967296"}, 1, "Invalid Namespace ID, 4294967296 is too large!\n", nullptr},
          {{"-S", "1", "-H", "2"}, 1, "", nullptr},
          {{"-H", "1"}, 1, kMultiple, nullptr},
          {{"-S", "1"}, 1, "Must specify Selftest Type\n", nullptr},
          {{"-f", "1"}, 0, "", +[](const COMMONVARIABLES& r) { return r.eNSFlag == FORMAT_NAMESPACE && r.bListLBA; }},
          {{"-f", "1x"}, 1, "\nThe specified namespace ID does not exist. Could not format namespace\n", nullptr},
          {{"-f", "1", "-m", "8", "-g", "256"}, 1, "\nLBA size is not valid!\n", nullptr},
          {{"-f", "1", "-m", "8", "-g", "512"}, 1, "\nOn VMWare, PI must be enabled if meta-data size is greater than 0.\n", nullptr},
          {{"-f", "1", "-m", "8", "-g", "512", "-p", "1"}, 0, "",
           +[](const COMMONVARIABLES& r) { return !r.bListLBA && r.nMetaDataSize == 8 && r.nProtectionInfo == 1; }},
          {{"-f", "1", "-p", "1", "-m", "8", "-g", "512"}, 1, kMultiple, nullptr},
          {{"-f", "1", "-t", "-m", "16", "-g", "512", "-p", "1"}, 1, "Metadata Status flag is not supported", nullptr},
          {{"-c", "-p", "1"}, 1, "\nPI must be enabled if meta-data size is greater than 0!\n", nullptr},
          {{"-p", "1", "-c"}, 1, kMultiple, nullptr},
          {{"-c", "-b", "1000", "-e", "0x0025385800418001"}, 0, "",
           +[](const COMMONVARIABLES& r) {
             // The size is read as decimal, 1000, and the EUI as hexadecimal. Its 16 digits fill
             // all 64 bits, which is why the rows with 17 digits are refused as too large, with or
             // without the 0x prefix.
             return r.eNSFlag == CREATE_NAMESPACE && r.ullNameSpaceSize == 1000 && r.ullEUI == 0x0025385800418001ull;
           }},
          {{"-c", "-a", "1"}, 0, "", +[](const COMMONVARIABLES& r) { return r.nFLBAS == 1; }},
          {{"-c", "-e", "0x00253858004180011"}, 1, "Invalid EUI, 0x00253858004180011 is too large!\n", nullptr},
          {{"-c", "-e", "00253858004180011"}, 1, "Invalid EUI, 00253858004180011 is too large!\n", nullptr},
          {{"-c", "-e", "0x12G4"}, 1, "Invalid hex character G in the EUI!\n", nullptr},
          {{"-c", "-e", "12G4"}, 1, "Invalid character G in the EUI!\n", nullptr},
          {{"-q", "10", "-e", "1"}, 1, "Must specify either create (-c) or delete (-d) namespace!\n", nullptr},
          {{"-q", "10", "-p", "1"}, 1, "\nInvalid Syntax. The options -p, -i, -a, -o, -u, -v can be specified only", nullptr},
          {{"-q", "10", "-j", "1"}, 1, "\nInvalid Syntax. The options -g, -m , -j, -t can be specified only", nullptr},
          {{"-f", "1", "-j", "3"}, 1, "\nInvalid Secure Erase Setting!\n", nullptr},
          {{"-f", "1", "-p", "4"}, 1, "\nInvalid Protection Information!\n", nullptr},
          {{"-d", "4294967297"}, 6, "Invalid namespace specified!", nullptr},
          {{"-d", "0x2"}, 0, "", +[](const COMMONVARIABLES& r) { return r.nNameSpaceID == 2u; }},
          {{"-d", "0xFFFFFFFF"}, 0, "", +[](const COMMONVARIABLES& r) { return r.nNameSpaceID == 0xFFFFFFFFu; }},
          {{"-d", "0x100000001"}, 6, "Invalid namespace specified!", nullptr},
          {{"-d", "18446744073709551617"}, 6, "Invalid namespace specified!", nullptr},
          {{"-d", "0x1G"}, 6, "Invalid namespace specified!", nullptr},
          {{"-d", "4294967295"}, 0, "", +[](const COMMONVARIABLES& r) { return r.nNameSpaceID == 4294967295u; }},
          {{"-q", "30", "-w"}, 0, "", +[](const COMMONVARIABLES& r) { return r.bSLCNS && r.nPercentage == 30 && r.bSLCWOLock; }},
          {{"-w", "-d", "1"}, 1, "Option (-w) is allowed with (-q) only.\n", nullptr},
          {{"-q", "55"}, 6, "\nInvalid SLC percentage value provided", nullptr},
          {{"-d", "1", "-y"}, 1, "Must specify slcmode (-y) with create (-c) namespace!\n", nullptr},
          {{"-c", "-c"}, 1, "Avoid duplicate suboptions", nullptr},
      });
}

// Each letter is refused after one of the letters that exclude it.
TEST(NamespaceOptionsTest, EachLetterIsRefusedAfterAnExcludingLetter) {
  // The last option in each row is the one under test, and no two rows share it. An option that
  // takes a value gets one, so that the refusal comes from the combination and not from a missing
  // argument. The pairs run in one direction only; reversing one may give another message, as -c
  // before -d does in the table above.
  CheckValidatorTable(
      ValidateNameSpaceSubOptions, "-N",
      {
          {{"-f", "1", "-l"}, 1, kMultiple, nullptr},    {{"-t", "-c"}, 1, kMultiple, nullptr},
          {{"-a", "1", "-d", "1"}, 1, kMultiple, nullptr}, {{"-c", "-f", "1"}, 1, kMultiple, nullptr},
          {{"-d", "1", "-S", "1"}, 1, kMultiple, nullptr}, {{"-l", "-b", "1"}, 1, kMultiple, nullptr},
          {{"-S", "1", "-a", "1"}, 1, kMultiple, nullptr}, {{"-l", "-e", "1"}, 1, kMultiple, nullptr},
          {{"-c", "-m", "8"}, 1, kMultiple, nullptr},      {{"-e", "1", "-g", "512"}, 1, kMultiple, nullptr},
          {{"-t", "-j", "1"}, 1, kMultiple, nullptr},      {{"-a", "1", "-i"}, 1, kMultiple, nullptr},
          {{"-i", "-t"}, 1, kMultiple, nullptr},           {{"-f", "1", "-o"}, 1, kMultiple, nullptr},
          {{"-o", "-u"}, 1, kMultiple, nullptr},           {{"-u", "-v"}, 1, kMultiple, nullptr},
          {{"-p", "1", "-y"}, 1, kMultiple, nullptr},      {{"-d", "1", "-q", "10"}, 1, kMultiple, nullptr},
          {{"-S", "1", "-w"}, 1, kMultiple, nullptr},
      });
}

TEST(ZnsOptionsTest, ChecksCommandsAndValues) {
  // After -Z several letters change their meaning. -a is the namespace ID here but the LBA format
  // index in a create, -q is a zone state or action instead of an SLC percentage, and -d is a
  // descriptor count instead of the namespace to delete. A command letter, -R, -M or -C, has to
  // come before -a: "-Z -a 1" is refused as a bad combination. Namespace ID 0 is refused, and so
  // is 4294967296, which would become 0 if cut to 32 bits.
  CheckValidatorTable(
      ValidateNameSpaceSubOptions, "-N",
      {
          {{"-Z", "-R", "-a", "1", "-q", "8"}, 1, "Zone state given is not valid \n", nullptr},
          {{"-Z", "-R", "-a", "2", "-q", "7", "-l", "0x100", "-d", "4", "-p", "-x"}, 0, "",
           +[](const COMMONVARIABLES& r) {
             // The report, management and changed-zone commands each fill their own structure, so
             // a check has to look at the one that belongs to its command. State 7 is accepted
             // here while 8 is refused in the row before, and the starting LBA is given in
             // hexadecimal.
             const ZNS_REPORT_OPTIONS& o = r.sZnsReportOptions;
             return r.bIsZNSFlagSet && r.bIsZnsReportOption && o.nsId == 2 && o.ucState == 7 && o.sLBA == 0x100 &&
                    o.nDescriptors == 4 && o.bPartialReport && o.bExtendReportZones;
           }},
          {{"-Z", "-M", "-a", "1"}, 1, "Suboption -q <ZSA> should be sepcified with -M", nullptr},
          {{"-Z", "-M", "-a", "1", "-q", "6"}, 1, "Zone state provided is not supported \n", nullptr},
          {{"-Z", "-M", "-a", "1", "-q", "4", "-x"}, 0, "",
           +[](const COMMONVARIABLES& r) {
             // For -M the -q value is the action to send, and it is required. Action 4 is
             // accepted, while 6 is refused in the row above.
             return r.sZnsMgmtSendOptions.nsId == 1 && r.sZnsMgmtSendOptions.zsa == 4 && r.sZnsMgmtSendOptions.bSelectAll;
           }},
          {{"-Z", "-C", "-a", "3", "-r"}, 0, "",
           +[](const COMMONVARIABLES& r) { return r.sZnsChangedZoneOptions.nsId == 3 && r.sZnsChangedZoneOptions.brae; }},
          {{"-Z", "-a", "1"}, 1, kMultiple, nullptr},
          {{"-Z", "-C", "-a", "0"}, 1, "Namespace Id given is not valid.\n", nullptr},
          {{"-Z", "-C", "-a", "4294967296"}, 1, "Namespace Id given is not valid.\n", nullptr},
          {{"-Z", "-C"}, 1, "Suboption -a <nsID> should be sepcified with -R or -M or -C", nullptr},
          {{"-Z"}, 1, "Suboption -R or -M or -C should be specified with -Z", nullptr},
          {{"-Z", "-C", "-a", "1", "-s", "out.txt"}, 1, "USAGE:", nullptr},
          {{"-d", "1", "-Z", "-C", "-a", "1"}, 1, kMultiple, nullptr},
      });
}

}  // namespace
