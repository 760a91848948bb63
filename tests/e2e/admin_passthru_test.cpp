// The NVMe admin pass-through command end to end: the command-line errors,
// the ESXi answer 56 on the demonstration host, and, on a host whose driver
// carries pass-through ("nvme_passthru"), the data read as a dump or a raw
// file, the data written from an input file, NVMe errors and device words.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

using simtest::TraceText;

namespace {

// Starts with a newline of its own, so it closes a message line that has none or leaves a blank
// line after one that has.
const std::string kStatus6 = "\nCMD_STATUS   : Invalid Parameter \nSTATUS_CODE  : 6 \n";
// Opcode 06h is Identify, and 1 in CDW10 selects the controller structure, which is 4,096 bytes
// long.
const std::vector<std::string> kIdentify = {"--opcode=0x06", "--namespace-id=0", "--cdw10=1", "--data-len=4096",
                                            "--read"};

// Takes the head by value, so a shared list such as kIdentify is copied and stays unchanged; calls
// can be nested to add further options.
std::vector<std::string> Words(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The demonstration host; its first NVMe drive (entry 4, vmhba1) gets the
// given faults.fail rows.
void CarryPassthru(cJSON* pRoot, const char* strFailRows = nullptr) {
  // Without this member the simulated driver refuses pass-through with status 56, as
  // EsxiDriverAnswers56 expects.
  cJSON_AddBoolToObject(pRoot, "nvme_passthru", true);
  if (strFailRows == nullptr) return;
  cJSON* pFaults = cJSON_CreateObject();
  cJSON_AddItemToObject(pFaults, "fail", cJSON_Parse(strFailRows));
  // The index counts from 0, so 4 is the fifth drive. The root takes ownership of the added items,
  // so nothing is freed here.
  cJSON_AddItemToObject(cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), 4), "faults", pFaults);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the command under test opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a plain char of 80h or more could be negative and would index outside the
  // digits. A5h gives "a5".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

std::string FieldListing(const char* strOpcode, const char* strCdw10) {
  // Only the opcode and CDW10 vary; the other fields are expected to be zero and the model empty,
  // so a run compared with this listing must leave them so.
  return std::string("OPCODE = ") + strOpcode + "\nFLAGS  = 0x00\nRSVD1  = 0x0000\nNSID   = 0x00000000\n"
         "CDW2   = 0x00000000\nCDW3   = 0x00000000\nCDW10  = " + strCdw10 + "\nCDW11  = 0x00000000\n"
         "CDW12  = 0x00000000\nCDW13  = 0x00000000\nCDW14  = 0x00000000\nCDW15  = 0x00000000\nMODEL  = \n";
}

TEST(AdminPassthru, CommandLineErrorsSendNothing) {
  // Pass-through is switched on so that the refusals below come from the command line and not from
  // the driver.
  simtest::SimHost host("demo", [](cJSON* pRoot) { CarryPassthru(pRoot); });
  const std::string kMissing = "Device path not specified\nOpCode not specified\nNamespace-ID not specified\n"
                               "Data Direction Read/Write not specified\n";
  // The out-of-range values lie just past their fields: 0x106 needs more than the opcode's 8 bits,
  // and 4294967296 is 2 to the power of 32. The last case expects two complaints on one line, as
  // the first ends without a newline.
  struct Case {
    std::vector<std::string> args;
    std::string strOut;
  } cases[] = {
      {{"admin-passthru"}, kMissing + kStatus6},
      {{"nvmeoveruart"}, kMissing + "MODEL must be specified for nvmeoveruart feature\n" + kStatus6},
      {{"admin-passthru", "vmhba1", "--opcode=0x106", "--namespace-id=0", "--read"},
       "OPCODE : value 0x106 is out of range\n" + kStatus6},
      {{"admin-passthru", "vmhba1", "--opcode=6", "--namespace-id=0", "--read", "--data-len=4294967296"},
       "DATA-LEN : value 4294967296 is out of range\n" + kStatus6},
      {{"admin-passthru", "vmhba1", "--opcode=6", "--namespace-id=0", "--read", "--raw-binary", "--model=K260"},
       "Value not specified for option RAW-BINARYInput MODEL is invalid\n" + kStatus6},
  };
  for (const Case& c : cases) {
    const e2e::RunResult result = e2e::RunQpxcli(c.args);
    EXPECT_EQ(result.strOut, c.strOut) << c.args.size();
    EXPECT_EQ(result.nExitStatus, 6);
  }
  // The whole trace is checked, not only its NVMe part, so host programs are ruled out as well.
  EXPECT_TRUE(host.Trace().empty());
}

TEST(AdminPassthru, EsxiDriverAnswers56) {
  simtest::SimHost host("demo");
  const e2e::RunResult result = e2e::RunQpxcli(Words({"admin-passthru", "vmhba1"}, kIdentify));
  // The field listing is printed even though the driver then refuses the command.
  EXPECT_EQ(result.strOut, FieldListing("0x06", "0x00000001") +
                               "\nCMD_STATUS   : Command is not supported by driver! \nSTATUS_CODE  : 56 \n");
  EXPECT_EQ(result.nExitStatus, 56);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

TEST(AdminPassthru, IdentifyControllerAsDumpAndAsRawFile) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { CarryPassthru(pRoot); });
  // Position 0 in the check below means that the output must open with this text; what follows the
  // first dump row is left to the later checks.
  e2e::RunResult result = e2e::RunQpxcli(Words({"admin-passthru", "vmhba1"}, kIdentify));
  // Identify Controller: VID 1F31h at bytes 0-1, SSVID at 2-3, the serial
  // number from byte 4.
  EXPECT_EQ(result.strOut.find(FieldListing("0x06", "0x00000001") +
                               "NVMe command result     : success\nDW0 : 0x00000000 \nResponse \n"
                               "           0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f \n"
                               "00000000: 31 1F 31 1F 51 56 38 4D 36 30 50 32 31 31 30 30 \"1.1.QV8M60P21100\"\n"),
            0u)
      << result.strOut;
  // The last row of the dump: 4,096 bytes make 256 rows of 16, and the last one starts at 4,080,
  // which is FF0h.
  EXPECT_NE(result.strOut.find("\n00000FF0: "), std::string::npos);
  EXPECT_EQ(result.strOut.find("STATUS_CODE"), std::string::npos);
  EXPECT_EQ(result.nExitStatus, 0);
  // One admin command, and no host program: the command runs before any
  // drive enumeration.
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].strDevice, "vmhba1");
  EXPECT_EQ(trace[0].strDirection, "in");
  EXPECT_EQ(trace[0].ullLength, 4096u);
  EXPECT_TRUE(host.Trace("program").empty());

  const std::string strRaw = host.Folder() + "/identify.bin";
  result = e2e::RunQpxcli(Words({"admin-passthru", "vmhba1"}, Words(kIdentify, {"--raw-binary=" + strRaw})));
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(result.strOut.find("Response"), std::string::npos);
  const std::string raw = ReadTextFile(strRaw);
  ASSERT_EQ(raw.size(), 4096u);
  // Compares 16 of the field's 40 bytes, leaving out the padding after the model number.
  EXPECT_EQ(raw.substr(24, 16), "QVFDNF43T8TN0-01");  // MN, bytes 24-63

  // A raw file that cannot be created loses the data: the command fails.
  const std::string strMissing = host.Folder() + "/no-such-folder/x.bin";
  result = e2e::RunQpxcli(Words({"admin-passthru", "vmhba1"}, Words(kIdentify, {"--raw-binary=" + strMissing})));
  EXPECT_NE(result.strOut.find("NVMe command result     : success\nDW0 : 0x00000000 \n\nUnable to write file " +
                               strMissing + "\nCMD_STATUS   : Insufficient System Resources \nSTATUS_CODE  : 8 \n"),
            std::string::npos)
      << result.strOut;
  EXPECT_EQ(result.nExitStatus, 8);

  // A read of no data shows the dump title only.
  result = e2e::RunQpxcli({"admin-passthru", "vmhba1", "opcode=6", "namespace-id=0", "cdw10=1", "read"});
  EXPECT_NE(result.strOut.find("MODEL  = \nNVMe command result     : success\nDW0 : 0x00000000 \nResponse \n"),
            std::string::npos)
      << result.strOut;
  // "Response \n" is 10 characters long, so the output must end with the title, without dump rows
  // or a status block.
  EXPECT_EQ(result.strOut.substr(result.strOut.size() - 10), "Response \n");
}

TEST(AdminPassthru, NvmeErrorsAndDeviceWords) {
  // The fault row makes Identify (opcode 6) on vmhba1 fail with status code 2, Invalid Field in
  // Command.
  simtest::SimHost host("demo", [](cJSON* pRoot) { CarryPassthru(pRoot, R"([{"nvme_opcode": 6, "sc": 2}])"); });
  e2e::RunResult result = e2e::RunQpxcli(Words({"admin-passthru", "vmhba1"}, kIdentify));
  EXPECT_NE(result.strOut.find("MODEL  = \n\nNVMe command result : 0x00000002. INVALID_FIELD: "), std::string::npos)
      << result.strOut;
  EXPECT_NE(result.strOut.find("\nCMD_STATUS   : NVME error! \nSTATUS_CODE  : 82 \n"), std::string::npos);
  EXPECT_EQ(result.nExitStatus, 82);

  // The same fault reached through nvmeoveruart, which needs a model word; it reports the bare
  // code without its name but ends with the same status 82.
  result = e2e::RunQpxcli(Words({"nvmeoveruart", "vmhba1"}, Words(kIdentify, {"model=8M60PRO"})));
  EXPECT_NE(result.strOut.find("\nNVMe command over UART result return code= 0x00000002\n"
                               "\nCMD_STATUS   : NVME error! \nSTATUS_CODE  : 82 \n"),
            std::string::npos)
      << result.strOut;
  EXPECT_EQ(result.nExitStatus, 82);

  host.ClearTrace();
  // An unknown adapter and a full device path are both refused, although the path ends in the name
  // of an adapter that exists.
  for (const char* strWord : {"vmhba9", "/vmfs/devices/disks/vmhba1"}) {
    result = e2e::RunQpxcli(Words({"admin-passthru", strWord}, kIdentify));
    EXPECT_NE(result.strOut.find("\nCMD_STATUS   : Unable to find the specified drive \nSTATUS_CODE  : 2 \n"),
              std::string::npos)
        << result.strOut;
    EXPECT_EQ(result.nExitStatus, 2);
  }
  EXPECT_TRUE(host.Trace("nvme").empty());
}

TEST(AdminPassthru, WriteFromAnInputFile) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { CarryPassthru(pRoot); });
  std::string bytes;
  // Since 7 is odd, the low byte takes all 256 values before it repeats, so zero bytes, line ends
  // and values above 7Fh are all sent. At i = 37 the product 259 wraps to 03h.
  for (int i = 0; i < 512; ++i) bytes += static_cast<char>(i * 7);
  const std::string strInput = host.Folder() + "/data.bin";
  WriteFile(strInput, bytes);
  // Set Features (09h) of feature 7Fh with 512 bytes: 127 dwords less one.
  e2e::RunResult result = e2e::RunQpxcli({"admin-passthru", "vmhba1", "opcode=9", "namespace-id=0", "write",
                                          "data-len=512", "cdw10=127", "input-file=" + strInput});
  EXPECT_EQ(result.strOut.find(FieldListing("0x09", "0x0000007F")), 0u) << result.strOut;
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].strDirection, "out");
  EXPECT_EQ(trace[0].ullLength, 512u);
  // Compares every byte, so data cut at a zero byte or changed by text mode would show.
  EXPECT_EQ(TraceText(trace[0], "data"), Hex(bytes));

  // Without an input file the prefilled buffer goes out.
  host.ClearTrace();
  // No cdw10 is given here: the rule that ties it to the data length is expected only with an
  // input file.
  result = e2e::RunQpxcli(
      {"admin-passthru", "vmhba1", "opcode=9", "namespace-id=0", "write", "data-len=16", "prefill=0xA5"});
  ASSERT_EQ(host.Trace("nvme").size(), 1u);
  EXPECT_EQ(TraceText(host.Trace("nvme")[0], "data"), Hex(std::string(16, '\xA5')));

  // Input files that do not fit the command line are refused before sending.
  const std::string strShort = host.Folder() + "/short.bin";
  // Four bytes are one dword, so data-len=4 and cdw10=0 agree with this file and only its
  // shortness for a vendor request is left to refuse.
  WriteFile(strShort, bytes.substr(0, 4));
  const std::string strEmpty = host.Folder() + "/empty.bin";
  WriteFile(strEmpty, "");
  // For 512 bytes the dword count less one is 512 / 4 - 1 = 127, so 128 is refused. The 511 case
  // keeps 127 and expects the file-size message instead.
  struct Case {
    std::vector<std::string> words;
    std::string strMessage;
  } cases[] = {
      {{"opcode=9", "data-len=512", "cdw10=128", "input-file=" + strInput},
       "Value of --cdw10 option should be equal to the value of --data-len in dwords - 1.\n"},
      {{"opcode=9", "data-len=511", "cdw10=127", "input-file=" + strInput},
       "Invalid value for --data-len option.\nInput value does not match actual data size in file " + strInput},
      {{"opcode=9", "data-len=512", "cdw10=127", "input-file=" + strEmpty},
       "Invalid argument. File " + strEmpty + " not found or size 0\n"},
      {{"opcode=9", "data-len=512", "cdw10=127", "input-file=" + host.Folder() + "/none.bin"},
       "Invalid argument. File " + host.Folder() + "/none.bin not found or size 0\n"},
      {{"opcode=0xC1", "data-len=4", "cdw10=0", "input-file=" + strShort},
       "Invalid argument. File " + strShort + " is too short for a vendor request\n"},
      // A folder is no input file, whatever size the folder has.
      {{"opcode=9", "data-len=512", "cdw10=127", "input-file=" + host.Folder()},
       "Invalid argument. File " + host.Folder() + " is not a regular file\n"},
  };
  host.ClearTrace();
  for (const Case& c : cases) {
    result = e2e::RunQpxcli(Words({"admin-passthru", "vmhba1", "namespace-id=0", "write"}, c.words));
    // The full output is compared, so a refused input file must not be preceded by the field
    // listing.
    EXPECT_EQ(result.strOut, "\n" + c.strMessage + kStatus6) << c.strMessage;
    EXPECT_EQ(result.nExitStatus, 6);
  }
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
