// qpxcli -N on the simulated NVMe drives: the namespace listing, create,
// delete and format with their refusals and the host state after, and the
// zone operations of a zoned namespace.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/drive_entry.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim_fixture.h"

namespace {

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The search resumes one character after each hit rather than after its end, so overlapping hits
// count too: "aa" occurs twice in "aaa". The callers pass pieces that cannot overlap themselves.
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A run silenced with -r whose text is read back from its -s file.
struct SilentRun {
  int nExitStatus;
  std::string strText;
};

// Takes the arguments by value because it appends to them. The static counter gives each run in
// this process its own file name, so the text read back cannot be left over from an earlier run.
// If the program writes no file, the text is empty and the caller's Has check fails.
SilentRun RunSilenced(const simtest::SimHost& host, std::vector<std::string> args) {
  static int nRun = 0;
  const std::string output = host.Folder() + "/ns" + std::to_string(++nRun) + ".txt";
  args.insert(args.end(), {"-r", "-s", output});
  const e2e::RunResult result = e2e::RunQpxcli(args);
  std::ifstream in(output);
  return {result.nExitStatus, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

// The index counts NVMe drives alone, in the order of the drives array: the type test comes first,
// so n does not advance for other drives. In these tests index 0 is vmhba1 (nvme0) and index 1 is
// vmhba2 (nvme1). Returns null past the last one.
cJSON* NvmeEntry(cJSON* root, int nIndex) {
  int n = 0;
  cJSON* d = nullptr;
  cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
    if (sim::JsonText(d, "type") == "nvme" && n++ == nIndex) return d;
  }
  return nullptr;
}

// The cJSON getters accept null and return null, so a drive that is not there, or one without
// namespaces, gives null here instead of a crash.
cJSON* FirstNamespace(cJSON* root, int nDrive) {
  return cJSON_GetArrayItem(cJSON_GetObjectItem(NvmeEntry(root, nDrive), "namespaces"), 0);
}

// Resets the simulator's state in the test process before it looks the drive up, so the answer is
// meant to reflect what the run before it left. The pointer belongs to that state: finish with it
// before calling this or UnclaimedPaths again, since both reset.
const cJSON* DriveState(const char* strId) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  return sim::FindDriveById(strId, &ref) ? ref.pEntry : nullptr;
}

size_t UnclaimedPaths() {
  sim::ResetHost();
  return static_cast<size_t>(cJSON_GetArraySize(sim::JsonItem(sim::State(), "unclaimed_paths")));
}

// Compares the opcode number and nothing else, so it counts refused or failed commands as well if
// they are in the trace, and it covers everything since the last ClearTrace.
int CountOpcode(const simtest::SimHost& host, int nOpcode) {
  int n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) n += r.nOpcode == nOpcode ? 1 : 0;
  return n;
}

constexpr int kFormatNvm = 0x80;
// Create and delete share this opcode and differ in the select field. Attach and detach go out as
// 15h, so they do not add to a count of this one.
constexpr int kNamespaceManagement = 0x0D;

TEST(NamespaceCommand, ListsNamespacesAndFormats) {
  simtest::SimHost host;
  const e2e::RunResult named = e2e::RunQpxcli({"-N", "-l", "-n", "vmhba1"});
  EXPECT_EQ(named.nExitStatus, 0) << named.strOut;
  EXPECT_TRUE(Has(named.strOut, "Namespace Count        : 1\n")) << named.strOut;
  EXPECT_TRUE(Has(named.strOut, "Namespace EUI          : 0xE83A970000418001\n")) << named.strOut;
  // 7,501,476,528 blocks of 512 bytes.
  EXPECT_TRUE(Has(named.strOut, "Total Size             : 3840755982336 bytes\n")) << named.strOut;
  // The heading, the column titles and the rule are matched as one string, which pins their order
  // and that nothing comes between them.
  EXPECT_TRUE(Has(named.strOut, "Supported LBA Format List:\nIndex    -    LBA Format\n-----         ----------\n"))
      << named.strOut;
  EXPECT_TRUE(Has(named.strOut, "    1    -    LBA Data Size: 4096,  MetaData Size: 0,  Relative Performance: Best\n"))
      << named.strOut;
  EXPECT_TRUE(Has(named.strOut, "Device Name  : vmhba1\nSuccessfully listed namespace details")) << named.strOut;

}

// A namespace id takes one byte in the drive record: a drive with more
// namespaces than that lists what it can, says that the rest are not
// shown, and fails.
TEST(NamespaceCommand, NamespacesBeyondTheRecordAreSaidAndFail) {
  const std::string strNotShown = "\nNot every namespace of vmhba1 is shown: ";
  // 255 is the highest id one byte holds and must list without complaint; 256 is the first count
  // that does not fit.
  for (const int nNamespaces : {255, 256}) {
    simtest::SimHost host("demo", [nNamespaces](cJSON* root) {
      cJSON* pDrive = NvmeEntry(root, 0);
      // cJSON_ReplaceItemInObject replaces a member that exists and does not add one, so the
      // template drive must already have "nn" and "namespaces". 1024 keeps both counts within what
      // the controller allows.
      cJSON_ReplaceItemInObject(pDrive, "nn", cJSON_CreateNumber(1024));
      cJSON* pList = cJSON_CreateArray();
      for (int n = 1; n <= nNamespaces; ++n) {
        cJSON* pNamespace = cJSON_CreateObject();
        cJSON_AddNumberToObject(pNamespace, "id", n);
        cJSON_AddNumberToObject(pNamespace, "blocks", 1000);
        cJSON_AddItemToArray(pList, pNamespace);
      }
      // The drive entry takes ownership of the list and frees the one it replaces, so nothing here
      // deletes pList.
      cJSON_ReplaceItemInObject(pDrive, "namespaces", pList);
    });
    const e2e::RunResult r = e2e::RunQpxcli({"-N", "-l", "-n", "vmhba1"});
    // Expected for both counts: with 256 namespaces the listing must stop at 255, not wrap to 0 as
    // a byte would.
    EXPECT_TRUE(Has(r.strOut, "Namespace Count        : 255\n")) << nNamespaces << r.strOut;
    EXPECT_TRUE(Has(r.strOut, "\nNamespace ID           : 255\n")) << nNamespaces;
    if (nNamespaces == 255) {
      EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
      EXPECT_FALSE(Has(r.strOut, strNotShown)) << r.strOut;
    } else {
      EXPECT_EQ(r.nExitStatus, 4) << r.strOut;
      EXPECT_TRUE(Has(r.strOut, strNotShown)) << r.strOut;
      EXPECT_TRUE(Has(r.strOut, "Device Name  : vmhba1\nListing the namespace details failed\nCMD_STATUS   : "
                                "Insufficient Buffer \nSTATUS_CODE  : 4 \n"))
          << r.strOut;
    }
  }
}

TEST(NamespaceCommand, FormatListsPairsAndRefusesWithoutSending) {
  simtest::SimHost host;
  // Drops what is in the trace so far, so that the zero count at the end speaks for the runs of
  // this test.
  host.ClearTrace();
  // With -f but neither -g nor -m, the command lists the supported pairs and formats nothing.
  const e2e::RunResult pairs = e2e::RunQpxcli({"-N", "-f", "1", "-n", "vmhba1"});
  EXPECT_EQ(pairs.nExitStatus, 0) << pairs.strOut;
  EXPECT_TRUE(Has(pairs.strOut, "This device only supports the following LBA/Metadata pairs:\n\nLBA Data Size: 512,  "
                                "MetaData Size: 0\nLBA Data Size: 4096,  MetaData Size: 0\n"))
      << pairs.strOut;
  EXPECT_TRUE(Has(pairs.strOut, "Successfully listed supported namespace formats")) << pairs.strOut;

  // The controller is online in all three rows. A metadata size of 8 is not among the listed pairs
  // and namespace 3 does not exist, and both give 6, so those checks come before the one on the
  // controller's state. The middle row has a valid pair and id and therefore gets as far as 106.
  struct Case {
    std::vector<std::string> args;
    int nStatus;
    const char* strText;
  } cases[] = {
      {{"-N", "-f", "1", "-g", "4096", "-m", "8", "-p", "1", "-n", "vmhba1"}, 6, "Failed to format namespace"},
      {{"-N", "-f", "1", "-g", "4096", "-m", "0", "-n", "vmhba1"}, 106,
       "Cannot perform format operation on device vmhba1 because controller is not in a suitable state"},
      {{"-N", "-f", "3", "-g", "4096", "-m", "0", "-n", "vmhba1"}, 6,
       "The specified namespace ID does not exist. Could not format namespace!"},
  };
  for (const Case& c : cases) {
    const SilentRun run = RunSilenced(host, c.args);
    EXPECT_EQ(run.nExitStatus, c.nStatus) << run.strText;
    EXPECT_TRUE(Has(run.strText, c.strText)) << run.strText;
  }
  EXPECT_EQ(CountOpcode(host, kFormatNvm), 0);
  EXPECT_EQ(UnclaimedPaths(), 0u);
  // The last argument is the value for a missing "media" member, so an entry that never recorded
  // one counts as written; a format would have set it to "erased".
  EXPECT_EQ(sim::JsonText(cJSON_GetArrayItem(sim::JsonItem(DriveState("nvme0"), "namespaces"), 0), "media", "written"),
            "written");
}

TEST(NamespaceCommand, CreatesNamespaceInFreeSpace) {
  simtest::SimHost host("demo", [](cJSON* root) {
    // Shrinks the namespace already on the drive, which leaves unallocated space for the new one
    // to go into.
    sim::JsonSet(FirstNamespace(root, 1), "blocks", cJSON_CreateNumber(1000000000));
  });
  host.ClearTrace();
  const SilentRun run = RunSilenced(host, {"-N", "-c", "-b", "2000000", "-n", "vmhba2"});
  EXPECT_EQ(run.nExitStatus, 0) << run.strText;
  EXPECT_TRUE(Has(run.strText, "Successfully created namespace.")) << run.strText;
  // One management command for the create; the attach that follows it has its own opcode and is
  // not counted here.
  EXPECT_EQ(CountOpcode(host, kNamespaceManagement), 1);
  const cJSON* list = sim::JsonItem(DriveState("nvme1"), "namespaces");
  // An ASSERT, because the next check reads the second entry, which must exist for its result to
  // mean anything.
  ASSERT_EQ(cJSON_GetArraySize(list), 2);
  EXPECT_EQ(sim::JsonU64(cJSON_GetArrayItem(list, 1), "blocks"), 2000000u);

  const SilentRun bad = RunSilenced(host, {"-N", "-c", "-a", "2", "-n", "vmhba2"});
  EXPECT_EQ(bad.nExitStatus, 44) << bad.strText;
  EXPECT_TRUE(Has(bad.strText, "Failed to create namespace.")) << bad.strText;
}

// A create whose attach fails leaves the new namespace on the drive,
// unattached, and says so; the status stays the attach's failure.
TEST(NamespaceCommand, CreateWhoseAttachFailsNamesTheNewNamespace) {
  simtest::SimHost host("demo", [](cJSON* root) {
    sim::JsonSet(FirstNamespace(root, 1), "blocks", cJSON_CreateNumber(1000000000));
    // The fault matches opcode 15h with select 0, the attach. The create goes out as 0Dh and is
    // not touched, so the drive has the new namespace by the time the run fails.
    sim::JsonSet(NvmeEntry(root, 1), "faults", cJSON_Parse(R"({"fail": [{"nvme_opcode": "0x15", "sub": 0}]})"));
  });
  const SilentRun run = RunSilenced(host, {"-N", "-c", "-b", "2000000", "-n", "vmhba2"});
  EXPECT_EQ(run.nExitStatus, 47) << run.strText;
  // Namespace 1 is already on the drive, so the new one gets id 2.
  EXPECT_TRUE(Has(run.strText, "Namespace 2 was created but not attached.\n")) << run.strText;
  EXPECT_TRUE(Has(run.strText, "Failed to create namespace.")) << run.strText;
  const cJSON* list = sim::JsonItem(DriveState("nvme1"), "namespaces");
  ASSERT_EQ(cJSON_GetArraySize(list), 2);
  // The default is true, so this passes when the entry says outright that it is not attached, not
  // when the member is missing.
  EXPECT_FALSE(sim::JsonFlag(cJSON_GetArrayItem(list, 1), "attached", true));
}

TEST(NamespaceCommand, DeleteOnOnlineControllerKeepsNamespace) {
  simtest::SimHost host;
  // The same arguments delete the namespace once the controller is offline, so the online state is
  // what brings the 106.
  const SilentRun run = RunSilenced(host, {"-N", "-d", "1", "-n", "vmhba1"});
  EXPECT_EQ(run.nExitStatus, 106) << run.strText;
  EXPECT_TRUE(Has(run.strText, "Failed to delete namespace.")) << run.strText;
  EXPECT_EQ(cJSON_GetArraySize(sim::JsonItem(DriveState("nvme0"), "namespaces")), 1);
  EXPECT_EQ(UnclaimedPaths(), 0u);
}

// vmhba2 with a zoned namespace 1 of 4 zones of 1000h blocks (the last one
// shorter), 600 changed zones, and a driver that carries I/O commands.
void MakeZoned(cJSON* root, int nChangedZones) {
  cJSON* d = NvmeEntry(root, 1);
  cJSON* zns = cJSON_CreateObject();
  cJSON_AddNumberToObject(zns, "zone_size", 0x1000);
  sim::JsonSet(d, "zns", zns);
  cJSON* ns = FirstNamespace(root, 1);
  // 3800h blocks are three full zones of 1000h and a rest of 800h, which is why the report shows a
  // last zone with "CAP: 0x800".
  sim::JsonSet(ns, "blocks", cJSON_CreateNumber(0x3800));
  sim::JsonSet(ns, "zoned", cJSON_CreateBool(true));
  sim::JsonSet(ns, "changed_zones", cJSON_CreateNumber(nChangedZones));
  // Set on the root, so it applies to the host and not to the one drive.
  sim::JsonSet(root, "nvme_passthru", cJSON_CreateBool(true));
}

TEST(ZonedNamespaceCommand, ReportsActsAndListsChangedZones) {
  simtest::SimHost host("demo", [](cJSON* root) { MakeZoned(root, 600); });
  // 600 is just the count the log reports; the namespace has 4 zones. The listed ids are start
  // blocks, so number 510, the last of the 511, is 510 * 4096 = 2088960. In the report rows
  // nr_zones stays 4 even when -d 2 limits the descriptors to two. The refused rows expect no zone
  // line at all.
  struct Case {
    std::vector<std::string> args;
    int nStatus;
    std::vector<const char*> texts;
    size_t nLines;  // lines starting with strLine
    const char* strLine;
  } cases[] = {
      // Only 511 identifiers fit into the log, whatever count it gives.
      {{"-N", "-Z", "-C", "-a", "1", "-n", "vmhba2"}, 0, {"nrzid:  600\n", "zid 510: 2088960\n",
       "Successfully fetched changed zone list"}, 511, "zid "},
      {{"-N", "-Z", "-R", "-a", "1", "-d", "2", "-n", "vmhba2"}, 0, {"nr_zones : 4\n",
       "SLBA: 0x1000     WP: 0x1000     CAP: 0x1000     STATE: EMPTY        TYPE: SEQWRITE_REQ       ATTRIBUTES: 0x0\n",
       "Successfully fetched zone information"}, 2, "SLBA:"},
      // More descriptors asked than zones: the zones there are.
      {{"-N", "-Z", "-R", "-a", "1", "-d", "9", "-n", "vmhba2"}, 0, {"CAP: 0x800 "}, 4, "SLBA:"},
      {{"-N", "-Z", "-R", "-a", "1", "-n", "vmhba2"}, 0, {"nr_zones : 4\n"}, 4, "SLBA:"},
      {{"-N", "-Z", "-R", "-a", "2", "-n", "vmhba2"}, 6, {"Invalid Namespace Id Specified \n",
       "Failed to report zone information"}, 0, "SLBA:"},
      // A count whose buffer would pass 16 MiB is refused before sending.
      {{"-N", "-Z", "-R", "-a", "1", "-d", "1000000", "-n", "vmhba2"}, 6, {"Failed to report zone information"}, 0,
       "SLBA:"},
      {{"-N", "-Z", "-R", "-a", "1", "-n", "vmhba1"}, 18, {"This command is not supported for the drive\n"}, 0,
       "SLBA:"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    EXPECT_EQ(r.nExitStatus, c.nStatus) << c.args[3] << " " << r.strOut;
    for (const char* t : c.texts) EXPECT_TRUE(Has(r.strOut, t)) << t << "\n" << r.strOut;
    // The newline in front ties the match to the start of a line, so "zid " inside other text is
    // not counted.
    EXPECT_EQ(Count(r.strOut, std::string("\n") + c.strLine), c.nLines) << c.args[3] << r.strOut;
  }

  // Open the second zone, then reset every zone.
  const e2e::RunResult open = e2e::RunQpxcli({"-N", "-Z", "-M", "-a", "1", "-l", "4096", "-q", "3", "-n", "vmhba2"});
  EXPECT_EQ(open.nExitStatus, 0) << open.strOut;
  EXPECT_TRUE(Has(open.strOut, "Successfully issued zone management send command")) << open.strOut;
  EXPECT_TRUE(Has(e2e::RunQpxcli({"-N", "-Z", "-R", "-a", "1", "-d", "2", "-n", "vmhba2"}).strOut,
                  "SLBA: 0x1000     WP: 0x1000     CAP: 0x1000     STATE: EXP_OPENED"));
  // Block 5 lies inside the first zone and is not the start of one, so the drive has no zone to
  // act on and the command fails.
  const e2e::RunResult bad = e2e::RunQpxcli({"-N", "-Z", "-M", "-a", "1", "-l", "5", "-q", "4", "-n", "vmhba2"});
  EXPECT_NE(bad.nExitStatus, 0) << bad.strOut;
  EXPECT_TRUE(Has(bad.strOut, "Failed to issue zone management send command")) << bad.strOut;
  EXPECT_EQ(e2e::RunQpxcli({"-N", "-Z", "-M", "-a", "1", "-l", "0", "-q", "4", "-x", "-n", "vmhba2"}).nExitStatus, 0);
  // The second zone was open before the reset, so four empty zones show that -x reached past the
  // zone at block 0. The text stands in the middle of a line, hence no newline in the search.
  EXPECT_EQ(Count(e2e::RunQpxcli({"-N", "-Z", "-R", "-a", "1", "-n", "vmhba2"}).strOut, "STATE: EMPTY"), 4u);
}

TEST(ZonedNamespaceCommand, ReportWithoutCountReadsHeaderThenZones) {
  // FFFFh is the count a drive gives when more zones changed than the log can list; it then
  // carries no ids, and the command must point to the zone report instead.
  simtest::SimHost host("demo", [](cJSON* root) { MakeZoned(root, 0xFFFF); });
  host.ClearTrace();
  EXPECT_EQ(e2e::RunQpxcli({"-N", "-Z", "-R", "-a", "1", "-n", "vmhba2"}).nExitStatus, 0);
  // Without -d the command does not know how many zones there are: one receive command (7Ah)
  // fetches the header with the count, the second a buffer sized for it.
  EXPECT_EQ(CountOpcode(host, 0x7A), 2);
  const e2e::RunResult full = e2e::RunQpxcli({"-N", "-Z", "-C", "-a", "1", "-n", "vmhba2"});
  EXPECT_EQ(full.nExitStatus, 0) << full.strOut;
  EXPECT_TRUE(Has(full.strOut, "Too many zones have changed to fit into the log. Use report zones for changes.\n"))
      << full.strOut;
  EXPECT_FALSE(Has(full.strOut, "zid ")) << full.strOut;
}

}  // namespace
