// The help texts. Each text is a table of rows printed one after the other
// with "%s"; the layout lives in the rows themselves: an option heading is
// preceded by kHeading, each description line by kLine (kSubLine for a third
// level).
#include "cli/usage_texts.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "cli/run_options.h"
#include "cli/usage_syntax.h"

namespace {

// The line break stands in front of the indent, so each separator ends the line before it and rows
// need no break of their own. A row that does end in "\n" therefore leaves an empty line before
// the next heading.
const char kHeading[] = "\n    ";
// Eight blanks, four more than a heading, so that descriptions sit under their option.
const char kLine[] = "\n        ";
// Twelve blanks, used for lists of values or for options that belong to the command above them.
const char kSubLine[] = "\n            ";
// Because separators only break the line before them, the last line of a text stays open. This row
// closes it; without it the shell prompt would follow on the same line.
const char kEnd[] = "\n";

// A view of a row table: it owns nothing and is passed by value. The tables it points at are
// static, so a view never outlives its rows.
typedef struct _USAGE_ROWS {
  const char* const* pRows;
  // Counts array elements, separators included, and not printed lines: kSilentRows has 4 elements
  // (kHeading, "-r", kLine and the description) but prints 2 lines.
  size_t nRows;
} USAGE_ROWS;

// Takes the count from the array type, so a table can grow without any number being kept in step.
// It accepts only a real array; a plain pointer does not compile. It has to be constexpr because
// kGlobals is built from it at compile time.
template <size_t N>
constexpr USAGE_ROWS Rows(const char* const (&rows)[N]) {
  return {rows, N};
}

void PrintRows(USAGE_ROWS rows) {
  // The rows go through "%s" and not in as the format, because some contain a percent sign: "<% of
  // TLC as SLC>" would be read as a conversion with no argument behind it. With a count of 0 the
  // loop never touches the pointer, so the empty syntax of an unknown flag is harmless here.
  for (size_t i = 0; i < rows.nRows; ++i) printf("%s", rows.pRows[i]);
}

// Prints the same pieces that the usage-error report shows, so both always agree. A flag without a
// syntax, such as SSD_CLIENT_UPDATE_FLAG, prints nothing and gives no sign of it; the -U text has
// to bring its own syntax row for that reason.
void PrintSyntax(int nMainFlag) {
  const USAGE_SYNTAX syntax = GetMainOptionSyntax(nMainFlag);
  PrintRows({syntax.pPieces, syntax.nPieces});
}

// Prints a detailed text: the syntax line of the main option, then the rows.
void PrintUsage(int nMainFlag, std::initializer_list<USAGE_ROWS> parts) {
  // The syntax goes first and ends with a line break. The body then opens with kHeading, which
  // starts with another one, so an empty line separates the two.
  PrintSyntax(nMainFlag);
  // Parts are printed in the order of the braced list with nothing between them. The caller has to
  // put a part that ends in kEnd last, or an empty line appears in the middle of the text.
  for (const USAGE_ROWS& part : parts) PrintRows(part);
}

// ---- The closing options, worded the same in every text ---------------------

const char* const kDeviceNameRows[] = {
    kHeading, "-n <device-name>",
    kLine,    "Global parameter: the drive the command works on, given by the Device Name",
    kLine,    "that qpxcli -L shows: the device path under /vmfs/devices/disks/, the NVMe",
    kLine,    "adapter name vmhba<number>, or mraid<controller>:<device> for a drive",
    kLine,    "behind a RAID controller."};

// Takes the place of kDeviceNameRows in the erase and format unit texts, where the drive must be
// named. The two blocks differ only in the word "Mandatory" and the line wrapping, so a new form
// of device name has to be added to both.
const char* const kRequiredDeviceNameRows[] = {
    kHeading, "-n <device-name>",
    kLine,    "Mandatory global parameter: the drive the command works on, given by the",
    kLine,    "Device Name that qpxcli -L shows: the device path under /vmfs/devices/disks/,",
    kLine,    "the NVMe adapter name vmhba<number>, or mraid<controller>:<device> for a",
    kLine,    "drive behind a RAID controller."};

// A block of its own, so that a text can leave out -n and still share this wording, as the version
// text does.
const char* const kSilentRows[] = {
    kHeading, "-r",
    kLine,    "Global parameter: silent mode, nothing is printed on the console."};

// Shared by the texts that are assembled from blocks. kModParamRows spells out its own -s entry,
// so a change here does not reach it.
const char* const kOutputFileRows[] = {
    kHeading, "-s <out-filename>",
    kLine,    "Global parameter: logs the output of the command into the specified file."};

// Wraps the closing break in a table so that it can be passed as a part like any other. Tables
// that already end in kEnd, such as kHelpRows and kManageTrailingRows, must not be followed by it,
// or an empty line is added.
const char* const kEndRows[] = {kEnd};

// The closing -n, -r, -s and the final line break.
constexpr USAGE_ROWS kGlobals[] = {Rows(kDeviceNameRows), Rows(kSilentRows),
                                   Rows(kOutputFileRows), Rows(kEndRows)};

// The usual shape of a detailed text: syntax, body, then the closing options. It fits only a body
// that has no -n, -r or -s entry of its own and does not end with kEnd.
void PrintUsageWithGlobals(int nMainFlag, USAGE_ROWS body) {
  // PrintUsage takes an initializer list, to which an array does not convert, so the elements of
  // kGlobals are named one by one. A block added to kGlobals must be added here too; the functions
  // that loop over the array pick it up by themselves.
  PrintUsage(nMainFlag, {body, kGlobals[0], kGlobals[1], kGlobals[2], kGlobals[3]});
}

// ---- Detailed texts -----------------------------------------------------------

const char* const kListSyntaxRow[] = {
    "qpxcli -L [-d|-P|-i] [-n <device-name>] [-h ] [-r ] [-s <out-filename>] \n"};

// Shows the pattern of the body tables: separators and texts alternate, and the first pair is a
// title. The title ends with "\n" and the next kHeading starts with one, which gives the empty
// line before "-L". The -n, -r and -s entries are missing on purpose from the table, as
// DisplayListUsage adds them from kGlobals.
const char* const kListRows[] = {
    kHeading, "Lists the basic information for all drives available in the system\n",
    kHeading, "-L",
    kLine,    "Lists the basic information for all drives available in the system",
    kHeading, "-d",
    kLine,    "Lists the detailed information of all drives, or of the drive given with -n",
    kHeading, "-f <feature-id>",
    kLine,    "Displays the current value of the NVMe feature with the given identifier",
    kLine,    "(1 - 255). Must be specified with the -n option only.",
    kHeading, "-j <json-file>",
    kLine,    "Writes the drive list in JSON format into the specified file (.json extension)",
    kHeading, "-J",
    kLine,    "Prints the drive list in JSON format on the console",
    kHeading, "-P",
    kLine,    "Lists the PCIe details of the PCIe connected NVME drives",
    kHeading, "-i",
    kLine,    "Lists the firmware slot information of the NVME drives",
    kHeading, "-h",
    kLine,    "Lists the host memory buffer details of the NVME drives"};

// The numbers listed under -l and -t repeat the choices in kSmartSyntax (0 to 3, 6 and 7 for logs,
// 0 to 5 for self-tests), so a new type has to be entered in both places. The three options -p, -j
// and -J belong together: -p selects JSON and the other two say where it goes. The example row at
// the end carries its own line break, so an empty line comes before the shared -n entry.
const char* const kSmartRows[] = {
    kHeading, "Lists the SMART values for the supported parameters for the quvera drives\n",
    kHeading, "-S",
    kLine,    "Lists the SMART values for the supported parameters for the quvera drives",
    kHeading, "-V",
    kLine,    "Lists the SMART attributes with their detailed (verbose) values",
    kHeading, "-l <log-type>",
    kLine,    "Displays the requested SMART log of the drive. Valid log types are:",
    kSubLine, "0 - SMART log directory",
    kSubLine, "1 - Summary SMART error log",
    kSubLine, "2 - Comprehensive SMART error log",
    kSubLine, "3 - Extended comprehensive SMART error log",
    kSubLine, "6 - SMART self-test log",
    kSubLine, "7 - Extended SMART self-test log",
    kLine,    "Not supported for SAS and NVME drives.",
    kHeading, "-g <gpl-log-address>",
    kLine,    "Displays the general purpose log at the given log address (0 - 255)",
    kHeading, "-b <bin-file-name>",
    kLine,    "Saves the log read with -l or -g in raw form into the specified file",
    kHeading, "-p",
    kLine,    "Displays the SMART logs in JSON format; -j, -J or both are required with it",
    kHeading, "-j <json-file>",
    kLine,    "With -p: writes the JSON output into the specified file (.json extension)",
    kHeading, "-J",
    kLine,    "With -p: prints the JSON output on the console",
    kHeading, "-t <Self-test type>",
    kLine,    "Runs a SMART self-test on the drive. Valid self-test types are:",
    kSubLine, "0 - Short self-test",
    kSubLine, "1 - Extended self-test",
    kSubLine, "2 - Conveyance self-test",
    kSubLine, "3 - Short self-test in captive mode",
    kSubLine, "4 - Extended self-test in captive mode",
    kSubLine, "5 - Conveyance self-test in captive mode",
    kLine,    "SAS drives support the short and extended self-tests only.",
    kHeading, "-i",
    kLine,    "Displays the drive information together with the SMART values",
    kHeading, "-w <test-span1,test-span2,...,test-span5>",
    kLine,    "Runs a selective self-test over the given test spans. A test span is a",
    kLine,    "starting and an ending LBA separated by a comma; at most 5 test spans may be",
    kLine,    "given. The ending LBA must be greater than the starting LBA and less than the",
    kLine,    "user addressable sectors of the drive.",
    kLine,    "Ex: -w 1000,2000,3000,4000,...5000,6000 \n"};

// Stops before the global options, because DisplayManageUsage prints those next and
// kManageTrailingRows after them. Two entries are easier to check with numbers. For -i, the
// hexadecimal value 0A07 means an aggregation time of 0Ah and a threshold of 07h. For -O, a size
// of 100 gives 97696368 + 1953504 * 50 = 195371568 blocks, while a size of 50 gives just the first
// constant. For -z, 1 enables the transition and 3 enables it and saves the setting.
const char* const kManageRows[] = {
    kHeading, "To manage the quvera drives\n",
    kHeading, "-M",
    kLine,    "To manage the quvera drives",
    kHeading, "-i <value>",
    kLine,    "Sets the interrupt coalescing value. The value is hexadecimal:",
    kSubLine, "Bits 15:8 - Aggregation Time",
    kSubLine, "Bits 7:0  - Aggregation Threshold",
    kHeading, "-w <state-value>",
    kLine,    "Enables (1) or disables (0) the volatile write cache of the drive",
    kHeading, "-p <state-value>",
    kLine,    "Sets the power limit of the drive",
    kHeading, "-l <state-value>",
    kLine,    "Enables (1) or disables (0) the read look-ahead feature of the drive",
    kHeading, "-P <state-value>",
    kLine,    "Sets the power state of the drive (0 up to the highest power state)",
    kHeading, "-z <value>",
    kLine,    "Sets the autonomous power state transition: bit 0 enables it, bit 1 saves",
    kLine,    "the setting (0 - 3)",
    kHeading, "-o <Max Address>",
    kLine,    "Changes the over-provisioning of the drive to the given maximum LBA address",
    kHeading, "-O <size in GB>",
    kLine,    "Changes the over-provisioning of the drive to the given size in GB, counted",
    kLine,    "by the IDEMA formula (97696368 + (1953504 *(x - 50))) with x the size in GB",
    kHeading, "-k <value>",
    kLine,    "Enables (1) or disables (0) the VPD access over SMBUS",
    kHeading, "-u <value>",
    kLine,    "Enables (1) or disables (0) the NVME management interface over SMBUS",
    kHeading, "-q <value>",
    kLine,    "Sets the state of the controller: 1 online, 0 offline",
    kHeading, "-b <percentage>",
    kLine,    "Sets the share of the TLC capacity used as SLC (0 - 50 in steps of 10, or 100)",
    kHeading, "-L",
    kLine,    "Locks the SLC physical capacity configuration of the drive"};

// The options that follow the globals in the manage text.
const char* const kManageTrailingRows[] = {
    kHeading, "-V <state-value>",
    kLine,    "Enables (1) or disables (0) the vault mode of the drive",
    kHeading, "-v",
    kLine,    "Displays the vault mode state of the drive",
    kHeading, "-R",
    kLine,    "Manages the replay protected memory block (RPMB) of the NVME drive",
    kEnd};

// The entry for -p covers two meanings: a password when it stands alone, the PSID when -P is also
// given. The entries for -c and -i apply only together with -O. In the file named by -D both
// numbers are hexadecimal, so a line "1000:10" describes 16 blocks starting at LBA 4096, not 10
// blocks starting at 1000.
const char* const kEraseRows[] = {
    kHeading, "Performs various format operations on given Quvera drive\n",
    kHeading, "-X",
    kLine,    "Performs various format operations on given Quvera drive",
    kHeading, "-P",
    kLine,    "Reverts the security of the drive to its factory state (PSID revert); the",
    kLine,    "PSID is given with -p",
    kHeading, "-p <password> | <PSID>",
    kLine,    "Performs a secure erase with the given password (at most 32 characters);",
    kLine,    "with -P, the 32-character PSID printed on the drive label",
    kHeading, "-B",
    kLine,    "Performs a sanitize block erase of the drive",
    kHeading, "-S",
    kLine,    "Performs a sanitize crypto scramble of the drive",
    kHeading, "-O <pattern>",
    kLine,    "Performs a sanitize overwrite with the given pattern (0x00000000 - 0xFFFFFFFF)",
    kHeading, "-c <overwrite count>",
    kLine,    "With -O: the number of overwrite passes (1 - 16)",
    kHeading, "-i",
    kLine,    "With -O: inverts the pattern between the overwrite passes",
    kHeading, "-D <config-file>",
    kLine,    "Deallocates the LBA ranges listed in the dataset management configuration",
    kLine,    "file (lines of <starting LBA>:<number of blocks>, both hexadecimal)"};

// The sentence appears twice, as the title and as the description of the option. The same words
// are separate literals in kBriefRows, kAllRows and kClientDriveRows, so rewording the purpose
// means changing each of them.
const char* const kDriverRows[] = {
    kHeading, "Displays the Driver and Host Information for the given <device-name>\n",
    kHeading, "-D",
    kLine,    "Displays the Driver and Host Information for the given <device-name>"};

// The option has no sub-options beyond the global ones, so the body is only the title and the main
// entry. Its wording is repeated in kBriefRows, kAllRows and kNvmeDriveRows.
const char* const kShutdownRows[] = {
    kHeading, "Prepares the specified Quvera PCIe drive for removal\n",
    kHeading, "-Z",
    kLine,    "Prepares the specified Quvera PCIe drive for removal"};

// The main entry includes its argument, since -P takes the archive name directly. The levels of -l
// are words and are padded with blanks by hand to line up their dashes, so a longer level name
// means padding the other rows again. The -b entry states that it makes -n unnecessary, although
// the shared -n entry still follows below. The last row ends with a line break and so leaves an
// empty line before it.
const char* const kDebugDataRows[] = {
    kHeading, "Collects debug data from the system for each quvera drive\n",
    kHeading, "-P <zip file name>",
    kLine,    "Collects debug data from the system for each quvera drive into the given",
    kLine,    "archive. Give a tar file name or a name without extension; zip names are",
    kLine,    "not accepted. The name may include the folder that receives the archive.",
    kHeading, "-l <debug-level>",
    kLine,    "The debug data to collect:",
    kSubLine, "all       - all debug data (default)",
    kSubLine, "ctrl      - debug data of the controller",
    kSubLine, "os        - debug data of the host",
    kSubLine, "telemetry - telemetry log of the drive",
    kHeading, "-b <B:D:F>",
    kLine,    "Collects the PCIe mailbox event log of the device at the given bus, device",
    kLine,    "and function (hexadecimal); -n is not needed with this option",
    kHeading, "-t <pull-size>",
    kLine,    "The transfer size of the log reads in KB (k or K) or MB (m or M)",
    kLine,    "Ex: -t <4k>, -t <4K>, -t <1m>, -t <1M>\n"};

// The -S entry changes meaning with its companion: with -U or -A it names a firmware slot, with -B
// or -E a boot partition slot, which can only be 0 or 1. That is why one heading carries both
// argument names. The rows under -m are the literal words the user types. The entry for -F itself
// describes the option used alone, which only displays the revision.
const char* const kFirmwareRows[] = {
    kHeading, "Manages the firmware update/Boot partition for Quvera drives\n",
    kHeading, "-F",
    kLine,    "Without sub-options: displays the firmware revision of the drives",
    kHeading, "-U <fw-image-file>",
    kLine,    "Updates the firmware of the drive with the given image file",
    kHeading, "-B <boot-img-file>",
    kLine,    "Updates the boot partition of the drive with the given image file",
    kHeading, "-E",
    kLine,    "Activates the boot partition given with -S",
    kHeading, "-A",
    kLine,    "Activates the firmware of the slot given with -S",
    kHeading, "-S <fw-slot> | <bp-slot>",
    kLine,    "The firmware slot of the update or the activation; with -B or -E the boot",
    kLine,    "partition slot (0 or 1)",
    kHeading, "-m <fw select>",
    kLine,    "The firmware components to update:",
    kSubLine, "ALL",
    kSubLine, "EEP",
    kSubLine, "OOB",
    kHeading, "-l",
    kLine,    "With -U: downloads the firmware now and activates it later"};

// The letters do not carry over from the folder update: here -i is the firmware slot, while in
// kClientUpdaterRows -i is the package folder and -S the slot. Keep the two texts apart when
// copying rows.
const char* const kUnifiedRows[] = {
    kHeading, "Updates the UBI image in the specified Quvera PCIe drive\n",
    kHeading, "-T <UBI img-file>",
    kLine,    "Updates the UBI image in the specified Quvera PCIe drive",
    kHeading, "-i <firmware-slot>",
    kLine,    "The firmware slot that receives the image",
    kHeading, "-o",
    kLine,    "Overrides the check of the image against the drive"};

// Has no drive to name, so DisplayVersionUsage follows it with the -r and -s blocks only. Both -a
// and -v add a version to the output and can be described independently of each other.
const char* const kVersionRows[] = {
    kHeading, "Displays the Quvera Tallyard current Version\n",
    kHeading, "-V",
    kLine,    "Displays the Quvera Tallyard current Version",
    kHeading, "-a",
    kLine,    "Also displays the version of the drive API",
    kHeading, "-v",
    kLine,    "Also displays the version of the log decoder"};

// The entries -i, -b and -f are alternatives, and the others refine one of them: -a goes with -i,
// while -c and -l go with -f. The rows for -c and -l say so with "With -f". The three values of
// the -f form are hexadecimal, so "-c 10" stands for 16 sectors. "-Z -i" is one heading because
// the two letters together select the zoned identify data.
const char* const kCommandDumpRows[] = {
    kHeading, "Displays the command output data from a specified data\n",
    kHeading, "-C",
    kLine,    "Displays the command output data from a specified data",
    kHeading, "-i",
    kLine,    "Displays the parsed identify data of the drive",
    kHeading, "-a <namespace id>",
    kLine,    "With -i: displays the identify data of the given namespace",
    kHeading, "-b",
    kLine,    "Puts the drive into standby mode (standby immediate)",
    kHeading, "-f <feature-code>",
    kLine,    "Sends SET FEATURES with the given feature code (hexadecimal)",
    kHeading, "-c <sector-count>",
    kLine,    "With -f: the sector count of the command (hexadecimal)",
    kHeading, "-l <lba>",
    kLine,    "With -f: the LBA of the command (hexadecimal)",
    kHeading, "-Z -i",
    kLine,    "Displays the zoned namespace identify data of the drive"};

// Stands here because GetMainOptionSyntax has no entry for -U. It is used twice, at the top of the
// detailed text and at the end of the complete overview, and the two literals form a single row.
const char* const kClientUpdaterSyntaxRow[] = {
    "qpxcli -U -i <fw-folder-path> -S <firmware-slot> [ -m <model-number> | -n <device-name> ] "
    "[-v] [-j] [-J] [-r] [-s <out-filename>]\n"};

// Lists -n itself, since naming one drive is here the alternative to -m, which updates every drive
// of a model. The caller must therefore add only the -r and -s blocks, or -n would appear twice.
// The title is one row made of two joined literals.
const char* const kClientUpdaterRows[] = {
    kHeading, "Performs firmware update with the firmware folder for the specified "
              "Client/SAS/NVME drive\n",
    kHeading, "-U",
    kLine,    "Performs firmware update with the firmware folder for the specified",
    kLine,    "Client/SAS/NVME drive",
    kHeading, "-i <fw-folder-path>",
    kLine,    "The firmware package folder (holding firmware.properties) or its archive",
    kHeading, "-S <firmware-slot>",
    kLine,    "The firmware slot of NVME drives that receives the firmware",
    kHeading, "-m <model-number>",
    kLine,    "Updates every drive of the given model",
    kHeading, "-v",
    kLine,    "Verbose output",
    kHeading, "-n <device-name>",
    kLine,    "Updates only the given drive",
    kHeading, "-j",
    kLine,    "Performs a format unit on SAS drives after the update",
    kHeading, "-J",
    kLine,    "Prints the result in JSON format on the console"};

// Many letters mean different things under different commands, so each is listed below the command
// it belongs to. For example, -q alone sets the SLC share, under -Z -R it selects a zone state and
// under -Z -M it is the action: "-Z -R -a 1 -q 4" reports closed zones of namespace 1, while "-Z
// -M -a 1 -q 4" resets. Likewise -d deletes a namespace, but under -Z -R it counts descriptors.
// There is no separator for a fourth level; those rows add blanks inside the text and are aligned
// by hand.
const char* const kNamespaceRows[] = {
    kHeading, "To manage the namespaces on a Quvera NVME device\n",
    kHeading, "-N",
    kLine,    "To manage the namespaces on a Quvera NVME device",
    kHeading, "-l",
    kLine,    "Lists the namespaces of the drive",
    kHeading, "-c",
    kLine,    "Creates a namespace, with:",
    kSubLine, "-b <namespace size>  size of the namespace in logical blocks",
    kSubLine, "-a <lba index>       LBA format index of the namespace",
    kSubLine, "-o                   makes the namespace public",
    kSubLine, "-v                   T10 protection information",
    kSubLine, "-u                   EPIF protection information",
    kSubLine, "-p <protection info> protection information type (1, 2 or 3)",
    kSubLine, "-i                   protection information in the first bytes of metadata",
    kSubLine, "-e <EUI>             IEEE EUI-64 of the namespace (hexadecimal)",
    kSubLine, "-y                   creates the namespace in SLC mode",
    kHeading, "-d <namespace ID>",
    kLine,    "Deletes the given namespace",
    kHeading, "-q <% of TLC as SLC>",
    kLine,    "Sets the share of the TLC capacity used as SLC: 0, 10, 20, 30, 40, 50 or 100",
    kHeading, "-w",
    kLine,    "With -q: sets the SLC share without locking it",
    kHeading, "-f <namespace ID>",
    kLine,    "Formats the given namespace; without -m and -g lists the LBA formats, with:",
    kSubLine, "-m <metadata size>   metadata size in bytes",
    kSubLine, "-g <lba data size>   LBA data size in bytes (512 or more)",
    kSubLine, "-j <secure erase>    secure erase setting:",
    kSubLine, "                     0 - No secure erase",
    kSubLine, "                     1 - User data erase",
    kSubLine, "                     2 - Cryptographic erase",
    kSubLine, "-p <protection info> protection information: 1, 2 or 3",
    kSubLine, "-i                   protection information in the first bytes of metadata",
    kSubLine, "-t                   metadata transferred at the end of the data",
    kHeading, "-S <namespace ID>",
    kLine,    "Runs a device self-test on the namespace:",
    kSubLine, "0x0                   - the controller",
    kSubLine, "0x1 - 0xFFFFFFFE      - the given namespace",
    kSubLine, "0xFFFFFFFF            - all active namespaces",
    kHeading, "-H <Selftest Type>",
    kLine,    "With -S: the self-test type:",
    kSubLine, "0 - Short self-test",
    kSubLine, "1 - Extended self-test",
    kSubLine, "6 - Vendor specific self-test",
    kHeading, "-Z",
    kLine,    "Zoned namespace commands:",
    kSubLine, "-R -a <nsID>  reports the zones of the namespace, with:",
    kSubLine, "   -l <Start-LBA>         first LBA of the report",
    kSubLine, "   -q <State>             zones of one state:",
    kSubLine, "                          0 - All zones",
    kSubLine, "                          1 - Empty",
    kSubLine, "                          2 - Implicitly opened",
    kSubLine, "                          3 - Explicitly opened",
    kSubLine, "                          4 - Closed",
    kSubLine, "                          5 - Full",
    kSubLine, "                          6 - Read only",
    kSubLine, "                          7 - Offline",
    kSubLine, "   -d <No of Descriptors> number of zone descriptors",
    kSubLine, "   -p                     partial report",
    kSubLine, "   -x                     extended report",
    kSubLine, "-M -a <nsID> -q <ZSA>  zone management send, with the zone send action:",
    kSubLine, "                          1 - Close",
    kSubLine, "                          2 - Finish",
    kSubLine, "                          3 - Open",
    kSubLine, "                          4 - Reset",
    kSubLine, "                          5 - Offline",
    kSubLine, "   -l <Start-LBA>         first LBA of the zone",
    kSubLine, "   -x                     applies the action to all zones",
    kSubLine, "-C -a <nsID>  lists the changed zones of the namespace, with:",
    kSubLine, "   -r                     retains the asynchronous event"};

// Used in place of the general -n block because only the adapter name is described as valid for
// namespaces, not the device path or the mraid form.
const char* const kNamespaceDeviceRows[] = {
    kHeading, "-n <NVME device-name>",
    kLine,    "Mandatory global parameter: the NVME drive the command works on, given by",
    kLine,    "its NVMe adapter name vmhba<number> (the Device Name that qpxcli -L shows)."};

// Some entries depend on each other: -b and -l have to be given together, and -e applies only to
// protection type 2. The flags -d and -c switch something off, so leaving them out keeps the
// primary defect list and the certification in use.
const char* const kFormatUnitRows[] = {
    kHeading, "Performs Format Unit operation on a specified SAS device\n",
    kHeading, "-J",
    kLine,    "Performs Format Unit operation on a specified SAS device",
    kHeading, "-b <NumBlocks>",
    kLine,    "The number of blocks after the format; requires -l",
    kHeading, "-l <Block Size>",
    kLine,    "The logical block size after the format; requires -b",
    kHeading, "-p <Protection Type>",
    kLine,    "The protection type of the format: 0, 1 or 2",
    kHeading, "-e <Protection Interval Exponent>",
    kLine,    "The protection interval exponent; only with protection type 2",
    kHeading, "-d",
    kLine,    "Disables the primary defect list",
    kHeading, "-c",
    kLine,    "Disables the certification of the media",
    kHeading, "-f",
    kLine,    "Stops the format when the defect list cannot be found"};

// Brings its own -n entry and its own closing break, because the shared blocks would be wrong
// here: -n only selects which command list to show, and -s stands for SAS drives and not for an
// output file. The letters -c, -t and -s correspond to the client, NVMe and SAS tables that
// follow.
const char* const kHelpRows[] = {
    kHeading, "Displays the help usage for the quvera drives with respective to the drive type\n",
    kHeading, "-h",
    kLine,    "Displays the help usage for the quvera drives with respective to the drive type",
    kHeading, "-c",
    kLine,    "Displays the commands for client SATA drives",
    kHeading, "-t",
    kLine,    "Displays the commands for NVME drives",
    kHeading, "-s",
    kLine,    "Displays the commands for SAS drives",
    kHeading, "-n <device-name>",
    kLine,    "Displays the commands for the type of the given drive",
    kEnd};

// ---- Help per drive type: the syntax of each command and its purpose --------

const char* const kClientDriveRows[] = {
    "Commands for the quvera client SATA drives:\n",
    kHeading, "qpxcli -L [-d|-j <json-file>|-J] [-n <device-name>] [-r] [-s <out-filename>]",
    kLine,    "Lists the basic information for all drives available in the system",
    kHeading, "qpxcli -S [-i] [-V] [-l <log-type>] [-g <gpl-log-address>] [-b <bin-file-name>]",
    kHeading, "          [-p [-j <json-file>] [-J]] [-t <Self-test type>] [-w <test-spans>]",
    kHeading, "          [-n <device-name>] [-r] [-s <out-filename>]",
    kLine,    "Lists the SMART values for the supported parameters for the quvera drives",
    kHeading, "qpxcli -M [-l <state-value> | -o <Max Address> | -O <size in GB>] -n <device-name>",
    kHeading, "          [-r] [-s <out-filename>]",
    kLine,    "To manage the quvera drives",
    kHeading, "qpxcli -X [-B | -p <password> | -P -p <PSID> | -S] -n <device-name> [-r]",
    kHeading, "          [-s <out-filename>]",
    kLine,    "Performs various format operations on given Quvera drive",
    kHeading, "qpxcli -D -n <device-name> [-r] [-s <out-filename>]",
    kLine,    "Displays the Driver and Host Information for the given <device-name>",
    kHeading, "qpxcli -C [-i | -b | -f <feature-code> -c <sector-count> -l <lba>] -n <device-name>",
    kHeading, "          [-r] [-s <out-filename>]",
    kLine,    "Displays the command output data from a specified data",
    kHeading, "qpxcli -V [-a] [-v] [-r] [-s <out-filename>]",
    kLine,    "Displays the Quvera Tallyard current Version",
    kHeading, "qpxcli -P <zip file name> -n <device-name> [-l <debug-level>] [-r] [-s <out-filename>]",
    kLine,    "Collects debug data from the system for each quvera drive",
    kHeading, "qpxcli -F [-U <fw-image-file>] [-n <device-name>] [-r] [-s <out-filename>]",
    kLine,    "Manages the firmware update for Quvera drives",
    kHeading, "qpxcli -U -i <fw-folder-path> [-m <model-number> | -n <device-name>] [-v] [-J]",
    kLine,    "Performs firmware update with the firmware folder for the specified Client drive",
    kEnd};

// The syntax lines are written by hand for this drive type and are not taken from
// GetMainOptionSyntax, so an option added there has to be added here as well. A command too long
// for one line continues in a row with kHeading and ten blanks of its own, the width of "qpxcli -L
// ", which puts the options under each other. The commands -N, -T and -Z are listed in this table
// and in none of the other three.
const char* const kNvmeDriveRows[] = {
    "Commands for the quvera NVME drives:\n",
    kHeading, "qpxcli -L [-d|-P|-i|-h|-j <json-file>|-J|-f <feature-id>] [-n <device-name>]",
    kHeading, "          [-r] [-s <out-filename>]",
    kLine,    "Lists the basic information for all drives available in the system",
    kHeading, "qpxcli -S [-i] [-V] [-p [-j <json-file>] [-J]] [-n <device-name>] [-r]",
    kHeading, "          [-s <out-filename>]",
    kLine,    "Lists the SMART values for the supported parameters for the quvera drives",
    kHeading, "qpxcli -M [-i <value> | -w <state-value> | -q <value>] -n <device-name> [-r]",
    kHeading, "          [-s <out-filename>]",
    kLine,    "To manage the quvera drives",
    kHeading, "qpxcli -C [[-Z] -i [-a <namespace id>]] -n <device-name> [-r] [-s <out-filename>]",
    kLine,    "Displays the command output data from a specified data",
    kHeading, "qpxcli -F [[-U <fw-image-file> | -S <fw-slot> | -A] [-l]] | [-B <boot-img-file>",
    kHeading, "          [-S <bp-slot>]] | [-S <bp-slot> -E] -n <device-name> [-r] [-s <out-filename>]",
    kLine,    "Manages the firmware update/Boot partition for Quvera drives",
    kHeading, "qpxcli -T <UBI img-file> -n <device-name> [-o] [-i <firmware-slot>] [-r]",
    kHeading, "          [-s <out-filename>]",
    kLine,    "Updates the UBI image in the specified Quvera PCIe drive",
    kHeading, "qpxcli -V [-a] [-v] [-r] [-s <out-filename>]",
    kLine,    "Displays the Quvera Tallyard current Version",
    kHeading, "qpxcli -P <zip file name> -n <device-name> | -b <B:D:F> [-l <debug-level>]",
    kHeading, "          [-t <pull-size>] [-r] [-s <out-filename>]",
    kLine,    "Collects debug data from the system for each quvera drive",
    kHeading, "qpxcli -N [-l | -c ... | -d <namespace ID> | -f <namespace ID> ... | -q <% of TLC",
    kHeading, "          as SLC> | -S <namespace ID> -H <Selftest Type> | -Z ...] -n <device-name>",
    kLine,    "To manage the namespaces on a Quvera NVME device",
    kHeading, "qpxcli -X [-B | -P -p <PSID> | -S | -O <pattern> [-c <overwrite count> | -i] |",
    kHeading, "          -D <config-file>] -n <device-name> [-r] [-s <out-filename>]",
    kLine,    "Performs various format operations on given Quvera drive",
    kHeading, "qpxcli -U -i <fw-folder-path> -S <firmware-slot> [-m <model-number> |",
    kHeading, "          -n <device-name>] [-v] [-J] [-r] [-s <out-filename>]",
    kLine,    "Performs firmware update with the firmware folder for the specified NVME drive",
    kHeading, "qpxcli -Z -n <device-name> [-r] [-s <out-filename>]",
    kLine,    "Prepares the specified Quvera PCIe drive for removal",
    kEnd};

// Lists only what applies to SAS: self-test types 0 and 1, which matches the remark in kSmartRows,
// and -J, which the other drive tables do not have. The -U line is also the only one of the three
// with -j, the format unit after the update.
const char* const kSasDriveRows[] = {
    "Commands for the quvera SAS drives:\n",
    kHeading, "qpxcli -L [-d|-j <json-file>|-J] [-n <device-name>] [-r] [-s <out-filename>]",
    kLine,    "Lists the basic information for all drives available in the system",
    kHeading, "qpxcli -S [-i] [-t <Self-test type[0 | 1]>] [-n <device-name>] [-r]",
    kHeading, "          [-s <out-filename>]",
    kLine,    "Lists the SMART values for the supported parameters for the quvera drives",
    kHeading, "qpxcli -M [-o <Max Address> | -O <size in GB>] -n <device-name> [-r]",
    kHeading, "          [-s <out-filename>]",
    kLine,    "To manage the quvera drives",
    kHeading, "qpxcli -X [-B | -P -p <PSID>] -n <device-name> [-r] [-s <out-filename>]",
    kLine,    "Performs various format operations on given Quvera drive",
    kHeading, "qpxcli -V [-a] [-v] [-r] [-s <out-filename>]",
    kLine,    "Displays the Quvera Tallyard current Version",
    kHeading, "qpxcli -P <zip file name> -n <device-name> [-l <debug-level>] [-r] [-s <out-filename>]",
    kLine,    "Collects debug data from the system for each quvera drive",
    kHeading, "qpxcli -J [-b <NumBlocks> -l <Block Size>] [-p <Protection Type> [-e <Protection",
    kHeading, "          Interval Exponent>]] [-d] [-c] [-f] -n <device-name>",
    kLine,    "Performs Format Unit operation on a specified SAS device",
    kHeading, "qpxcli -F [-U <fw-image-file>] [-n <device-name>] [-r] [-s <out-filename>]",
    kLine,    "Manages the firmware update for Quvera drives",
    kHeading, "qpxcli -U -i <fw-folder-path> [-m <model-number> | -n <device-name>] [-v] [-j] [-J]",
    kLine,    "Performs firmware update with the firmware folder for the specified SAS drive",
    kEnd};

// Restricted to commands that display something. Of -C only the identify form is listed, and no
// update, erase or manage command appears, unlike in the tables for the maker's own drives.
const char* const kHardDriveRows[] = {
    "Commands for SATA drives of other makers:\n",
    kHeading, "qpxcli -L [-d] [-n <device-name>] [-r] [-s <out-filename>]",
    kLine,    "Lists the basic information for all drives available in the system",
    kHeading, "qpxcli -S [-i] [-V] [-n <device-name>] [-r] [-s <out-filename>]",
    kLine,    "Lists the SMART values of the drive",
    kHeading, "qpxcli -C -i -n <device-name> [-s <out-filename>]",
    kLine,    "Displays the parsed identify data of the drive",
    kHeading, "qpxcli -V [-a] [-v] [-r] [-s <out-filename>]",
    kLine,    "Displays the Quvera Tallyard current Version",
    kEnd};

// ---- Brief usage and the texts of the maker's field tool ---------------------

const char* const kBriefHeadingRows[] = {
    "qpxcli <Main Option> -?\n",
    kHeading,
    "Provides the detailed usage information for the specified main option\n\n",
    "NOTE: All options may not be supported by all drives\n\n"};

// Laid out without kHeading and kLine: an option cell, then text that ends in "\n". Entries are
// not all pairs, as -S is split into three elements and -U into four, so the table can only be
// printed straight through and not walked two at a time.
const char* const kBriefRows[] = {
    "  -L  ", "Lists the basic information for all drives available in the system\n",
    "  -S  ", "Lists the SMART values for the supported parameters for the quvera drives ", "\n",
    "  -M  ", "To manage the quvera drives\n",
    "  -X  ", "Performs various format operations on given Quvera drive\n",
    "  -C  ", "Displays the command output data from a specified data\n",
    "  -D  ", "Displays the Driver and Host Information for the given <device-name>\n",
    "  -F  ", "Manages the firmware update/Boot partition for Quvera drives\n",
    "  -h  ", "Displays the help usage for the quvera drives with respective to the drive type\n",
    "  -P  ", "Collects debug data from the system for each quvera drive\n",
    "  -V  ", "Displays the Quvera Tallyard current Version\n",
    "  -U  ", "Performs firmware update with the firmware folder", " ",
    "for the specified Client/SAS/NVME drive\n",
    "  -J  ", "Performs Format Unit operation on a specified SAS device\n",
    "  -N  ", "To manage the namespaces on a Quvera NVME device\n",
    "  -T  ", "Updates the UBI image in the specified Quvera PCIe drive\n",
    "  -Z  ", "Prepares the specified Quvera PCIe drive for removal\n"};

// A complete text with its own syntax line, -n entry and closing break, to be printed with nothing
// around it. The command line it describes starts with tarvex and not with qpxcli. The key given
// by -k accompanies the other requests and programs the key only when it stands alone. The options
// -b and -l form a pair: "-b 1 -l 0" unlocks boot partition 1 and "-b 1 -l 1" locks it.
const char* const kRpmbRows[] = {
    "tarvex -M -R -t <RPMB-Target> -k <Auth-Key> [-d <'WRITE'/'READ'> -a <address> [-S "
    "<sector-count>] -f <input/output-file>] [-P -k <Auth-Key>] [-b <0/1> -l <0/1> -k <Auth-Key>] "
    "-n <device-name>\n",
    kHeading, "-R",
    kLine,    "Manages the replay protected memory block (RPMB) of the NVME drive",
    kHeading, "-t <RPMB-Target>",
    kLine,    "The RPMB target of the request",
    kHeading, "-k <Auth-Key>",
    kLine,    "The authentication key (at most 32 characters); alone it programs the key",
    kHeading, "-d <'WRITE'/'READ'>",
    kLine,    "Writes the file to the RPMB, or reads the RPMB into the file",
    kHeading, "-a <address>",
    kLine,    "The RPMB address of the data transfer",
    kHeading, "-S <sector-count>",
    kLine,    "The number of sectors of the data transfer",
    kHeading, "-f <input/output-file>",
    kLine,    "The file of the data transfer",
    kHeading, "-P",
    kLine,    "Enables the boot partition protection",
    kHeading, "-b <0/1>",
    kLine,    "The boot partition whose lock is changed",
    kHeading, "-l <0/1>",
    kLine,    "Unlocks (0) or locks (1) the boot partition",
    kHeading, "-n <device-name>",
    kLine,    "The NVME drive the command works on",
    kEnd};

// Contains the syntax line but neither the global options nor a closing break, so it must be
// followed by kGlobals as DisplayBadBlockUsage does. The entries -f and -b both name output files,
// one for the erase counts of -e and one for the report of -l.
const char* const kBadBlockRows[] = {
    "tarvex -B [ -e [ -f <erasecount-file>] | -l <list-file> -b <report-file> ] [-j] -n "
    "<device-name> [-r] [-s <out-filename>]\n",
    kHeading, "-B",
    kLine,    "Reports the bad blocks of the drive",
    kHeading, "-e",
    kLine,    "Reads the erase counts of the blocks",
    kHeading, "-f <erasecount-file>",
    kLine,    "With -e: writes the erase counts into the given file",
    kHeading, "-l <list-file>",
    kLine,    "The file that lists the logical units to examine",
    kHeading, "-b <report-file>",
    kLine,    "With -l: writes the bad block report into the given file",
    kHeading, "-j",
    kLine,    "Writes the report in JSON format"};

// Keep the two meanings of -f distinct when editing: with -l the file is only compared with the
// drive, while alone its parameters are written to the drive. In the same way, -b reads a binary
// file to list it and -w writes one to the drive. The table ends with its own -n, -s and kEnd, so
// nothing may be appended to it.
const char* const kModParamRows[] = {
    "tarvex -Q [ -l [-f <Config-file> [-v]] | [[ -y | -f <Config-file> [-v]]] | -c [ -b "
    "<fconfig-binary>] | -w <fconfig-binary> | -d <mConfig-binary> ] -n <device-name> [-s "
    "<out-filename>] \n",
    kHeading, "-Q",
    kLine,    "Manages the manufacturing data of the drive",
    kHeading, "-l",
    kLine,    "Lists the manufacturing parameters of the drive",
    kHeading, "-f <Config-file>",
    kLine,    "With -l: compares the parameters with the configuration file; alone: writes",
    kLine,    "the parameters of the configuration file to the drive",
    kHeading, "-v",
    kLine,    "With -f: verbose output",
    kHeading, "-y",
    kLine,    "Modifies the system parameters of the drive",
    kHeading, "-c",
    kLine,    "Lists the factory configuration of the drive",
    kHeading, "-b <fconfig-binary>",
    kLine,    "With -c: lists the factory configuration held in the binary file",
    kHeading, "-w <fconfig-binary>",
    kLine,    "Writes the factory configuration of the binary file to the drive",
    kHeading, "-d <mConfig-binary>",
    kLine,    "Writes the manufacturing configuration of the binary file to the drive",
    kHeading, "-n <device-name>",
    kLine,    "The drive the command works on",
    kHeading, "-s <out-filename>",
    kLine,    "Logs the output of the command into the specified file.",
    kEnd};

// The complete overview: per main option its syntax line and purpose.
typedef struct _USAGE_OVERVIEW_ROW {
  // The key that PrintSyntax looks up. A flag without a syntax would leave the purpose standing
  // with no command above it.
  int nMainFlag;
  // Holds the bare sentence, without separator or line break; DisplayAllUsage supplies both.
  const char* strPurpose;
} USAGE_OVERVIEW_ROW;

// The order of the entries is the order on the screen. Every option known to GetMainOptionSyntax
// has an entry; -U is absent because it has no syntax there, and DisplayAllUsage adds it at the
// end. The sentences are copies of those in the detailed and brief texts.
const USAGE_OVERVIEW_ROW kAllRows[] = {
    {SSD_LIST_FLAG, "Lists the basic information for all drives available in the system"},
    {SSD_SMART_FLAG, "Lists the SMART values for the supported parameters for the quvera drives"},
    {SSD_MANAGE_FLAG, "To manage the quvera drives"},
    {SSD_FORMAT_FLAG, "Performs various format operations on given Quvera drive"},
    {SSD_COMMAND_DUMP_FLAG, "Displays the command output data from a specified data"},
    {SSD_DRIVER_FLAG, "Displays the Driver and Host Information for the given <device-name>"},
    {SSD_FIRMWARE_FLAG, "Manages the firmware update/Boot partition for Quvera drives"},
    {SSD_HELP_FLAG, "Displays the help usage for the quvera drives with respective to the drive type"},
    {SSD_DEBUG_FLAG, "Collects debug data from the system for each quvera drive"},
    {SSD_VERSION_FLAG, "Displays the Quvera Tallyard current Version"},
    {SSD_FORMAT_UNIT_FLAG, "Performs Format Unit operation on a specified SAS device"},
    {SSD_MANAGE_NAMESPACE_FLAG, "To manage the namespaces on a Quvera NVME device"},
    {SSD_UNIF_IMG_FLAG, "Updates the UBI image in the specified Quvera PCIe drive"},
    {SSD_SHUTDOWN_FLAG, "Prepares the specified Quvera PCIe drive for removal"},
};

}  // namespace

// Serves as the fallback for options without a text of their own. It does not print "USAGE:",
// which the functions in the usage report put out before calling it, and it needs no closing break
// because the last brief row has one.
void DisplayBriefUsage() {
  PrintRows(Rows(kBriefHeadingRows));
  PrintRows(Rows(kBriefRows));
}

void DisplayListUsage() {
  // Uses its own syntax row instead of PrintSyntax, so an edit to kListSyntax shows up in the
  // error report and the complete overview but not here.
  PrintRows(Rows(kListSyntaxRow));
  PrintRows(Rows(kListRows));
  // The array order matters: -n, -r, -s, then the break that closes the text.
  for (const USAGE_ROWS& part : kGlobals) PrintRows(part);
}

// Output comes in the order kSmartSyntax, kSmartRows, then the four shared blocks. The other
// functions with the same one-call body differ only in flag and table. The flag must match the
// table, as nothing checks that the syntax and the rows describe the same option.
void DisplaySmartUsage() { PrintUsageWithGlobals(SSD_SMART_FLAG, Rows(kSmartRows)); }

void DisplayManageUsage() {
  // Written out instead of using PrintUsageWithGlobals because -V, -v and -R are shown after the
  // global options. kManageTrailingRows closes the text itself, so kEndRows is not in the list.
  PrintUsage(SSD_MANAGE_FLAG, {Rows(kManageRows), Rows(kDeviceNameRows), Rows(kSilentRows),
                               Rows(kOutputFileRows), Rows(kManageTrailingRows)});
}

void DisplayEraseUsage() {
  // Lists the blocks by hand only to put the mandatory -n wording in place of the general one;
  // order and closing break are those of kGlobals.
  PrintUsage(SSD_FORMAT_FLAG, {Rows(kEraseRows), Rows(kRequiredDeviceNameRows), Rows(kSilentRows),
                               Rows(kOutputFileRows), Rows(kEndRows)});
}

void DisplayDriverUsage() { PrintUsageWithGlobals(SSD_DRIVER_FLAG, Rows(kDriverRows)); }

void DisplayShutdownUsage() { PrintUsageWithGlobals(SSD_SHUTDOWN_FLAG, Rows(kShutdownRows)); }

void DisplayDebugDataUsage() { PrintUsageWithGlobals(SSD_DEBUG_FLAG, Rows(kDebugDataRows)); }

void DisplayFirmwareUsage() { PrintUsageWithGlobals(SSD_FIRMWARE_FLAG, Rows(kFirmwareRows)); }

void DisplayUBIImageUsage() { PrintUsageWithGlobals(SSD_UNIF_IMG_FLAG, Rows(kUnifiedRows)); }

void DisplayVersionUsage() {
  // Skips the -n block, in line with the syntax of -V, which takes no device.
  PrintUsage(SSD_VERSION_FLAG,
             {Rows(kVersionRows), Rows(kSilentRows), Rows(kOutputFileRows), Rows(kEndRows)});
}

void DisplayCommandDumpUsage() {
  PrintUsageWithGlobals(SSD_COMMAND_DUMP_FLAG, Rows(kCommandDumpRows));
}

void DisplayClientUpdaterUsage() {
  // Prints part by part because neither helper fits: PrintUsage would find no syntax for this
  // flag, and PrintUsageWithGlobals would also repeat the -n entry that the body already has.
  PrintRows(Rows(kClientUpdaterSyntaxRow));
  PrintRows(Rows(kClientUpdaterRows));
  PrintRows(Rows(kSilentRows));
  PrintRows(Rows(kOutputFileRows));
  PrintRows(Rows(kEndRows));
}

void DisplayManageNameSpaceUsage() {
  // The NVMe form of the -n block comes directly after the body, where the general one stands in
  // other texts.
  PrintUsage(SSD_MANAGE_NAMESPACE_FLAG, {Rows(kNamespaceRows), Rows(kNamespaceDeviceRows),
                                         Rows(kSilentRows), Rows(kOutputFileRows), Rows(kEndRows)});
}

void DisplayFormatUnitUsage() {
  // Same arrangement as the erase text, with the mandatory -n block.
  PrintUsage(SSD_FORMAT_UNIT_FLAG, {Rows(kFormatUnitRows), Rows(kRequiredDeviceNameRows),
                                    Rows(kSilentRows), Rows(kOutputFileRows), Rows(kEndRows)});
}

// Passes one part only, since kHelpRows describes its own -n and ends with the closing break.
void DisplayHelpOptionUsage() { PrintUsage(SSD_HELP_FLAG, {Rows(kHelpRows)}); }

// Like the other three drive type tables, this one starts with a heading line and ends with kEnd,
// so it is printed alone, without a syntax lookup or shared blocks.
void DisplayClientDriveUsage() { PrintRows(Rows(kClientDriveRows)); }

void DisplayNVMEUsage() { PrintRows(Rows(kNvmeDriveRows)); }

void DisplaySASDriveUsage() { PrintRows(Rows(kSasDriveRows)); }

void DisplayHardDriveUsage() { PrintRows(Rows(kHardDriveRows)); }

void DisplayRPMBUsage() { PrintRows(Rows(kRpmbRows)); }

// Builds the complete overview: the brief heading, the entries of kAllRows with their syntax
// looked up by flag, and finally -U from its private row. A changed syntax line therefore appears
// here without an edit, but a new main option needs an entry in kAllRows.
void DisplayAllUsage() {
  PrintRows(Rows(kBriefHeadingRows));
  for (const USAGE_OVERVIEW_ROW& row : kAllRows) {
    PrintSyntax(row.nMainFlag);
    // The syntax already ended its line and kLine begins with a break, so an empty line stands
    // between command and purpose. The two breaks at the end close the line and leave an empty one
    // before the next command.
    printf("%s%s\n\n", kLine, row.strPurpose);
  }
  // Follows the same layout by hand, with a single break at the end because no entry comes after
  // it.
  PrintRows(Rows(kClientUpdaterSyntaxRow));
  printf("%s%s\n", kLine,
         "Performs firmware update with the firmware folder for the specified Client/SAS/NVME "
         "drive");
}

void DisplayBadBlockUsage() {
  PrintRows(Rows(kBadBlockRows));
  // Supplies the -n, -r and -s entries and the final break that kBadBlockRows leaves out.
  for (const USAGE_ROWS& part : kGlobals) PrintRows(part);
}

void DisplayModParamUsage() { PrintRows(Rows(kModParamRows)); }

void DisplayEventUsage() {
  // Prints only the shared options, with no syntax line or body before them, so the output begins
  // with an empty line.
  for (const USAGE_ROWS& part : kGlobals) PrintRows(part);
}

void DisplayReportUsage() {}

void DisplayNewEventUsage() {}

void DisplayPanicUsage() {}

void DisplaySuperClientUpdateUsage() {}

void DisplayAuthLCUsage() {}
