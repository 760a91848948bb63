// The long-command framework and the change-definition options: which words
// name a command, and what the generic parser stores (or refuses) for a
// table of command lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/misc_command.h"
#include "cli/run_globals.h"
#include "cli/run_options.h"

namespace {

// Runs command lines through the long-command framework in process and checks what its parser
// stored. Parse builds an argv, lets createCommand choose a command object from the first word,
// has it parse the line, and flattens the outcome into a ParseResult. The first test covers the
// choice of command, and the parameterized one compares the stored options row by row. Each run
// works on its own COMMONVARIABLES record, reached through the static pCommonVariables pointer, so
// the pointer has to be set before createCommand and cleared before the record goes away.
constexpr int kNoCommand = -1;

struct ParseResult {
  int nParse;  // parse's answer, or kNoCommand
  uint32_t uiKey;
  uint16_t usCapacity;
  bool bUnlock;
  // Stays empty when parsing stopped before a device was accepted, which lets a row show how far
  // the parser got.
  std::string strDevice;
  int nMainFlag;
};

ParseResult Parse(const std::vector<std::string>& words) {
  std::vector<std::string> line = {"qpxcli"};
  line.insert(line.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // The loop takes references because argv must point into the strings held by line; pointers into
  // copies would dangle. For the same reason line must not grow after this point.
  for (std::string& w : line) argv.push_back(&w[0]);
  // Ends argv with a null pointer as main's is. argc is taken from line, so it doesn't count this
  // entry.
  argv.push_back(nullptr);
  COMMONVARIABLES record;
  InitializeGlobalVariables(&record);
  // This global outlives a call, so a device name left by one row would otherwise be visible to
  // the next.
  gcDriveName[0] = '\0';
  CLICommandBase::pCommonVariables = &record;
  const int argc = static_cast<int>(line.size());
  testing::internal::CaptureStdout();
  std::unique_ptr<CLICommandBase> pCommand(CLICommandBase::createCommand(argc, argv.data()));
  // Built after createCommand, so eMainFlag is reported even when no command came back; the other
  // fields then keep these defaults.
  ParseResult r = {kNoCommand, 0, 0, false, "", record.eMainFlag};
  if (pCommand) {
    r.nParse = pCommand->parse(argc, argv.data());
    // The cast is unchecked and relies on createCommand returning a CLIMiscCommand whenever it
    // returns anything.
    const auto& opts = static_cast<CLIMiscCommand*>(pCommand.get())->m_MiscOptions.CDCSubOpts;
    r.uiKey = opts.m_uiKey;
    r.usCapacity = opts.m_usCapacity;
    r.bUnlock = opts.m_bUnlock;
    r.strDevice = record.cAllDriveName;  // set once the name was accepted
    r.nMainFlag = record.eMainFlag;
  }
  // Ends the capture and drops the text. Google Test allows one stdout capture at a time, so a
  // capture left open would abort the next call.
  testing::internal::GetCapturedStdout();
  // record is local, so the static pointer must not keep its address after the return.
  CLICommandBase::pCommonVariables = nullptr;
  return r;
}

TEST(LongCommand, OnlyChangeDefinitionBuildsACommand) {
  EXPECT_EQ(Parse({"change-definition"}).nMainFlag, SSD_MISC_FLAG);
  for (const char* strWord : {"list", "smart", "manage", "Change-Definition", "change", "resize"}) {
    const ParseResult r = Parse({strWord, "--device", "vmhba5"});
    EXPECT_EQ(r.nParse, kNoCommand) << strWord;
    EXPECT_EQ(r.nMainFlag, SSD_NO_FLAG) << strWord;
  }
}

struct ParseCase {
  std::vector<std::string> words;  // after "change-definition"
  int nParse;
  uint32_t uiKey;
  uint16_t usCapacity;
  bool bUnlock;
  const char* strDevice;
};

class ChangeDefinitionParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ChangeDefinitionParseTest, StoresTheValuesOrRefuses) {
  const ParseCase& c = GetParam();
  std::vector<std::string> words = {"change-definition"};
  words.insert(words.end(), c.words.begin(), c.words.end());
  const ParseResult r = Parse(words);
  EXPECT_EQ(r.nParse, c.nParse);
  EXPECT_EQ(r.uiKey, c.uiKey);
  EXPECT_EQ(r.usCapacity, c.usCapacity);
  EXPECT_EQ(r.bUnlock, c.bUnlock);
  EXPECT_EQ(r.strDevice, c.strDevice);
}

const char kKey[] = "0x1A2B3C4D";
const uint32_t kKeyValue = 0x1A2B3C4D;

// Refusals come in two kinds. Some stop at the bad word: with capacity 65536 the later -n is never
// stored, so the device is empty. Others show only after the whole line is read: capacity "lots"
// stores 0, yet the device is set. Several numbers would look valid if cut: 65636 is 65536 + 100,
// 18446744073709551716 is 2^64 + 100, and 0x11A2B3C4D would lose its top digit and equal
// kKeyValue.
INSTANTIATE_TEST_SUITE_P(
    Lines, ChangeDefinitionParseTest,
    ::testing::Values(
        ParseCase{{"--key", kKey, "--capacity", "100", "--device", "vmhba5"}, 0, kKeyValue, 100, false, "vmhba5"},
        // The device under its two names, with any number of dashes.
        ParseCase{{"-device", "vmhba5", "--key", kKey, "--capacity", "100"}, 0, kKeyValue, 100, false, "vmhba5"},
        ParseCase{{"device", "vmhba5", "key", kKey, "capacity", "100"}, 0, kKeyValue, 100, false, "vmhba5"},
        ParseCase{{"--n", "VMHBA5", "-k", kKey, "-c", "0x64"}, 0, kKeyValue, 100, false, "vmhba5"},
        ParseCase{{"-n", "/vmfs/devices/disks/naa.5e83a97300045b20", "-k", kKey, "-c", "1"}, 0, kKeyValue, 1, false,
                  "/vmfs/devices/disks/naa.5e83a97300045b20"},
        // Only the word "true" sets unlock.
        ParseCase{{"--key", kKey, "--unlock", "true", "-n", "vmhba5"}, 0, kKeyValue, 0, true, "vmhba5"},
        ParseCase{{"--key", kKey, "--unlock", "TRUE", "--capacity", "5", "-n", "vmhba5"}, 0, kKeyValue, 5, false,
                  "vmhba5"},
        ParseCase{{"--key", kKey, "-u", "yes", "-c", "5", "-n", "vmhba5"}, 0, kKeyValue, 5, false, "vmhba5"},
        ParseCase{{"--key", kKey, "--unlock", "false", "-n", "vmhba5"}, 1, kKeyValue, 0, false, "vmhba5"},
        // Unlock and a capacity exclude each other, in either order.
        ParseCase{{"--key", kKey, "--unlock", "true", "--capacity", "5", "-n", "vmhba5"}, 1, kKeyValue, 5, true,
                  "vmhba5"},
        ParseCase{{"--capacity", "5", "--unlock", "true", "--key", kKey, "-n", "vmhba5"}, 1, kKeyValue, 5, true,
                  "vmhba5"},
        // A key is needed: 0, or hexadecimal digits without the prefix, are none.
        ParseCase{{"--capacity", "100", "-n", "vmhba5"}, 1, 0, 100, false, "vmhba5"},
        ParseCase{{"--key", "0", "--capacity", "100", "-n", "vmhba5"}, 1, 0, 100, false, "vmhba5"},
        ParseCase{{"--key", "1A2B3C4D", "--capacity", "100", "-n", "vmhba5"}, 1, 0, 100, false, "vmhba5"},
        ParseCase{{"--key", "12345678", "--capacity", "100", "-n", "vmhba5"}, 0, 12345678, 100, false, "vmhba5"},
        ParseCase{{"--key", kKey, "--capacity", "0", "-n", "vmhba5"}, 1, kKeyValue, 0, false, "vmhba5"},
        ParseCase{{"--key", kKey, "--capacity", "lots", "-n", "vmhba5"}, 1, kKeyValue, 0, false, "vmhba5"},
        // The capacity is 16 bits wide: a larger number is refused, not cut.
        ParseCase{{"--key", kKey, "--capacity", "65535", "-n", "vmhba5"}, 0, kKeyValue, 65535, false, "vmhba5"},
        ParseCase{{"--key", kKey, "--capacity", "65536", "-n", "vmhba5"}, 1, kKeyValue, 0, false, ""},
        ParseCase{{"--key", kKey, "--capacity", "70000", "-n", "vmhba5"}, 1, kKeyValue, 0, false, ""},
        ParseCase{{"--key", kKey, "--capacity", "65636", "-n", "vmhba5"}, 1, kKeyValue, 0, false, ""},
        ParseCase{{"--key", kKey, "--capacity", "18446744073709551716", "-n", "vmhba5"}, 1, kKeyValue, 0, false, ""},
        ParseCase{{"--key", "0x11A2B3C4D", "--capacity", "100", "-n", "vmhba5"}, 1, 0, 0, false, ""},
        // No device, a device name that is none, a second one.
        ParseCase{{"--key", kKey, "--capacity", "100"}, 1, kKeyValue, 100, false, ""},
        ParseCase{{}, 1, 0, 0, false, ""},
        ParseCase{{"--key", kKey, "--capacity", "100", "-n", "sda"}, 1, kKeyValue, 100, false, ""},
        ParseCase{{"-n", "vmhba5", "--device", "vmhba1", "--key", kKey, "--capacity", "1"}, 1, 0, 0, false, "vmhba5"},
        // A word that names no option, and an option without its value.
        ParseCase{{"--key", kKey, "--size", "100", "-n", "vmhba5"}, 1, kKeyValue, 0, false, ""},
        ParseCase{{"-n", "vmhba5", "--capacity", "100", "--key"}, 1, 0, 100, false, "vmhba5"}));

}  // namespace
