// The request record of the NVMe admin pass-through command: option words
// to stored fields and error lines, and the rules over a whole line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manage/admin_passthru_options.h"

namespace {

// Drives the pass-through request record through fixed command lines and checks what it stores and
// what it reports. Parse builds an argument vector, hands it to a new record and returns that
// record without applying the rules, so one test can look at conversion alone and another can call
// validate() afterwards. Parsing lines and rule lines gather in the record's single errors list,
// which Joined flattens for comparison. The last test compares the printed listing of the command
// fields with an exact text.
typedef std::unique_ptr<NVME_ADMIN_PASSTHRU_OPTIONS> OPTIONS_PTR;

// Parses "qpxcli <first word> <words...>" as the command does (without the
// rules).
OPTIONS_PTR Parse(const std::vector<std::string>& words, const char* strFirst = "admin-passthru") {
  // Two words stand before the caller's words, so words[0] lands at index 2, the place of the
  // device word. An empty list leaves just these two, which is how the rule test gets its "Device
  // path not specified" line.
  std::vector<std::string> line = {"qpxcli", strFirst};
  line.insert(line.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // The pointers aim into the strings of line, so line must be complete before this loop: a later
  // insertion could move the strings. They also end with this function, while the tests read the
  // record after it returns.
  for (std::string& w : line) argv.push_back(&w[0]);
  OPTIONS_PTR p(new NVME_ADMIN_PASSTHRU_OPTIONS());
  // The command kind reaches the record twice, as this flag and as the word in argv; keep both in
  // step when adding another command word.
  p->isOverUart = std::string(strFirst) == "nvmeoveruart";
  p->SetOptions1(static_cast<int>(argv.size()), argv.data());
  return p;
}

// Nothing is put between the entries, so an expected text must carry each line's own newline. The
// missing RAW-BINARY value line has none, and its row shows that.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

// Widening each result to 64 bits lets one table compare fields of different widths with a single
// expected-value column.
typedef std::function<uint64_t(const NVME_ADMIN_PASSTHRU_OPTIONS&)> FIELD;
const FIELD kOpcode = [](const NVME_ADMIN_PASSTHRU_OPTIONS& o) { return o.sCommand.ucOpcode; };
const FIELD kFlags = [](const NVME_ADMIN_PASSTHRU_OPTIONS& o) { return o.sCommand.ucFlags; };
const FIELD kRsvd = [](const NVME_ADMIN_PASSTHRU_OPTIONS& o) { return o.sCommand.usRsvd1; };
const FIELD kNsid = [](const NVME_ADMIN_PASSTHRU_OPTIONS& o) { return o.sCommand.uiNamespaceId; };
const FIELD kCdw10 = [](const NVME_ADMIN_PASSTHRU_OPTIONS& o) { return o.sCommand.uiCDW10; };
const FIELD kCdw15 = [](const NVME_ADMIN_PASSTHRU_OPTIONS& o) { return o.sCommand.uiCDW15; };
const FIELD kDataLength = [](const NVME_ADMIN_PASSTHRU_OPTIONS& o) { return o.uiDataLength; };
const FIELD kPrefill = [](const NVME_ADMIN_PASSTHRU_OPTIONS& o) { return o.ucPrefill; };

TEST(PassthruOptions, WordsToFieldsAndErrorLines) {
  struct Case {
    std::vector<std::string> words;  // after the device word
    // Rows that are about error lines or other options still name kOpcode with 0, which checks
    // that the words left the opcode alone.
    FIELD field;
    // A refused value is expected to leave 0 here, not a truncated number: 0x106 cut to 8 bits
    // would show as 6.
    uint64_t ullValue;
    std::string strErrors;
  } cases[] = {
      // The number grammar: decimal first, then 0x/0X hex, then bare hex.
      {{"--opcode=10"}, kOpcode, 10, ""},
      {{"opcode=010"}, kOpcode, 10, ""},
      {{"OPCODE=1A"}, kOpcode, 0x1A, ""},
      {{"opcode=ff"}, kOpcode, 0xFF, ""},
      {{"opcode=0X1f"}, kOpcode, 0x1F, ""},
      {{"opcode=0x"}, kOpcode, 0, "OPCODE : value 0x is not in hex/decimal\n"},
      {{"opcode=0xG1"}, kOpcode, 0, "OPCODE : value 0xG1 is not in hex/decimal\n"},
      {{"opcode=+5"}, kOpcode, 0, "OPCODE : value +5 is not in hex/decimal\n"},
      {{"opcode= 5"}, kOpcode, 0, "OPCODE : value  5 is not in hex/decimal\n"},
      {{"opcode=5h"}, kOpcode, 0, "OPCODE : value 5h is not in hex/decimal\n"},
      {{"opcode"}, kOpcode, 0, "OPCODE : value  is not in hex/decimal\n"},
      {{"---namespace-id=0xFFFFFFFF"}, kNsid, 0xFFFFFFFF, ""},
      {{"data-len=0x1000"}, kDataLength, 4096, ""},
      {{"cdw15=4294967295"}, kCdw15, 0xFFFFFFFF, ""},
      // Beyond the field (8 bits for OPCODE, FLAGS, RSVD and PREFILL) or
      // beyond the largest data buffer: refused, never cut.
      {{"opcode=0x106"}, kOpcode, 0, "OPCODE : value 0x106 is out of range\n"},
      {{"flags=0x1FF"}, kFlags, 0, "FLAGS : value 0x1FF is out of range\n"},
      {{"rsvd=0x1234"}, kRsvd, 0, "RSVD : value 0x1234 is out of range\n"},
      {{"rsvd=255"}, kRsvd, 255, ""},
      {{"prefill=256"}, kPrefill, 0, "PREFILL : value 256 is out of range\n"},
      {{"data-len=4294967296"}, kDataLength, 0, "DATA-LEN : value 4294967296 is out of range\n"},
      {{"data-len=16777216"}, kDataLength, 16777216, ""},
      {{"data-len=16777217"}, kDataLength, 0, "DATA-LEN : value 16777217 is out of range\n"},
      {{"cdw10=99999999999999999999999"}, kCdw10, 0, "CDW10 : value 99999999999999999999999 is out of range\n"},
      // Repeats: the last value stays, each later use adds one line after
      // its own conversion line.
      {{"opcode=0x06", "OPCODE=6"}, kOpcode, 6, "OPCODE is specified multiple times \n"},
      {{"opcode=1", "opcode=zz", "opcode=2"},
       kOpcode,
       2,
       "OPCODE : value zz is not in hex/decimal\nOPCODE is specified multiple times \n"
       "OPCODE is specified multiple times \n"},
      {{"read", "READ", "--Read=x"}, kOpcode, 0,
       "READ is specified multiple times \nREAD is specified multiple times \n"},
      // Names are matched whole, in any case; unknown words are reported
      // upper-cased without a value and as typed with one.
      {{"x"}, kOpcode, 0, "Unknown option X\n"},
      {{"x=1"}, kOpcode, 0, "Unknown option x=1\n"},
      {{"---"}, kOpcode, 0, "Unknown option \n"},
      {{"--OP=6", "opcodes=6"}, kOpcode, 0, "Unknown option OP=6\nUnknown option opcodes=6\n"},
      {{"raw-binary"}, kOpcode, 0, "Value not specified for option RAW-BINARY"},
      {{"raw-binary=a", "raw-binary=b"}, kOpcode, 0, "RAW-BINARY is specified multiple times \n"},
      {{"input-file=" + std::string(260, 'f')}, kOpcode, 0,
       "INPUT-FILE : value is too long (at most 259 characters)\n"},
      {{"raw-binary=" + std::string(260, 'f')}, kOpcode, 0,
       "RAW-BINARY : value is too long (at most 259 characters)\n"},
      {{"model=8M60PRO123"}, kOpcode, 0, "MODEL : value is too long (at most 9 characters)\n"},
  };
  for (const Case& c : cases) {
    // The device word must come first, because the parser takes whatever stands there as the path;
    // without it the row's first option would be swallowed.
    std::vector<std::string> words = {"vmhba1"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    OPTIONS_PTR p = Parse(words);
    EXPECT_EQ(c.field(*p), c.ullValue) << c.words[0];
    EXPECT_EQ(Joined(p->errors), c.strErrors) << c.words[0];
  }
}

TEST(PassthruOptions, TextsFlagsAndModel) {
  OPTIONS_PTR p = Parse({"vmhba1", "raw-binary=a", "raw-binary=b", "input-file", "model=8M60PRO", "write"});
  EXPECT_STREQ(p->strDevicePath, "vmhba1");
  EXPECT_STREQ(p->strRawBinaryFile, "b");
  EXPECT_TRUE(p->isRawBinaryFileSet);
  // INPUT-FILE without a value counts as set with an empty text, unlike RAW-BINARY, which then
  // reports an error and stays unset.
  EXPECT_TRUE(p->isInputFileSet);
  EXPECT_STREQ(p->strInputFile, "");
  EXPECT_EQ(p->inputModel, P8M60PRO);
  // The model is held twice, in inputModel and in the command itself, and the two must agree.
  EXPECT_EQ(p->sCommand.eModel, static_cast<uint32_t>(P8M60PRO));
  EXPECT_STREQ(p->strInputModel, "8M60PRO");
  EXPECT_EQ(p->eDirection, HOST_TO_DEVICE);
  // The map counts uses of an option, not accepted values: two here, and one below for the use
  // whose value is missing.
  EXPECT_EQ(p->optionsCountMap.at("RAW-BINARY"), 2);

  // A missing RAW-BINARY value stores nothing but is counted.
  p = Parse({"vmhba1", "raw-binary", "read"});
  EXPECT_FALSE(p->isRawBinaryFileSet);
  EXPECT_EQ(p->optionsCountMap.at("RAW-BINARY"), 1);
  EXPECT_EQ(p->eDirection, DEVICE_TO_HOST);

  // A model text no model contains stores model 0.
  p = Parse({"vmhba1", "model=NOSUCH"});
  // An unknown model still counts as given, which is why the rule test expects "Input MODEL is
  // invalid" for NOSUCH under nvmeoveruart and not the line asking for a model.
  EXPECT_TRUE(p->isModelSet);
  EXPECT_EQ(p->inputModel, UNSUPPORTED_MODEL);

  // The device word is taken as it stands, even when it looks like an option.
  p = Parse({"--opcode=6"});
  EXPECT_STREQ(p->strDevicePath, "--opcode=6");
  // The first word is used up as the path and is not read a second time as an option.
  EXPECT_FALSE(p->isOpcodeSet);

  // A device word longer than its field is refused whole.
  p = Parse({std::string(2048, 'v')});
  EXPECT_TRUE(p->isDevicePathSet);
  EXPECT_STREQ(p->strDevicePath, "");
  EXPECT_EQ(Joined(p->errors), "DEVICE : value is too long (at most 2047 characters)\n");
  // 2047 characters is the longest accepted path and 2048, above, the shortest refused one, so the
  // pair pins the limit from both sides.
  EXPECT_TRUE(Parse({std::string(2047, 'v')})->errors.empty());
}

// Expected lines follow the order in which the rules report, so reordering the checks breaks rows
// even when the same lines appear. A refused value still counts as given: "opcode=zz" yields its
// conversion line but no "OpCode not specified". A model is optional for admin-passthru, yet H820
// is refused there once it is named.
TEST(PassthruOptions, RuleLinesInOrder) {
  struct Case {
    const char* strFirst;
    std::vector<std::string> words;
    std::string strLines;
  } cases[] = {
      {"admin-passthru", {}, "Device path not specified\nOpCode not specified\nNamespace-ID not specified\n"
                             "Data Direction Read/Write not specified\n"},
      {"nvmeoveruart", {}, "Device path not specified\nOpCode not specified\nNamespace-ID not specified\n"
                           "Data Direction Read/Write not specified\n"
                           "MODEL must be specified for nvmeoveruart feature\n"},
      // Parsing lines come first, in the order of the words.
      {"admin-passthru", {"vmhba1", "x", "opcode=zz"},
       "Unknown option X\nOPCODE : value zz is not in hex/decimal\nNamespace-ID not specified\n"
       "Data Direction Read/Write not specified\n"},
      {"admin-passthru", {"vmhba1", "opcode=6", "namespace-id=0", "write", "read", "input-file=a"},
       "Input File can not be specified for Read operations\nBoth Read and Write can not be specified\n"},
      {"admin-passthru", {"vmhba1", "opcode=6", "namespace-id=0", "read", "model=H820"}, "Input MODEL is invalid\n"},
      {"nvmeoveruart", {"vmhba1", "opcode=6", "namespace-id=0", "read", "model=NOSUCH"}, "Input MODEL is invalid\n"},
      {"nvmeoveruart", {"vmhba1", "opcode=6", "namespace-id=0", "read", "model=8M60PRO"}, ""},
      {"admin-passthru", {"vmhba1", "opcode=6", "namespace-id=0", "read"}, ""},
      {"admin-passthru", {"vmhba1", "opcode=6", "namespace-id=0", "write", "prefill=0xA5", "data-len=16",
                          "raw-binary=f"}, ""},
      // The vendor request is built from its input file.
      {"admin-passthru", {"vmhba1", "opcode=0xC1", "namespace-id=0", "write"},
       "INPUT-FILE must be specified for opcode 0xC1\n"},
      {"admin-passthru", {"vmhba1", "opcode=0xC1", "namespace-id=0", "write", "input-file=req.bin"}, ""},
  };
  for (const Case& c : cases) {
    OPTIONS_PTR p = Parse(c.words, c.strFirst);
    // The rules append to the list that parsing has already filled, so this call belongs after
    // Parse and before errors is read.
    p->validate();
    EXPECT_EQ(Joined(p->errors), c.strLines) << c.strFirst << " " << c.words.size();
  }
}

TEST(PassthruOptions, FieldListing) {
  // Nearly every field gets a different value, so two swapped fields would show in the listing.
  // Decimal and hex inputs are mixed: cdw11=11 must print as 0x0000000B, while cdw10=0x10 prints
  // as 0x00000010.
  OPTIONS_PTR p = Parse({"vmhba1", "opcode=6", "flags=0x40", "rsvd=0xAB", "namespace-id=1", "cdw2=2", "cdw3=3",
                         "cdw10=0x10", "cdw11=11", "cdw12=12", "cdw13=13", "cdw14=14", "cdw15=0xDEADBEEF",
                         "model=1X80"});
  // Capturing starts after parsing, so the compared text holds only what PrintArgs writes.
  testing::internal::CaptureStdout();
  p->PrintArgs();
  // The digit count is fixed per field: two for OPCODE and FLAGS, four for RSVD1, eight for the
  // rest. RSVD1 accepts only 8 bits as input, so 0xAB is listed as 0x00AB.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "OPCODE = 0x06\nFLAGS  = 0x40\nRSVD1  = 0x00AB\nNSID   = 0x00000001\nCDW2   = 0x00000002\n"
            "CDW3   = 0x00000003\nCDW10  = 0x00000010\nCDW11  = 0x0000000B\nCDW12  = 0x0000000C\n"
            "CDW13  = 0x0000000D\nCDW14  = 0x0000000E\nCDW15  = 0xDEADBEEF\nMODEL  = 1X80\n");
}

}  // namespace
