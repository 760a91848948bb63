// qpxcli -N on an offline controller: format and delete declined and run,
// and the device self-test with each result the drive's log can hold.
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

// Keeps the standard output beside the file's text, because the self-test test looks for a message
// there even though the run has -r.
struct SilentRun {
  int nExitStatus;
  std::string strText;
  std::string strOut;
};

// Numbers its output files so that each run reads back its own text. The return fills the fields
// by position, so their order in SilentRun matters.
SilentRun RunSilenced(const simtest::SimHost& host, std::vector<std::string> args) {
  static int nRun = 0;
  const std::string output = host.Folder() + "/off" + std::to_string(++nRun) + ".txt";
  args.insert(args.end(), {"-r", "-s", output});
  const e2e::RunResult result = e2e::RunQpxcli(args);
  std::ifstream in(output);
  return {result.nExitStatus, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
          result.strOut};
}

cJSON* Nvme0(cJSON* root) {
  cJSON* d = nullptr;
  cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
    if (sim::JsonText(d, "id") == "nvme0") return d;
  }
  return nullptr;
}

// Has the signature of the edit callback, so tests pass it to SimHost directly or call it from a
// lambda that makes further changes.
void Offline(cJSON* root) { sim::JsonSet(Nvme0(root), "online", cJSON_CreateBool(false)); }

// Resets the state on each call, so a caller sees what the last run left. Do not hold the returned
// list across another call or across Unclaimed, which resets too.
const cJSON* Namespaces() {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  return sim::FindDriveById("nvme0", &ref) ? sim::JsonItem(ref.pEntry, "namespaces") : nullptr;
}

int Unclaimed() {
  sim::ResetHost();
  return cJSON_GetArraySize(sim::JsonItem(sim::State(), "unclaimed_paths"));
}

int CountOpcode(const simtest::SimHost& host, int nOpcode) {
  int n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) n += r.nOpcode == nOpcode ? 1 : 0;
  return n;
}

TEST(NamespaceOffline, FormatDeclinedThenRun) {
  simtest::SimHost host("demo", Offline);
  host.ClearTrace();
  // Run without -r, so the command stops at its warning, and with no consent given it ends with
  // 156. The three checks after the text show that it stopped before it touched the host or the
  // drive.
  const e2e::RunResult declined = e2e::RunQpxcli({"-N", "-f", "1", "-g", "4096", "-m", "0", "-n", "vmhba1"});
  EXPECT_EQ(declined.nExitStatus, 156) << declined.strOut;
  EXPECT_TRUE(Has(declined.strOut, "Formatting the namespace will erase all data stored on that namespace.\n"))
      << declined.strOut;
  EXPECT_EQ(Unclaimed(), 0);
  EXPECT_EQ(CountOpcode(host, 0x80), 0);
  EXPECT_EQ(sim::JsonText(cJSON_GetArrayItem(Namespaces(), 0), "media", "written"), "written");

  const SilentRun run = RunSilenced(host, {"-N", "-f", "1", "-g", "4096", "-m", "0", "-n", "vmhba1"});
  EXPECT_EQ(run.nExitStatus, 0) << run.strText;
  EXPECT_TRUE(Has(run.strText, "Successfully formatted namespace.")) << run.strText;
  // The trace was cleared before the declined run, so this one format covers both runs.
  EXPECT_EQ(CountOpcode(host, 0x80), 1);
  const cJSON* ns = cJSON_GetArrayItem(Namespaces(), 0);
  // Index 1 is the format with 4096-byte blocks and no metadata, the pair asked for with -g 4096
  // -m 0.
  EXPECT_EQ(sim::JsonU64(ns, "lbaf"), 1u);
  EXPECT_EQ(sim::JsonText(ns, "media"), "erased");
}

TEST(NamespaceOffline, DeleteDeclinedThenRun) {
  simtest::SimHost host("demo", Offline);
  host.ClearTrace();
  const e2e::RunResult declined = e2e::RunQpxcli({"-N", "-d", "1", "-n", "vmhba1"});
  EXPECT_EQ(declined.nExitStatus, 156) << declined.strOut;
  EXPECT_TRUE(Has(declined.strOut, "Deleting namespace 1 (EUI 0xE83A970000418001) will erase all of the data\n"))
      << declined.strOut;
  EXPECT_EQ(Unclaimed(), 0);
  EXPECT_EQ(cJSON_GetArraySize(Namespaces()), 1);

  const SilentRun run = RunSilenced(host, {"-N", "-d", "1", "-n", "vmhba1"});
  EXPECT_EQ(run.nExitStatus, 0) << run.strText;
  EXPECT_TRUE(Has(run.strText, "Successfully deleted namespace.")) << run.strText;
  // Counts across the declined and the confirmed run. The detach that comes before the delete is
  // opcode 15h and does not show here.
  EXPECT_EQ(CountOpcode(host, 0x0D), 1);
  EXPECT_EQ(cJSON_GetArraySize(Namespaces()), 0);
}

// A delete that fails after the detach leaves the namespace detached, and
// the run says so beside the failure.
TEST(NamespaceOffline, DeleteThatFailsAfterTheDetachSaysSo) {
  // One namespace by its id and all of them through the broadcast id FFFFFFFFh; the message
  // differs, the state left behind does not.
  struct Case {
    const char* strId;
    const char* strText;
  } cases[] = {{"1", "\nNamespace 1 was detached but not deleted.\n"},
               {"0xFFFFFFFF", "\nThe namespaces were detached but not deleted.\n"}};
  for (const Case& c : cases) {
    simtest::SimHost host("demo", [](cJSON* root) {
      Offline(root);
      // Select 1 of opcode 0Dh is the delete. The detach uses another opcode and succeeds, which
      // puts the failure between the two steps.
      sim::JsonSet(Nvme0(root), "faults", cJSON_Parse(R"({"fail": [{"nvme_opcode": "0x0D", "sub": 1}]})"));
    });
    const SilentRun run = RunSilenced(host, {"-N", "-d", c.strId, "-n", "vmhba1"});
    EXPECT_EQ(run.nExitStatus, 47) << c.strId << "\n" << run.strText;
    EXPECT_TRUE(Has(run.strText, c.strText)) << run.strText;
    EXPECT_TRUE(Has(run.strText, "Failed to delete namespace.")) << run.strText;
    ASSERT_EQ(cJSON_GetArraySize(Namespaces()), 1);
    // With true as the default, a missing member would fail this check: the detach must have been
    // recorded.
    EXPECT_FALSE(sim::JsonFlag(cJSON_GetArrayItem(Namespaces(), 0), "attached", true)) << c.strId;
  }
}

// vmhba1 as a P4G10ECO (device 5188h, its part number), a model with the
// device self-test, and OACS with the self-test bit.
void MakeSelfTestModel(cJSON* root) {
  cJSON* pDrive = Nvme0(root);
  sim::JsonSet(pDrive, "model", cJSON_CreateString("QVFDNU21T9TN4-01"));
  sim::JsonSet(cJSON_GetObjectItemCaseSensitive(pDrive, "pci"), "device", cJSON_CreateString("0x5188"));
  // 001Eh sets bits 1 to 4, and bit 4 is the one that announces the device self-test command. Bits
  // 1 and 3 keep format and namespace management on offer.
  sim::JsonSet(pDrive, "oacs", cJSON_CreateString("0x001e"));
}

TEST(NamespaceSelfTest, ResultsOfTheLog) {
  // The outcome is parsed as JSON, so 0 becomes a number while "none" needs its inner quotes to
  // become a string. An aborted test (1) still ends with status 0 and has its own text; result 2
  // and "none" both end with 36.
  struct Case {
    const char* strOutcome;  // JSON of self_test_outcome
    int nStatus;
    const char* strText;
  } cases[] = {
      {"0", 0, "Short Self-Test Completed successfully"},
      {"1", 0, "Short Self-Test Aborted successfully"},
      {"2", 36, "Failed to run Short Self-Test"},
      {"\"none\"", 36, "Failed to run Short Self-Test"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host("demo", [&](cJSON* root) {
      MakeSelfTestModel(root);
      sim::JsonSet(Nvme0(root), "self_test_outcome", cJSON_Parse(c.strOutcome));
    });
    // The controller stays online here: unlike format and delete, the self-test does not need it
    // offline.
    const SilentRun run = RunSilenced(host, {"-N", "-S", "1", "-H", "0", "-n", "vmhba1"});
    EXPECT_EQ(run.nExitStatus, c.nStatus) << c.strOutcome << run.strText;
    EXPECT_TRUE(Has(run.strText, c.strText)) << c.strOutcome << run.strText;
  }
  simtest::SimHost host("demo", [](cJSON* root) { MakeSelfTestModel(root); });
  // The drive has no namespace 5, so the run ends with 6 before any outcome matters, and none is
  // set on this host.
  const SilentRun missing = RunSilenced(host, {"-N", "-S", "5", "-H", "0", "-n", "vmhba1"});
  EXPECT_EQ(missing.nExitStatus, 6);
  EXPECT_TRUE(Has(missing.strOut, "The specified namespace ID does not exist.Could not start Self Test!\n"))
      << missing.strOut;
}

}  // namespace
