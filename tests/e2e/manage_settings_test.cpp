// qpxcli -M and -C -b/-C -e against the demonstration host: read look-ahead,
// standby, NVMe controller state, over-provisioning and the sector size, each
// success changing the simulated drive and each refusal leaving it alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/drive_entry.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

// Runs settings commands on a simulated host and checks three things together: the exit status,
// the text, and what the simulated drive holds afterwards. Small helpers prepare a drive's JSON
// entry before a run and read it back after. Others count the traced commands, which shows whether
// a refused run sent anything. The trace and the drive state last as long as the host object, so
// tests with several runs on one host depend on their order and clear the trace before counting.
const char kH820[] = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
const char kSas[] = "/vmfs/devices/disks/naa.5e83a97300045b20";

// Each entry up to the match must have a string id, because strcmp cannot take the null that cJSON
// returns for anything else. The result points into the tree of root and is not to be freed.
cJSON* DriveEntry(cJSON* root, const char* id) {
  cJSON* d = nullptr;
  cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
    if (strcmp(cJSON_GetStringValue(cJSON_GetObjectItem(d, "id")), id) == 0) return d;
  }
  return nullptr;
}

// Creates the features object when the drive has none, so a test can set a feature whatever the
// host template holds.
void SetFeature(cJSON* root, const char* id, const char* feature, bool value) {
  cJSON* d = DriveEntry(root, id);
  cJSON* f = cJSON_GetObjectItem(d, "features");
  if (!f) f = cJSON_AddObjectToObject(d, "features");
  sim::JsonSet(f, feature, cJSON_CreateBool(value));
}

// A member of the drive's entry as JSON text ("" when absent).
std::string Member(const char* id, const char* key) {
  // The host is reset before the lookup in each of these readers, as they are called after a run
  // that may have changed the drive.
  sim::ResetHost();
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById(id, &ref)) return "no drive";
  const cJSON* item = cJSON_GetObjectItem(ref.pEntry, key);
  if (!item) return "";
  // The printed text is a heap buffer, so it is copied and then released with cJSON_free. Strings
  // keep their quotes in this form: a standby state reads "standby" with the quotes, while a
  // sector size reads 4096 without.
  char* text = cJSON_PrintUnformatted(item);
  std::string out(text);
  cJSON_free(text);
  return out;
}

// An id that is not found also gives false, so an expected false means little without the exit
// status and text checks beside it.
bool Feature(const char* id, const char* name) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  return sim::FindDriveById(id, &ref) && sim::DriveFeature(ref.pEntry, name, true);
}

bool Has(const e2e::RunResult& r, const std::string& text) { return r.strOut.find(text) != std::string::npos; }

// Counts over all drives of that kind since the trace was last cleared, not for a single drive.
int CountOpcode(const simtest::SimHost& host, const char* kind, int opcode) {
  int n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace(kind)) n += r.nOpcode == opcode;
  return n;
}

// The value the simulated controller holds for an NVMe feature ("" when never set).
std::string NvmeFeature(const char* id, const char* feature) {
  // The cast to an integer matters because std::to_string of a double would give 65535.000000
  // instead of 65535. A drive without nvme_features needs no check of its own: cJSON returns null
  // for a lookup in a null object.
  sim::ResetHost();
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById(id, &ref)) return "no drive";
  const cJSON* item = cJSON_GetObjectItem(cJSON_GetObjectItem(ref.pEntry, "nvme_features"), feature);
  return item ? std::to_string(static_cast<long long>(item->valuedouble)) : "";
}

// The steps share one host, so each starts from the values left by the one before. The coalescing
// value is read as hexadecimal: FFFF is stored as 65535, and 10000 is one more than 16 bits can
// hold. Enabling the cache without -r is declined with 156, yet disabling it when it is already 0
// succeeds without sending a command.
TEST(ManageNvmeSettings, WriteCacheAndInterruptCoalescing) {
  struct STEP {
    std::vector<std::string> args;
    int nExit;
    const char* pText;     // on the console, or null (-r)
    int nSetFeatures;      // Set Features commands sent
    const char* pFeature;  // feature id and the value held afterwards
    const char* pValue;
  } kSteps[] = {
      {{"-M", "-i", "10000", "-n", "vmhba1"}, 6, "Invalid coalescing value\n", 0, "0x08", ""},
      {{"-M", "-i", "FFFF", "-n", "vmhba1", "-r"}, 0, nullptr, 1, "0x08", "65535"},
      {{"-M", "-w", "1", "-n", "vmhba1"}, 156, "Write buffer enable is failed", 0, "0x06", ""},
      {{"-M", "-w", "0", "-n", "vmhba1", "-r"}, 0, nullptr, 1, "0x06", "0"},
      {{"-M", "-w", "0", "-n", "vmhba1"}, 0, "Write buffer is disabled successfully.\n", 0, "0x06", "0"},
      {{"-M", "-w", "1", "-n", "vmhba1", "-r"}, 0, nullptr, 1, "0x06", "1"},
  };
  simtest::SimHost host;
  for (const STEP& step : kSteps) {
    // Cleared for each step so that nSetFeatures counts the commands of this run alone.
    host.ClearTrace();
    const e2e::RunResult r = e2e::RunQpxcli(step.args);
    const std::string what = step.args[1] + " " + step.args[2];
    EXPECT_EQ(r.nExitStatus, step.nExit) << what << "\n" << r.strOut;
    if (step.pText) {
      EXPECT_TRUE(Has(r, step.pText)) << what << "\n" << r.strOut;
    }
    // Opcode 09h is Set Features in the NVMe admin command set.
    EXPECT_EQ(CountOpcode(host, "nvme", 0x09), step.nSetFeatures) << what;
    EXPECT_EQ(NvmeFeature("nvme0", step.pFeature), step.pValue) << what;
  }
}

TEST(ManageNvmeSettings, PowerLimitAndPowerStateAreRefused) {
  simtest::SimHost host;
  // The whole host description is kept as text, so a change to any drive would show in the
  // comparison at the end.
  const std::string before = ReadTextFile(host.Folder() + "/host.json");
  // The vector type is spelled out because the element type of the outer list cannot be deduced
  // from nested braces.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-M", "-p", "15", "-n", "vmhba2"},
                                               std::vector<std::string>{"-M", "-P", "0", "-n", "vmhba1"}}) {
    host.ClearTrace();
    const e2e::RunResult r = e2e::RunQpxcli(args);
    EXPECT_EQ(r.nExitStatus, 18) << args[1] << "\n" << r.strOut;
    EXPECT_TRUE(Has(r, "This command is not supported for the drive\n")) << r.strOut;
    EXPECT_EQ(CountOpcode(host, "nvme", 0x09), 0) << args[1];
  }
  EXPECT_EQ(ReadTextFile(host.Folder() + "/host.json"), before);
}

// The sticky case covers a drive whose look-ahead stays on despite the command: the run must end
// with 24, not report success. Each case gets a fresh host, so a switched-off feature does not
// carry over.
TEST(ManageLookAhead, SwitchesAndChecksTheStateReadBack) {
  struct CASE {
    const char* pSticky;  // faults.sticky_features entry, or null
    bool bClearSupport;   // identify word 82 without bit 6
    int nExit;
    const char* pText;
  } kCases[] = {
      {nullptr, false, 0, "Read Look-ahead is disabled successfully.\n"},
      {"read_look_ahead", false, 24, "Setting the lookahead feature failed"},
      {nullptr, true, 18, "This command is not supported for the drive\n"},
  };
  for (const CASE& c : kCases) {
    simtest::SimHost host("demo", [&](cJSON* root) {
      cJSON* d = DriveEntry(root, "sata1");
      if (c.pSticky) {
        cJSON* sticky = cJSON_CreateArray();
        cJSON_AddItemToArray(sticky, cJSON_CreateString(c.pSticky));
        cJSON_AddItemToObject(cJSON_AddObjectToObject(d, "faults"), "sticky_features", sticky);
      }
      if (c.bClearSupport) {
        // 0x7023 ends in 0x23, which has bits 0, 1 and 5 set, so bit 6 is 0 and the command is
        // refused with 18.
        cJSON_AddNumberToObject(cJSON_AddObjectToObject(d, "identify_words"), "82", 0x7023);
      }
    });
    const e2e::RunResult r = e2e::RunQpxcli({"-M", "-l", "0", "-n", kH820});
    EXPECT_EQ(r.nExitStatus, c.nExit) << r.strOut;
    EXPECT_TRUE(Has(r, c.pText)) << r.strOut;
    // Look-ahead is off after the successful case alone; both failing cases must leave it on.
    EXPECT_EQ(Feature("sata1", "read_look_ahead"), c.nExit != 0) << r.strOut;
    if (c.nExit == 0) {
      EXPECT_TRUE(Has(r, "Setting the lookahead feature succeeded")) << r.strOut;
    }
  }
}

TEST(ManageStandby, SataAndSasEnterStandbyAndADeclineSendsNothing) {
  simtest::SimHost host;
  const std::string out = host.Folder() + "/out.txt";
  // With -s the output is also looked for in a file, which lies in the folder of the simulated
  // host.
  e2e::RunResult r = e2e::RunQpxcli({"-C", "-b", "-n", kH820, "-r", "-s", out});
  EXPECT_EQ(r.nExitStatus, 0);
  EXPECT_NE(ReadTextFile(out).find("StandByImmediate command completed successfully\nCMD_STATUS   : Success"),
            std::string::npos);
  EXPECT_EQ(Member("sata1", "power_state"), "\"standby\"");
  r = e2e::RunQpxcli({"-C", "-b", "-n", kSas, "-r"});
  EXPECT_EQ(r.nExitStatus, 0);
  EXPECT_EQ(Member("sas0", "power_state"), "\"standby\"");
  // Without -r the prompt reads an empty standard input: declined.
  host.Edit([](cJSON* root) { cJSON_DeleteItemFromObject(DriveEntry(root, "sata1"), "power_state"); });
  // The first run already sent a standby command to this drive, so without clearing the trace the
  // count of E0h below could not be 0.
  host.ClearTrace();
  r = e2e::RunQpxcli({"-C", "-b", "-n", kH820});
  EXPECT_EQ(r.nExitStatus, 156) << r.strOut;
  EXPECT_TRUE(Has(r, "StandByImmediate command failed")) << r.strOut;
  EXPECT_EQ(CountOpcode(host, "ata", 0xE0), 0);
  EXPECT_EQ(Member("sata1", "power_state"), "");
}

// The order matters: the second run is refused with 6 because the first took the controller
// offline, and the third brings it back.
TEST(ManageControllerState, OfflineAgainAndOnline) {
  simtest::SimHost host;
  e2e::RunResult r = e2e::RunQpxcli({"-M", "-q", "0", "-n", "vmhba1", "-r"});
  EXPECT_EQ(r.nExitStatus, 0);
  EXPECT_EQ(Member("nvme0", "online"), "false");
  r = e2e::RunQpxcli({"-M", "-q", "0", "-n", "vmhba1", "-r"});
  EXPECT_EQ(r.nExitStatus, 6);
  EXPECT_TRUE(Has(r, "\nController is already in offline state!\n")) << r.strOut;
  r = e2e::RunQpxcli({"-M", "-q", "1", "-n", "vmhba1", "-r"});
  EXPECT_EQ(r.nExitStatus, 0);
  EXPECT_EQ(Member("nvme0", "online"), "true");
}

// Two separate reasons to refuse: a datastore on namespace 1 gives 35 even with -r, and a declined
// prompt gives 156.
TEST(ManageControllerState, MountedNamespaceOrDeclineKeepsItOnline) {
  simtest::SimHost host("demo", [](cJSON* root) {
    cJSON* ds = cJSON_Parse(R"([{"name": "ds1", "uuid": "5f0a1b2c-11223344-5566-778899aabbcc",
        "extents": [{"drive": "nvme0", "namespace": 1}]}])");
    cJSON_AddItemToObject(root, "datastores", ds);
  });
  e2e::RunResult r = e2e::RunQpxcli({"-M", "-q", "0", "-n", "vmhba1", "-r"});
  EXPECT_EQ(r.nExitStatus, 35);
  // Compared with "false" and not with "true" because a drive that was never switched may have no
  // online member at all.
  EXPECT_NE(Member("nvme0", "online"), "false");
  // The datastore has to go first, otherwise the next run could be refused for the mount instead
  // of the prompt.
  host.Edit([](cJSON* root) { cJSON_DeleteItemFromObject(root, "datastores"); });
  r = e2e::RunQpxcli({"-M", "-q", "0", "-n", "vmhba1"});
  EXPECT_EQ(r.nExitStatus, 156) << r.strOut;
  EXPECT_TRUE(Has(r, "Setting the Controller to offline state is failed")) << r.strOut;
  EXPECT_NE(Member("nvme0", "online"), "false");
}

TEST(ManageOverProvisioning, SasByCapacity) {
  simtest::SimHost host("demo", [](cJSON* root) { SetFeature(root, "sas0", "sanitize", true); });
  host.ClearTrace();
  // 4294968896 is 2 to the power 32 plus 1600. Cut to 32 bits it would become 1600, the drive's
  // real size in GB, and pass as valid.
  e2e::RunResult r = e2e::RunQpxcli({"-M", "-O", "4294968896", "-n", kSas});
  EXPECT_EQ(r.nExitStatus, 6);
  EXPECT_TRUE(Has(r, "capacity entered is greater than max capacity of the drive.\n")) << r.strOut;
  EXPECT_EQ(CountOpcode(host, "scsi", 0x48), 0);  // SANITIZE
  EXPECT_EQ(CountOpcode(host, "scsi", 0x04), 0);  // FORMAT UNIT
  EXPECT_EQ(Member("sas0", "media"), "");
  r = e2e::RunQpxcli({"-M", "-O", "1200", "-n", kSas, "-r"});
  EXPECT_EQ(r.nExitStatus, 0);
  // By the IDEMA rule, 1200 GB is 1953504 x 1200 + 21168 = 2344225968 sectors of 512 bytes.
  EXPECT_EQ(Member("sas0", "sectors"), "2344225968");
  EXPECT_EQ(Member("sas0", "media"), "\"erased\"");
}

// A FORMAT UNIT that fails after the new capacity was set: the run fails
// and says that the capacity changed and the format must be run again.
TEST(ManageOverProvisioning, SasFormatFailureAfterTheCapacityChangeIsSaid) {
  simtest::SimHost host("demo", [](cJSON* root) {
    SetFeature(root, "sas0", "sanitize", true);
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
      if (sim::JsonText(d, "id") == "sas0")
        sim::JsonSet(d, "faults", cJSON_Parse(R"({"fail": [{"scsi_opcode": "0x04"}]})"));
    }
  });
  // Consent comes from standard input here, as -r is not given.
  const e2e::RunResult r = e2e::RunQpxcli({"-M", "-O", "1500", "-n", kSas}, "y\n");
  EXPECT_EQ(r.nExitStatus, 7) << r.strOut;
  // The new capacity stays in place although the format failed: 1953504 x 1500 + 21168 =
  // 2930277168.
  EXPECT_EQ(Member("sas0", "sectors"), "2930277168");
  EXPECT_TRUE(Has(r, std::string("\nThe capacity of drive ") + kSas +
                         " was changed to 2930277168 blocks, but the format unit that follows failed.\nRun the "
                         "format unit again to complete the over provisioning.\n"))
      << r.strOut;
  EXPECT_TRUE(Has(r, "Failed to change over provisioning!")) << r.strOut;
}

// The mounted and declined cases use the same arguments and no -r. A status of 35 instead of 156
// therefore shows that the mount decides before an unanswered prompt can. The first case asks for
// one sector more than the native maximum.
TEST(ManageOverProvisioning, RefusalsLeaveTheDriveAlone) {
  struct CASE {
    const char* pWhat;
    std::vector<std::string> args;
    bool bMounted;
    int nExit;
    const char* pText;
  } kCases[] = {
      {"above native", {"-M", "-o", "3125627569", "-n", kSas}, false, 6,
       "Invalid max LBA entered. Value is larger than the native max of 3125627568"},
      {"mounted", {"-M", "-o", "2000000000", "-n", kSas}, true, 35, "Failed to change over provisioning!"},
      {"declined", {"-M", "-o", "2000000000", "-n", kSas}, false, 156, "STATUS_CODE  : 156"},
      {"SATA above capacity", {"-M", "-O", "961", "-n", kH820}, false, 6, "greater than max capacity"},
  };
  for (const CASE& c : kCases) {
    simtest::SimHost host("demo", [&](cJSON* root) {
      SetFeature(root, "sas0", "sanitize", true);
      SetFeature(root, "sata1", "amax", true);
      if (c.bMounted) {
        cJSON_AddItemToObject(root, "datastores", cJSON_Parse(R"([{"name": "ds1",
            "uuid": "5f0a1b2c-11223344-5566-778899aabbcc", "extents": [{"drive": "sas0"}]}])"));
      }
    });
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    EXPECT_EQ(r.nExitStatus, c.nExit) << c.pWhat << "\n" << r.strOut;
    EXPECT_TRUE(Has(r, c.pText)) << c.pWhat << "\n" << r.strOut;
    // Both drives are checked in each case, whichever one the command named.
    EXPECT_EQ(Member("sas0", "sectors"), "3125627568") << c.pWhat;
    EXPECT_EQ(Member("sas0", "media"), "") << c.pWhat;
    EXPECT_EQ(Member("sata1", "sectors"), "1875385008") << c.pWhat;
  }
}

TEST(ManageOverProvisioning, SataByCapacityErasesAndShrinks) {
  simtest::SimHost host("demo", [](cJSON* root) { SetFeature(root, "sata1", "amax", true); });
  const e2e::RunResult r = e2e::RunQpxcli({"-M", "-O", "500", "-n", kH820, "-r"});
  EXPECT_EQ(r.nExitStatus, 0);
  // The sector count is one more than the last LBA: 976773167 + 1.
  EXPECT_EQ(Member("sata1", "sectors"), "976773168");  // last LBA 1953504 x 500 + 21167
  EXPECT_EQ(Member("sata1", "media"), "\"erased\"");
}

// The mounted case passes -r and is still refused with 35, so skipping the prompt does not skip
// the mount check. The last case gets as far as the warning and is then declined, which leaves
// 512-byte sectors.
TEST(SectorSizeCommand, ChangesOnlyAnUnmountedDriveAfterConsent) {
  struct CASE {
    bool bMounted, bSkipPrompt;
    int nExit;
    const char* pText;
    const char* pSectorSize;
  } kCases[] = {
      {false, true, 0, "Sector size changed successfully", "4096"},
      {true, true, 35, "Change sector size command failed", "512"},
      {false, false, 156, "Change sector size command failed", "512"},
  };
  for (const CASE& c : kCases) {
    simtest::SimHost host("demo", [&](cJSON* root) {
      // The product code S9 of the part number makes the drive an H840DC.
      cJSON* d = DriveEntry(root, "sata1");
      sim::JsonSet(d, "part_number", cJSON_CreateString("QVFDHSD960GS9-01"));
      sim::JsonSet(d, "vu", cJSON_Parse(R"({"model": "H840DC"})"));
      if (c.bMounted) {
        cJSON_AddItemToObject(root, "datastores", cJSON_Parse(R"([{"name": "ds1",
            "uuid": "5f0a1b2c-11223344-5566-778899aabbcc", "extents": [{"drive": "sata1"}]}])"));
      }
    });
    const std::string out = host.Folder() + "/out.txt";
    std::vector<std::string> args = {"-C", "-e", "4096", "-n", kH820, "-s", out};
    // Without -r the prompt finds no answer on standard input, which counts as a refusal.
    if (c.bSkipPrompt) args.push_back("-r");
    const e2e::RunResult r = e2e::RunQpxcli(args);
    EXPECT_EQ(r.nExitStatus, c.nExit) << r.strOut;
    const std::string text = ReadTextFile(out);
    EXPECT_NE(text.find(c.pText), std::string::npos) << text;
    // A mounted drive is refused before the warning.
    EXPECT_EQ(text.find("Warning: The SCT command will change the native sector size.\n") != std::string::npos,
              !c.bMounted)
        << text;
    EXPECT_EQ(Member("sata1", "sector_size"), c.pSectorSize);
  }
}

}  // namespace
