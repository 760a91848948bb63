// qpxcli -F and -T against the demonstration host: updates whose result a
// second run lists, refusals that leave every slot as it was, the revision
// listing's final status over failed, busy and unreadable rows, and
// commits the drive rejects.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/drive_entry.h"
#include "sim/host_templates.h"
#include "sim/json_util.h"
#include "sim_fixture.h"

namespace {

// The 40-character SAS name and the 92-character SATA name below also fix the column arithmetic of
// the listing tests, so a change of length here changes the padding expected there.
const char kSas[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
const char kSata[] =
    "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";

// Searches the drives array in order for the id. The result points into pRoot's tree, so it must
// not be deleted and is valid only as long as that tree is.
cJSON* DriveEntry(cJSON* pRoot, const std::string& id) {
  cJSON* pDrive = nullptr;
  cJSON_ArrayForEach(pDrive, cJSON_GetObjectItemCaseSensitive(pRoot, "drives")) {
    if (sim::JsonText(pDrive, "id") == id) return pDrive;
  }
  // cJSON's add functions quietly do nothing on a null object. Returning null for a mistyped id
  // would therefore let a test run without its setup; the exception stops it instead.
  throw std::runtime_error("no drive " + id);
}

// Tells the simulated drive which image it takes: nSize is the size in bytes and strFirmware the
// revision that a slot shows once the image is in. The size has to match the file from WriteImage:
// with 65536 here, RejectedCommitsFail gets status 50 for a file of 4096 bytes.
void SetMicrocode(cJSON* pRoot, const std::string& id, int nSize, const char* strFirmware) {
  cJSON* pMicrocode = cJSON_CreateObject();
  cJSON_AddNumberToObject(pMicrocode, "size", nSize);
  cJSON_AddStringToObject(pMicrocode, "firmware", strFirmware);
  // Ownership of the new object passes to the drive's entry. The add does not look for an existing
  // key, so a second call for the same drive would leave two members, and a lookup finds the
  // first.
  cJSON_AddItemToObject(DriveEntry(pRoot, id), "microcode", pMicrocode);
}

// A fault object of the drive, parsed from JSON text.
void SetFaults(cJSON* pRoot, const std::string& id, const char* strFaults) {
  // Malformed text parses to null, which cJSON declines to add, so a typing error in a fault
  // string shows up only as a drive that runs without faults.
  cJSON_AddItemToObject(DriveEntry(pRoot, id), "faults", cJSON_Parse(strFaults));
}

// Creates the image inside the host's folder, so the host must exist first. The same name used
// twice on one host overwrites the earlier file.
std::string WriteImage(const simtest::SimHost& host, const char* strName, size_t nSize) {
  const std::string path = host.Folder() + "/" + strName;
  std::ofstream out(path, std::ios::binary);
  // The bytes run 3, 10, 17 and so on modulo 256. As 7 is odd, all 256 values occur before the
  // pattern repeats. The stream is closed on return, so the whole file is on disk before qpxcli
  // opens it.
  for (size_t i = 0; i < nSize; ++i) out.put(static_cast<char>(i * 7 + 3));
  return path;
}

// The slot revisions of a drive as the simulated drive keeps them.
std::vector<std::string> SlotRevisions(const std::string& id) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  // An unknown id gives an empty list, which differs from every list the tests expect and so fails
  // the comparison.
  if (!sim::FindDriveById(id, &ref)) return {};
  std::vector<std::string> out;
  const cJSON* pSlot = nullptr;
  // Index 0 is slot 1. An empty slot stays in the list as an empty string, so the length is the
  // slot count: three entries for nvme1, two for nvme0.
  cJSON_ArrayForEach(pSlot, sim::JsonItem(ref.pEntry, "firmware_slots")) out.push_back(pSlot->valuestring);
  return out;
}

// The opcodes asked for are 0x11, Firmware Image Download, and 0x10, Firmware Commit. Callers
// clear the trace before the run, so that the count covers only that run.
int CountNvme(const simtest::SimHost& host, int nOpcode) {
  int n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    if (r.nOpcode == nOpcode) ++n;
  return n;
}

// Runs silenced (-r) with the output copied to a file of the host folder
// (-s): the exit status and the text the run showed.
struct SilentRun {
  int nExitStatus;
  // Empty when the run wrote no output file, so a text expectation then fails rather than the
  // read.
  std::string strText;
};

// For tests that need the messages of a run with -r. args is taken by value because the three
// extra arguments are appended to it.
SilentRun RunSilenced(const simtest::SimHost& host, std::vector<std::string> args) {
  // The counter lives as long as the test program, giving out1.txt, out2.txt and so on, so a run
  // can't be credited with text left by an earlier one on the same host.
  static int nRun = 0;
  const std::string output = host.Folder() + "/out" + std::to_string(++nRun) + ".txt";
  args.insert(args.end(), {"-r", "-s", output});
  const e2e::RunResult result = e2e::RunQpxcli(args);
  std::ifstream in(output);
  // Read character by character from the buffer, which keeps blank lines and trailing spaces; the
  // expected texts include them.
  return {result.nExitStatus, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

// Matches anywhere in the output. Callers anchor the text themselves with a leading space or
// newline and a closing newline, so that a revision counts only at the end of a row.
bool Has(const e2e::RunResult& result, const std::string& text) {
  return result.strOut.find(text) != std::string::npos;
}

TEST(FirmwareCommand, ListsEveryDriveWithTheActiveSlotRevision) {
  simtest::SimHost host;
  const e2e::RunResult result = e2e::RunQpxcli({"-F"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strOut;
  // The widest name (a SATA T10 name of 92 characters) sets the revision
  // column: 92 + 8 = 100.
  EXPECT_TRUE(Has(result, "Device Name" + std::string(89, ' ') + "FW-Rev\n")) << result.strOut;
  // Each name is padded to the same 100 columns: 6 + 94 for vmhba1 and vmhba2, 40 + 60 for the SAS
  // name, 11 + 89 for the heading.
  EXPECT_TRUE(Has(result, "\nvmhba1" + std::string(94, ' ') + "ERFM11.1\n")) << result.strOut;
  EXPECT_TRUE(Has(result, "\nvmhba2" + std::string(94, ' ') + "EDFK21.3\n")) << result.strOut;
  EXPECT_TRUE(Has(result, std::string(kSas) + std::string(60, ' ') + "C3A0\n")) << result.strOut;
  EXPECT_TRUE(Has(result, "\nFirmware version retrieved successfully\nCMD_STATUS   : Success")) << result.strOut;
}

TEST(FirmwareCommand, NvmeListingShowsTheActiveSlotNotTheIdentifyRevision) {
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    // Only the active slot number changes. Slot 2 holds ERFM11.0 and slot 1 ERFM11.1, so the
    // revision listed tells which slot was read. The item is replaced, not added, because a second
    // active_slot member would be hidden behind the first.
    cJSON_ReplaceItemInObjectCaseSensitive(DriveEntry(pRoot, "nvme0"), "active_slot", cJSON_CreateNumber(2));
  });
  host.ClearTrace();
  const e2e::RunResult result = e2e::RunQpxcli({"-F", "-n", "vmhba1"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strOut;
  // With one short name the column is wider than the name plus 8, which would be 14, so the widest
  // name alone does not set the width here.
  EXPECT_TRUE(Has(result, "Device Name           FW-Rev\nvmhba1                ERFM11.0\n")) << result.strOut;
  EXPECT_TRUE(Has(result, "Device Name  : vmhba1\nFirmware version retrieved successfully")) << result.strOut;
}

// The listing's final status over rows that are listed, failed when the
// table was filled, busy, or whose slot log cannot be read; later rows
// never clear an earlier failure.
TEST(FirmwareCommand, ListingStatusOverFailedRows) {
  // Faults name the command in decimal. Opcode 2 is Get Log Page and sub 3 the firmware slot log;
  // opcode 6 is Identify and sub 1 the controller data.
  const char* kSlotLogFails = R"({"fail": [{"nvme_opcode": 2, "sub": 3}]})";
  const char* kIdentifyFails = R"({"fail": [{"nvme_opcode": 6, "sub": 1}]})";
  const char* kBusy = R"({"busy": true})";
  struct Case {
    const char* strName;
    const char* strSata1;  // faults of the SATA drive (listed first), vmhba1 and vmhba2
    const char* strNvme0;
    const char* strNvme1;
    int nStatus;
    std::vector<const char*> listed;  // rows of the table
  };
  // A single failed row gives its own status: 47 for a failed read, 33 for a busy drive. Two
  // failed rows give 155, whether the kinds are alike (47 and 47) or mixed (33 and 47). The
  // failure is placed first, last and in between to show that a later good row does not reset the
  // status.
  const std::vector<Case> cases = {
      {"all listed", nullptr, nullptr, nullptr, 0, {"H8DC0412", "ERFM11.1", "EDFK21.3"}},
      {"first slot log fails", nullptr, kSlotLogFails, nullptr, 47, {"H8DC0412", "EDFK21.3"}},
      {"last slot log fails", nullptr, nullptr, kSlotLogFails, 47, {"H8DC0412", "ERFM11.1"}},
      {"stored failure, later reads succeed", nullptr, kIdentifyFails, nullptr, 47, {"H8DC0412", "EDFK21.3"}},
      {"two slot logs fail", nullptr, kSlotLogFails, kSlotLogFails, 155, {"H8DC0412"}},
      {"stored failure and a slot log", nullptr, kIdentifyFails, kSlotLogFails, 155, {"H8DC0412"}},
      {"one busy drive", kBusy, nullptr, nullptr, 33, {"ERFM11.1", "EDFK21.3"}},
      {"busy drive and a slot log", kBusy, nullptr, kSlotLogFails, 155, {"ERFM11.1"}},
  };
  const std::vector<const char*> all = {"H8DC0412", "ERFM11.1", "EDFK21.3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    // Starts without drives and copies in three from the demonstration host, so that no other row
    // can affect the final status.
    simtest::SimHost host(R"({"drives": []})", [&](cJSON* pRoot) {
      cJSON* pDemo = cJSON_Parse(sim::TemplateText("demo"));
      cJSON* pDrives = cJSON_GetObjectItemCaseSensitive(pRoot, "drives");
      for (const char* id : {"sata1", "nvme0", "nvme1"}) {
        // A deep copy is needed: a cJSON item belongs to one parent, and the demo tree is deleted
        // below while the copies live on in pRoot.
        cJSON_AddItemToArray(pDrives, cJSON_Duplicate(DriveEntry(pDemo, id), true));
      }
      cJSON_Delete(pDemo);
      // A null fault string leaves the drive without a faults member, that is, working normally.
      if (c.strSata1) SetFaults(pRoot, "sata1", c.strSata1);
      if (c.strNvme0) SetFaults(pRoot, "nvme0", c.strNvme0);
      if (c.strNvme1) SetFaults(pRoot, "nvme1", c.strNvme1);
    });
    const e2e::RunResult result = e2e::RunQpxcli({"-F"});
    EXPECT_EQ(result.nExitStatus, c.nStatus) << result.strOut;
    // The table and the final status block after it.
    const std::string table = result.strOut.substr(result.strOut.find("FW-Rev\n"));
    // Looked for only from the heading onwards, so a message printed ahead of the table can't
    // satisfy it.
    const char* strFinal = c.nStatus == 0 ? "\nFirmware version retrieved successfully\nCMD_STATUS"
                                          : "\nGetting the firmware version is failed\nCMD_STATUS";
    EXPECT_NE(table.find(strFinal), std::string::npos) << table;
    // The space and newline after the number keep a longer code that merely begins with the same
    // digits from matching.
    EXPECT_NE(table.find("STATUS_CODE  : " + std::to_string(c.nStatus) + " \n"), std::string::npos) << table;
    for (const char* strRevision : all) {
      const bool bListed = std::find(c.listed.begin(), c.listed.end(), std::string(strRevision)) != c.listed.end();
      // Compares two booleans, so it fails both for a missing row and for a row that should have
      // been left out.
      EXPECT_EQ(table.find(std::string(" ") + strRevision + "\n") != std::string::npos, bListed) << strRevision;
    }
  }
}

// An update, then a second run that lists the new revision; the drive got
// the image once and one commit.
TEST(FirmwareCommand, UpdatesShowInTheNextListing) {
  struct Case {
    const char* strDrive;
    const char* strDevice;
    const char* strRevision;
    std::vector<std::string> args;  // after the image
  };
  const std::vector<Case> cases = {
      {"nvme1", "vmhba2", "EDFK21.4", {"-F", "-U"}},
      {"sas0", kSas, "C3A1", {"-F", "-U"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strDevice);
    simtest::SimHost host("demo", [&](cJSON* pRoot) { SetMicrocode(pRoot, c.strDrive, 65536, c.strRevision); });
    const std::string image = WriteImage(host, "fw.bin", 65536);
    host.ClearTrace();
    std::vector<std::string> args = c.args;
    // The image path goes directly behind the case's own arguments, so these must end with the
    // option that takes it, here -U.
    args.insert(args.end(), {image, "-n", c.strDevice, "-r"});
    const e2e::RunResult update = e2e::RunQpxcli(args);
    EXPECT_EQ(update.nExitStatus, 0) << update.strOut;
    if (std::string(c.strDrive) == "nvme1") {
      // Downloads may come in pieces of any size; only their sum is checked. A total of 65536
      // means that the image went over once, neither cut short nor repeated.
      uint64_t ullBytes = 0;
      for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
        if (r.nOpcode == 0x11) ullBytes += r.ullLength;
      EXPECT_EQ(ullBytes, 65536u);
      EXPECT_EQ(CountNvme(host, 0x10), 1);
      // On vmhba2 the update replaces slot 1 and leaves the two empty slots empty, unlike vmhba1
      // in the next test, where the other slot is written.
      EXPECT_EQ(SlotRevisions("nvme1"), (std::vector<std::string>{"EDFK21.4", "", ""}));
    }
    const e2e::RunResult listing = e2e::RunQpxcli({"-F", "-n", c.strDevice});
    EXPECT_EQ(listing.nExitStatus, 0) << listing.strOut;
    EXPECT_TRUE(Has(listing, std::string(" ") + c.strRevision + "\n")) << listing.strOut;
  }
}

TEST(FirmwareCommand, UpdateTextsAndTheSlotWrittenOnAP8M60) {
  // vmhba1 runs slot 1 of two: its model writes slot 2 by default.
  simtest::SimHost host("demo", [](cJSON* pRoot) { SetMicrocode(pRoot, "nvme0", 65536, "ERFM12.0"); });
  const std::string image = WriteImage(host, "fw.bin", 65536);
  const SilentRun result = RunSilenced(host, {"-F", "-U", image, "-n", "vmhba1"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strText;
  const std::string& text = result.strText;
  EXPECT_NE(text.find("\nTrying to update current firmware for vmhba1. \n\nFirmware update for vmhba1 will take a "
                      "few minutes to complete.\nPlease wait\n"),
            std::string::npos)
      << text;
  // The commit took and asks for a reset: 59 in the block, exit status 0.
  EXPECT_NE(text.find("Firmware update operation completed successfully.\nRestart the server for the downloaded "
                      "microcode to take effect.\n\nCMD_STATUS"),
            std::string::npos)
      << text;
  // Slot 1 keeps the running ERFM11.1; the new image replaces ERFM11.0 in slot 2.
  EXPECT_EQ(SlotRevisions("nvme0"), (std::vector<std::string>{"ERFM11.1", "ERFM12.0"}));
}

TEST(FirmwareCommand, SataDownloadKeptThenActivated) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { SetMicrocode(pRoot, "sata1", 65536, "H8DC0413"); });
  const std::string image = WriteImage(host, "fw.bin", 65536);
  const e2e::RunResult kept = e2e::RunQpxcli({"-F", "-U", image, "-l", "-n", kSata, "-r"});
  EXPECT_EQ(kept.nExitStatus, 0) << kept.strOut;
  // The old revision is still listed, which shows that -l stored the image without activating it.
  EXPECT_TRUE(Has(e2e::RunQpxcli({"-F", "-n", kSata}), " H8DC0412\n"));
  // Needed because ATA uses opcode 0x92, DOWNLOAD MICROCODE, for the transfer as well as for the
  // activation. Without clearing, the commands of the first run would fail the features check
  // below.
  host.ClearTrace();
  const e2e::RunResult activated = e2e::RunQpxcli({"-F", "-A", "-n", kSata, "-r"});
  EXPECT_EQ(activated.nExitStatus, 0) << activated.strOut;
  int nActivations = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("ata"))
    if (r.nOpcode == 0x92) {
      EXPECT_EQ(r.strTaskFile.substr(0, 2), "0f");  // features 0Fh: activate the kept image
      ++nActivations;
    }
  // The check inside the loop passes when no such command was sent at all, so the count is tested
  // too.
  EXPECT_EQ(nActivations, 1);
  EXPECT_TRUE(Has(e2e::RunQpxcli({"-F", "-n", kSata}), " H8DC0413\n"));
}

// Refusals: the status and text, no download or commit sent, and every
// slot as it was.
TEST(FirmwareCommand, RefusalsLeaveEverySlotAsItWas) {
  struct Case {
    const char* strName;
    const char* strFaults;  // nvme1's fault object, or null
    bool bReadOnlySlot1;
    const char* strPciDevice;       // nvme1's PCI device id instead of its own, or null
    std::vector<std::string> args;  // "IMG" is the image
    int nStatus;                    // -1: any failure (the drive layer's answer)
    std::vector<std::string> texts;
  };
  // Slot limits depend on the drive: vmhba1 has two slots and refuses slot 1 for an update, while
  // vmhba2 has three, so 4 is out of range. Slot 3 of vmhba2 exists but is empty, which gives 6
  // instead of 41 under the same message. An unreadable slot log ends a slot change with 47 but an
  // update with 24.
  const std::vector<Case> cases = {
      {"slot below the P8M60 range", nullptr, false, nullptr, {"-F", "-U", "IMG", "-n", "vmhba1", "-S", "1"}, 41,
       {"\nInvalid FW Slot selected\n", "Firmware update operation failed"}},
      {"slot above the slot count", nullptr, false, nullptr, {"-F", "-U", "IMG", "-n", "vmhba2", "-S", "4"}, 41,
       {"\nInvalid FW Slot selected\n"}},
      {"read-only slot 1", nullptr, true, nullptr, {"-F", "-U", "IMG", "-n", "vmhba2", "-S", "1"}, 41,
       {"Trying to update firmware on read - only FW slot", "Firmware update operation failed"}},
      {"unified image below the P8M60 range", nullptr, false, nullptr, {"-T", "IMG", "-n", "vmhba1", "-i", "1"}, 41,
       {"\nInvalid FW Slot selected\n", "Unified image update operation failed"}},
      {"empty slot made active", nullptr, false, nullptr, {"-F", "-S", "3", "-n", "vmhba2"}, 6,
       {"\nInvalid FW Slot selected\n", "Active FW Slot set Failed.\nCMD_STATUS   : Invalid Parameter"}},
      {"slot log unreadable for a slot change", R"({"fail": [{"nvme_opcode": 2, "sub": 3}]})", false, nullptr,
       {"-F", "-S", "1", "-n", "vmhba2"}, 47, {"Active FW Slot set Failed."}},
      {"slot log unreadable for an update", R"({"fail": [{"nvme_opcode": 2, "sub": 3}]})", false, nullptr,
       {"-F", "-U", "IMG", "-n", "vmhba2"}, 24,
       {"\nGetting the firmware log information log failed.\n", "Unified image update operation failed"}},
      {"download and keep on NVMe", nullptr, false, nullptr, {"-F", "-U", "IMG", "-l", "-n", "vmhba2"}, 18,
       {"This command is not supported for the drive\n"}},
      {"component select ALL on a P8S90", nullptr, false, nullptr, {"-F", "-U", "IMG", "-m", "ALL", "-n", "vmhba2"},
       18, {"\nDevice Name  : vmhba2\nThis command is not supported by the drive!\nCMD_STATUS"}},
      {"boot partition on a model without one", nullptr, false, nullptr, {"-F", "-B", "IMG", "-n", "vmhba2"}, 18,
       {"This command is not supported for the drive\n"}},
      {"boot partition the host cannot reach", nullptr, false, "0x6001", {"-F", "-B", "IMG", "-S", "1", "-n", "vmhba2"},
       -1, {"\nTrying to update boot partition image for vmhba2. \n", "\nBoot image update operation failed\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host("demo", [&](cJSON* pRoot) {
      // The drive is given an image of the matching size, so that unchanged slots come from the
      // refusal and not from a file the drive would have turned down.
      SetMicrocode(pRoot, "nvme1", 65536, "EDFK21.4");
      if (c.strFaults) SetFaults(pRoot, "nvme1", c.strFaults);
      if (c.bReadOnlySlot1) cJSON_AddTrueToObject(DriveEntry(pRoot, "nvme1"), "slot1_read_only");
      if (c.strPciDevice) {
        cJSON* pPci = cJSON_GetObjectItemCaseSensitive(DriveEntry(pRoot, "nvme1"), "pci");
        cJSON_ReplaceItemInObjectCaseSensitive(pPci, "device", cJSON_CreateString(c.strPciDevice));
      }
    });
    const std::string image = WriteImage(host, "fw.bin", 65536);
    std::vector<std::string> args;
    // The path depends on the host's folder, which is new for each case, so the table holds a
    // marker that is replaced here.
    for (const std::string& a : c.args) args.push_back(a == "IMG" ? image : a);
    host.ClearTrace();
    const SilentRun refused = RunSilenced(host, args);
    if (c.nStatus < 0) {
      EXPECT_NE(refused.nExitStatus, 0);
    } else {
      EXPECT_EQ(refused.nExitStatus, c.nStatus);
    }
    for (const std::string& text : c.texts) EXPECT_NE(refused.strText.find(text), std::string::npos) << text << "\n" << refused.strText;
    // Neither count can be negative, so a sum of 0 means that neither a download nor a commit was
    // sent.
    EXPECT_EQ(CountNvme(host, 0x11) + CountNvme(host, 0x10), 0);
    // Both NVMe drives are checked in every case, which also catches a write that went to the
    // drive not named in the arguments.
    EXPECT_EQ(SlotRevisions("nvme0"), (std::vector<std::string>{"ERFM11.1", "ERFM11.0"}));
    EXPECT_EQ(SlotRevisions("nvme1"), (std::vector<std::string>{"EDFK21.3", "", ""}));
  }
}

// Component select on a P8S90: the image downloaded into slot 2 without a
// commit, then one commit of slot 2 carrying the select in CDW12.
TEST(FirmwareCommand, ComponentSelectCommitsSlot2WithTheSelect) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { SetMicrocode(pRoot, "nvme1", 65536, "EDFK21.4"); });
  const std::string image = WriteImage(host, "fw.bin", 65536);
  host.ClearTrace();
  const SilentRun result = RunSilenced(host, {"-F", "-U", image, "-m", "oob", "-n", "vmhba2"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strText;
  EXPECT_NE(result.strText.find("\nSetting Active FW slot will take a few seconds to complete. \nPlease wait.\n"),
            std::string::npos)
      << result.strText;
  std::vector<std::string> commits;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    if (r.nOpcode == 0x10) commits.push_back(r.strBytes);
  // Asserted, not just expected, because the lines below index the first commit.
  ASSERT_EQ(commits.size(), 1u);
  // CDW10 (bytes 40-43): slot 2 in bits 2:0, commit action 3 in bits 5:3 (the
  // drive activates without a reset); CDW12 (bytes 48-51): 18, out-of-band
  // and firmware components.
  EXPECT_EQ(commits[0].substr(80, 8), "1a000000");
  // The entry is hex text with two digits a byte, so byte 40 starts at character 80 and byte 48 at
  // 96, lowest byte first. Action 3 and slot 2 give 3 * 8 + 2 = 26, or 1a; the select 18 is 12 in
  // hex.
  EXPECT_EQ(commits[0].substr(96, 8), "12000000");
  EXPECT_EQ(SlotRevisions("nvme1"), (std::vector<std::string>{"EDFK21.3", "EDFK21.4", ""}));
}

TEST(FirmwareCommand, DeclinedConfirmationChangesNothing) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { SetMicrocode(pRoot, "nvme1", 65536, "EDFK21.4"); });
  const std::string image = WriteImage(host, "fw.bin", 65536);
  host.ClearTrace();
  // Standard input is empty: the question gets no answer.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-F", "-U", image, "-n", "vmhba2"}, {"-T", image, "-n", "vmhba2"}}) {
    // Run without -r, unlike the other updates here, because the question has to appear. A missing
    // answer counts as a refusal and ends with 156.
    const e2e::RunResult result = e2e::RunQpxcli(args);
    EXPECT_EQ(result.nExitStatus, 156) << result.strOut;
    EXPECT_TRUE(Has(result, "Are you sure you want to continue(Y|N):")) << result.strOut;
    EXPECT_TRUE(Has(result, "operation failed\nCMD_STATUS   : Command aborted by the user")) << result.strOut;
  }
  // The trace is cleared once ahead of the loop, so this covers both commands together.
  EXPECT_EQ(CountNvme(host, 0x11) + CountNvme(host, 0x10), 0);
  EXPECT_EQ(SlotRevisions("nvme1"), (std::vector<std::string>{"EDFK21.3", "", ""}));
}

// A slot switch activates the image the slot holds: the listing shows it
// and the slots keep their images.
TEST(FirmwareCommand, SlotSwitchActivatesTheSlotsImage) {
  simtest::SimHost host;
  host.ClearTrace();
  const SilentRun result = RunSilenced(host, {"-F", "-S", "2", "-n", "vmhba1"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strText;
  EXPECT_NE(result.strText.find("Active FW Slot set successfully!"), std::string::npos) << result.strText;
  // A switch sends no image: the drive activates what slot 2 already holds.
  EXPECT_EQ(CountNvme(host, 0x11), 0);
  EXPECT_EQ(SlotRevisions("nvme0"), (std::vector<std::string>{"ERFM11.1", "ERFM11.0"}));
  const e2e::RunResult listing = e2e::RunQpxcli({"-L", "-n", "vmhba1"});
  // Slot 1 holds ERFM11.1 and slot 2 ERFM11.0, so this revision can only come from the switch to
  // slot 2.
  EXPECT_TRUE(Has(listing, "FW-Rev               : ERFM11.0")) << listing.strOut;
}

// Commits the drive rejects are failures with the drive's reason, and
// change no slot.
TEST(FirmwareCommand, RejectedCommitsFail) {
  struct Case {
    const char* strName;
    const char* strFaults;
    // 0 where the arguments have no image; the size is then never used.
    int nImageSize;
    std::vector<std::string> args;
    int nStatus;
    const char* strText;
  };
  // In the faults, opcode 16 is 0x10, Firmware Commit, and sct and sc form the code in the case
  // name: type 1 with code 6 is 106h. The tool turns 106h into 41, the status it also gives when
  // it refuses a slot itself, and 107h into 50.
  const std::vector<Case> cases = {
      {"slot change answered 106h", R"({"fail": [{"nvme_opcode": 16, "sct": 1, "sc": 6}]})", 0,
       {"-F", "-S", "2", "-n", "vmhba1"}, 41, "Active FW Slot set Failed."},
      {"image of the wrong size: 107h", nullptr, 4096, {"-F", "-U", "IMG", "-n", "vmhba1"}, 50,
       "Firmware update operation failed"},
      {"unified image answered 107h", R"({"fail": [{"nvme_opcode": 16, "sct": 1, "sc": 7}]})", 65536,
       {"-T", "IMG", "-n", "vmhba1"}, 50, "Unified image update operation failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host("demo", [&](cJSON* pRoot) {
      SetMicrocode(pRoot, "nvme0", 65536, "ERFM12.0");
      if (c.strFaults) SetFaults(pRoot, "nvme0", c.strFaults);
    });
    std::vector<std::string> args;
    // The image is written only when the arguments ask for one, at the size of the case: 4096
    // bytes against the 65536 the drive takes gives the rejected image.
    for (const std::string& a : c.args) args.push_back(a == "IMG" ? WriteImage(host, "fw.bin", c.nImageSize) : a);
    const SilentRun result = RunSilenced(host, args);
    EXPECT_EQ(result.nExitStatus, c.nStatus);
    EXPECT_NE(result.strText.find(c.strText), std::string::npos) << result.strText;
    EXPECT_EQ(SlotRevisions("nvme0"), (std::vector<std::string>{"ERFM11.1", "ERFM11.0"}));
  }
}

TEST(UnifiedImageCommand, WritesTheActiveSlot) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { SetMicrocode(pRoot, "nvme1", 65536, "EDFK21.4"); });
  const std::string image = WriteImage(host, "fw.bin", 65536);
  const SilentRun result = RunSilenced(host, {"-T", image, "-n", "vmhba2"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strText;
  const std::string& text = result.strText;
  EXPECT_NE(text.find("\nAbout to update firmware on NVME device vmhba2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Unified image update operation completed successfully.\nPower cycle the server"),
            std::string::npos)
      << text;
  // The active slot 1 is overwritten in place, so the earlier EDFK21.3 is no longer held in any
  // slot.
  EXPECT_EQ(SlotRevisions("nvme1"), (std::vector<std::string>{"EDFK21.4", "", ""}));
}

}  // namespace
