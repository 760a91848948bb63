// Command lines of the firmware, erase, format-unit, debug-data, package
// update, single-command, driver and namespace options: a refused line ends
// with its message and status before any drive command is sent; an accepted
// one reaches the command's handler.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// Two tests feed tables of argument lists to RunQpxcli, each against one simulated host that lives
// for the whole table. The refusal test compares the exit status and message of each row, then
// counts the host's trace records. The acceptance test works by exclusion: a row passes when it
// avoids the two refusal statuses and the usage text and still prints a STATUS_CODE line.
const std::string kDisks = "/vmfs/devices/disks/";
const std::string kH820DC = kDisks + "t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
const std::string kSas = kDisks + "naa.5e83a97300045b20";

// The status must match exactly, while strMessage is a fragment that may stand anywhere in the
// console output.
struct RefusedLine {
  std::vector<std::string> args;
  int nExitStatus;
  std::string strMessage;
};

size_t DriveCommands(const simtest::SimHost& host) {
  return host.Trace("ata").size() + host.Trace("scsi").size() + host.Trace("nvme").size();
}

TEST(SubOptionsEndToEndTest, RefusedLinesSendNoDriveCommand) {
  // Some rows sit just past a limit: the PSID has 31 of 32 characters, 0x123456789 needs 33 bits,
  // and 4294967297 is 2^32 + 1, which would become namespace 1 if it were cut to 32 bits.
  const std::vector<RefusedLine> lines = {
      {{"-F", "-U", "fw.bin"}, 1, "'-n <device-name>' option is required.\n\nUSAGE:\nqpxcli -F"},
      {{"-F", "-C", "4"}, 1, "Invalid Commit Action Code"},
      {{"-X", "-P", "-p", std::string(31, 'A'), "-n", kH820DC}, 1, "Invalid PSID, must be 32 characters"},
      {{"-J", "-e", "2", "-p", "2", "-n", kSas}, 1, "Sub-Option 'p' has to set prior to 'e'"},
      {{"-P", "d.zip", "-t", "9999M", "-n", "vmhba1"}, 1, "Invalid argument 9999M"},
      {{"-P", "d.zip", "-b", "3b:00"}, 1, "Invalid BDF specified!"},
      {{"-U"}, 1, "Must specify firmware update with '-i <fw-folder-path>' suboption."},
      {{"-C"}, 1, "Option -i or -b is required"},
      {{"-D"}, 1, "'-n <device-name>' option is required."},
      {{"-N", "-n", "vmhba1"}, 1, "Must specify atleast one sub-option!"},
      {{"-N", "-Z", "-M", "-a", "1", "-n", "vmhba1"}, 1, "Suboption -q <ZSA> should be sepcified with -M"},
      {{"-X", "-O", "0x123456789", "-n", kH820DC}, 6, "Overwrite pattern is invalid."},
      {{"-N", "-q", "55", "-n", "vmhba1"}, 6, "Invalid SLC percentage value provided"},
      {{"-N", "-d", "4294967297", "-n", "vmhba1"}, 6, "Invalid namespace specified!"},
  };
  simtest::SimHost host;
  for (const RefusedLine& line : lines) {
    // The host is shared by all rows, so without this the commands recorded earlier would count
    // against the current line.
    host.ClearTrace();
    const e2e::RunResult result = e2e::RunQpxcli(line.args);
    EXPECT_EQ(result.nExitStatus, line.nExitStatus) << line.args[0] << " " << line.args[1] << "\n" << result.strOut;
    EXPECT_NE(result.strOut.find(line.strMessage), std::string::npos) << result.strOut;
    EXPECT_EQ(DriveCommands(host), 0u) << line.args[0] << " " << line.args[1];
  }
}

TEST(SubOptionsEndToEndTest, AcceptedLinesReachTheirHandlers) {
  simtest::SimHost host;
  const std::string strFolder = host.Folder() + "/package";
  // The -U row names this folder, so it has to exist before the loop runs; it stays empty.
  ASSERT_EQ(mkdir(strFolder.c_str(), 0755), 0);
  const std::vector<std::vector<std::string>> lines = {
      {"-F"},
      {"-X", "-B", "-y", "-n", kH820DC},
      {"-J", "-b", "0x100", "-l", "512", "-y", "-n", kSas},
      {"-P", "d.zip", "-b", "3b:00.0"},
      {"-U", "-i", strFolder, "-S", "1", "-n", "vmhba1"},
      {"-C", "-f", "06", "-c", "1", "-l", "0", "-n", kH820DC},
      {"-D", "-n", "vmhba1"},
      {"-N", "-l", "-n", "vmhba1"},
  };
  for (const std::vector<std::string>& args : lines) {
    const e2e::RunResult result = e2e::RunQpxcli(args);
    // Success is not required, since a handler may end with a status of its own; 1 and 6 are the
    // statuses the refused lines end with.
    EXPECT_NE(result.nExitStatus, 1) << args[0] << " " << args[1] << "\n" << result.strOut;
    EXPECT_NE(result.nExitStatus, 6) << args[0] << " " << args[1];
    EXPECT_EQ(result.strOut.find("USAGE:"), std::string::npos) << result.strOut;
    EXPECT_NE(result.strOut.find("STATUS_CODE"), std::string::npos) << result.strOut;
  }
}

}  // namespace
