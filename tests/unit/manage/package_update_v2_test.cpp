// The section walk of version-2 packages on the simulated demonstration host
// (vmhba2: 8S90PRO on EDFK21.3, 1920 GB; vmhba1: 8M60PRO on ERFM11.1; the
// H820DC SATA drive runs H8DC0412, a revision whose format is not known).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_enumeration.h"
#include "drive/host_programs.h"
#include "manage/package_catalogue.h"
#include "manage/package_update_json.h"
#include "manage/package_update_v2.h"
#include "sim/drive_entry.h"
#include "sim/firmware_image.h"
#include "sim/json_util.h"
#include "sim_fixture.h"

namespace {

// A section as the catalogue reader fills it.
struct Section {
  // Zeroed first, so a field that no setter touches stays empty, zero or false.
  COMMONINFOV2 s = {};
  // The model list is marked as set here because each section in these tests names its models.
  explicit Section(const char* strFolder, const char* strModels) {
    snprintf(s.strFolderName, sizeof s.strFolderName, "%s", strFolder);
    snprintf(s.strDriveModels, sizeof s.strDriveModels, "%s", strModels);
    s.bFirmwareModelSet = true;
  }
  Section& Capacities(std::vector<uint32_t> values) {
    for (size_t i = 0; i < values.size(); ++i) s.nCapacityList[i] = values[i];
    // The stored count is one above the number of values: {1920} gives 2 and {960, 1920} gives 3.
    // A test that fills the list by hand has to keep this.
    s.nCapacityCount = static_cast<int32_t>(values.size()) + 1;
    return *this;
  }
  // The text may be a list parted by commas, as in "EDFK21.2,EDFK21.1"; it is stored as given and
  // left to the walk to split.
  Section& Pre(const char* strText) { return Set(s.strPrecondition, sizeof s.strPrecondition, strText); }
  Section& Exclude(const char* strText) { return Set(s.strExclude, sizeof s.strExclude, strText); }
  Section& Display(const char* strText) { return Set(s.strDisplayVersion, sizeof s.strDisplayVersion, strText); }
  Section& Form(const char* strText) { return Set(s.strFormFactor, sizeof s.strFormFactor, strText); }
  // Unlike the other text setters, this one also raises a flag, since the type has its own "set"
  // mark beside the text.
  Section& Type(const char* strText) {
    s.bFirmwareTypeSet = true;
    return Set(s.strFirmwareType, sizeof s.strFirmwareType, strText);
  }
  Section& Force() {
    s.bIsForceUpdate = true;
    return *this;
  }

 private:
  // Text too long for the field is cut to nSize - 1 characters and still ends in a null. Returning
  // the section lets the setters be chained in a table row.
  Section& Set(char* strField, size_t nSize, const char* strText) {
    snprintf(strField, nSize, "%s", strText);
    return *this;
  }
};

// The image each section folder holds: revision and family.
struct Image {
  // Has to equal the folder name of a section, or that section finds no image in the package.
  const char* strFolder;
  const char* strRevision;
  // A family other than the drive's own makes the drive refuse the image, which is how the failure
  // rows are built.
  const char* strFamily;
};

// One run of the walk. Walk itself does not apply the edit member: the caller passes it to the
// host's constructor, so that the change is there before the drive table is read.
struct Case {
  const char* strName;
  std::function<void(cJSON*)> edit;  // host changes, may be empty
  const char* strDrive;              // -n drive, or null for the whole table
  std::vector<Section> sections;
  std::vector<Image> images;
  bool bForceSet;                    // -f
  // In the table, 59 goes with a vmhba2 update that succeeded, 102 with a run that found nothing
  // to update, and the other non-zero values with runs that ended in an error.
  int nStatus;
  int nUpgrades;                     // "Upgrading drive" lines
  // A count of 0 asserts that the text is absent. A count of 1 also catches a message printed
  // twice.
  std::vector<std::pair<const char*, int>> texts;  // text and how often it shows
};

// vmhba2 with another model number; a P4G10ECO drive also has its PCI
// device id (5188h).
void SetNvme1Model(cJSON* root, const char* strModel, bool bP4G10 = false) {
  cJSON* d = nullptr;
  cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
    // The simulated host knows the drive as "nvme1"; vmhba2 is the name the update code uses for
    // it.
    if (sim::JsonText(d, "id") != "nvme1") continue;
    sim::JsonSet(d, "model", cJSON_CreateString(strModel));
    if (bP4G10) sim::JsonSet(cJSON_GetObjectItem(d, "pci"), "device", cJSON_CreateString("0x5188"));
  }
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& strText, const std::string& strWord) {
  int n = 0;
  for (size_t i = strText.find(strWord); i != std::string::npos; i = strText.find(strWord, i + 1)) ++n;
  return n;
}

// The console text is kept beside the status so that a failed check can print the whole run.
struct WalkResult {
  QPX_STATUS status;
  std::string strOut;
};

// afterRead, when given, changes the host once the drive table is read.
WalkResult Walk(const simtest::SimHost& host, const Case& c,
                const std::function<void(cJSON*)>& afterRead = nullptr) {
  // The package goes into the host's own folder, so every row, having its own host, starts with an
  // empty package.
  const std::string strPackage = host.Folder() + "/pkg";
  mkdir(strPackage.c_str(), 0755);
  for (const Image& image : c.images) {
    const std::string strFolder = strPackage + "/" + image.strFolder;
    mkdir(strFolder.c_str(), 0755);
    // A whole number of 512-byte blocks, as SATA drives take them.
    EXPECT_TRUE(sim::WriteTestImage(strFolder + "/1.bin", image.strRevision, image.strFamily, 8160, false));
  }
  ForgetHostProgramOutputs();  // a fresh host answers its own listings
  std::unique_ptr<ALL_DRIVE_INFO> pTable(new ALL_DRIVE_INFO());
  memset(pTable.get(), 0, sizeof(ALL_DRIVE_INFO));
  COMMONINFO request = {};
  // With a named drive, the id is written first because the query looks the drive up by it and
  // fills in the rest of the entry. The table then holds just that one drive.
  if (c.strDrive != nullptr) {
    snprintf(pTable->aDriveInfo[0].strDriveId, sizeof pTable->aDriveInfo[0].strDriveId, "%s", c.strDrive);
    EXPECT_EQ(QPXGetDriveInfo(&pTable->aDriveInfo[0]), QPX_STATUS_SUCCESS);
    pTable->nDriveCount = 1;
    request.bIsDriveNameSet = true;
  } else {
    EXPECT_EQ(QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false), QPX_STATUS_SUCCESS);
  }
  // The change comes after the table is read, so a fault added here meets only the walk. The trace
  // is cleared next and therefore holds the walk's commands alone.
  if (afterRead) host.Edit(afterRead);
  host.ClearTrace();
  request.eModule = KVR_CLI;
  request.nNumDrives = pTable->nDriveCount;
  snprintf(request.strFwdir, sizeof request.strFwdir, "%s", strPackage.c_str());
  // Nothing answers on standard input here, so the walk must not stop to ask.
  request.bSkipPrompt = true;
  request.bIsVerboseSet = true;
  request.bIsForceSet = c.bForceSet;
  request.ucCommitAction = static_cast<char>(0xFF);
  std::vector<COMMONINFOV2> sections;
  // CheckForUpdates takes a plain array and a count, so the sections are copied out of their
  // builders into one block. The vector has to live until the call returns.
  for (const Section& s : c.sections) sections.push_back(s.s);
  testing::internal::CaptureStdout();
  const QPX_STATUS status =
      CheckForUpdates(pTable.get(), &request, sections.data(), static_cast<int>(sections.size()));
  return {status, testing::internal::GetCapturedStdout()};
}

TEST(SectionWalk, Table) {
  const char* kSata = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
  // The section that fits vmhba2 in every respect: model, 1920 GB and current revision EDFK21.3.
  // Most rows vary one property of it, so the result can be put down to that property.
  const Section kS1 = Section("S1", "8S90PRO").Capacities({1920}).Pre("EDFK21.3").Display("EDFK21.4");
  const std::vector<Image> kS1Image = {{"S1", "EDFK21.4", "ED"}};
  // Some rows only make sense in pairs. The list {960, 1920} fits the 1920 GB drive in
  // EveryListedCapacity, but P4G10FirstCapacityOnly compares just 960 and skips.
  // SameRevisionWithForceSet installs EDFK21.3 over itself, while ForceSetKeepsThePrecondition
  // shows that the same switch does not lift a precondition. In SasRefusesTheImage the second
  // section holds an image of the right family, so one upgrade line proves that the walk stopped
  // at the first failure.
  const std::vector<Case> cases = {
      {"NoMatchShownOnce", nullptr, "vmhba2",
       {Section("A", "8M60PRO"), Section("B", "8M60MAX"), kS1},
       kS1Image, false, 59, 1,
       {{"Skipping vmhba2 as not a match", 1}, {"to EDFK21.4", 1}, {"Firmware Update on vmhba2 Succeeded! ", 1}}},
      {"SameRevisionPassedOverSilently", nullptr, "vmhba2",
       {Section("S1", "8S90PRO").Capacities({1920}).Display("EDFK21.3")},
       kS1Image, false, 102, 0,
       {{"Skipping", 0}, {"No drives needing update discovered!", 1}}},
      {"SameRevisionWithForceSet", nullptr, "vmhba2",
       {Section("S1", "8S90PRO").Capacities({1920}).Display("EDFK21.3")},
       kS1Image, true, 59, 1, {{"to EDFK21.3", 1}}},
      {"ForceSetKeepsThePrecondition", nullptr, "vmhba2",
       {Section("S1", "8S90PRO").Capacities({1920}).Display("EDFK21.3").Pre("EDFK20.0")},
       kS1Image, true, 102, 0,
       {{"Precondition EDFK20.0 does not match with current firmware version EDFK21.3", 1}}},
      {"Precondition", nullptr, "vmhba2",
       {Section("S1", "8S90PRO").Capacities({1920}).Pre("EDFK21.2,EDFK21.1")},
       kS1Image, false, 102, 0,
       {{"Skipping Firmware Folder:S1 Precondition EDFK21.2,EDFK21.1 does not match with current firmware version "
         "EDFK21.3",
         1}}},
      {"Exclude", nullptr, "vmhba2",
       {Section("S1", "8S90PRO").Capacities({1920}).Exclude("EDFK21.2,EDFK21.3")},
       kS1Image, false, 102, 0,
       {{"Skipping Firmware Folder:S1 Exclude EDFK21.2,EDFK21.3 match with current firmware version EDFK21.3", 1}}},
      {"EveryListedCapacity", nullptr, "vmhba2",
       {Section("S1", "8S90PRO").Capacities({960, 1920}).Pre("EDFK21.3")},
       kS1Image, false, 59, 1, {}},
      {"UnknownCapacityNeverMatches", [](cJSON* r) { SetNvme1Model(r, "QVFDNF4ZZZTNL-01"); }, "vmhba2",
       {Section("S1", "8S90PRO").Capacities({1920}).Pre("EDFK21.3")},
       kS1Image, false, 102, 0,
       {{"Skipping Firmware Folder:S1 Target capacity 1920 does not match capacity list", 1}}},
      {"MissingCapacity", nullptr, "vmhba2",
       {Section("S1", "8S90PRO").Pre("EDFK21.3")},
       kS1Image, false, 102, 0,
       {{"Skipping Firmware Folder:S1 Missing property capacity in firmware.properties file", 1}}},
      {"P4G10FirstCapacityOnly", [](cJSON* r) { SetNvme1Model(r, "QVFDNFH1T9TN3-01", true); }, "vmhba2",
       {Section("S1", "4G10ECO").Form("M.2").Capacities({960, 1920}).Pre("EDFK21.3")},
       kS1Image, false, 102, 0,
       {{"Skipping Firmware Folder:S1 Target capacity 1920 does not match capacity list", 1}}},
      {"P4G10FormFactor", [](cJSON* r) { SetNvme1Model(r, "QVFDNFH1T9TN3-01", true); }, "vmhba2",
       {Section("U", "4G10ECO").Form("U.2").Capacities({1920}), Section("M", "4G10ECO").Form("M.2").Capacities({1920})},
       {{"M", "EDFK21.4", "ED"}}, false, 59, 1,
       {{"Skipping Firmware Folder:U Target form factor M.2 does not match form factor U.2", 1}, {"to M", 1}}},
      {"P4G10UnknownFormFactorEndsTheRun", [](cJSON* r) { SetNvme1Model(r, "QVFDNF81T9TN3-01", true); }, "vmhba2",
       {Section("S1", "4G10ECO").Form("M.2").Capacities({1920})},
       kS1Image, false, 6, 0,
       {{"Failed to determine form factor of current device vmhba2, unknown form factor code F81T9TN3-01", 1},
        {"No drives needing update", 0}}},
      {"ForceSectionOnAnUnreadableRevision", nullptr, kSata,
       {Section("F", "H820DC").Force()},
       {{"F", "H8DC0500", "H8"}}, false, 0, 1,
       {{"Succeeded! ", 1}}},
      {"UnreadableRevisionEndsTheRun", nullptr, kSata,
       {Section("N", "H820DC").Type("Q0")},
       {{"N", "H8DC0500", "H8"}}, false, 17, 0,
       {{"Failed to get format of firmware version string for model H820DC", 1}, {"No drives needing update", 0}}},
      // The drives refuse an image of another family: the walk stops there.
      {"SasRefusesTheImage", nullptr, "/vmfs/devices/disks/naa.5e83a97300045b20",
       {Section("S1", "W736DC").Type("Q0").Pre("C3A0"), Section("S2", "W736DC").Type("Q0")},
       {{"S1", "C3A1", "C4"}, {"S2", "C3A2", "C3"}}, false, QPX_STATUS_IO_ERROR, 1,
       {{"Failed! ", 1}}},
      {"SataRefusesTheImage", nullptr, kSata,
       {Section("F", "H820DC").Force()},
       {{"F", "H8DC0500", "H9"}}, false, QPX_STATUS_ATA_ERROR_CMD_ABORTED, 1,
       {{"Failed! ", 1}}},
      {"FirmwareTypeMismatch", nullptr, "/vmfs/devices/disks/naa.5e83a97300045b20",
       {Section("S1", "W736DC").Type("ZZ")},
       {{"S1", "C3A1", "C3"}}, false, 102, 0,
       {{"Target firmware type ZZ does not match that of the target drive", 1}}},
      // A section passed over for a missing capacity decides nothing: the
      // update after it ends the run as a success, a failure after it as
      // that failure.
      {"MissingCapacityThenUpdated", nullptr, "vmhba2",
       {Section("A", "8S90PRO").Pre("EDFK21.3"), kS1},
       kS1Image, false, 59, 1,
       {{"Skipping Firmware Folder:A Missing property capacity", 1}, {"Firmware Update on vmhba2 Succeeded! ", 1}}},
      {"MissingCapacityThenFailed", nullptr, "vmhba2",
       {Section("A", "8S90PRO").Pre("EDFK21.3"), kS1},
       {{"S1", "EDFK21.4", "ER"}}, false, 50, 1,
       {{"Skipping Firmware Folder:A Missing property capacity", 1}, {"Firmware Update on vmhba2 Failed! ", 1}}},
      // A capacity skip on a later drive keeps the first drive's failure.
      {"FirstFailureStays", nullptr, nullptr,
       {Section("A", "8M60PRO"), Section("B", "8S90PRO").Capacities({3840})},
       {{"A", "ERFM12.0", "ED"}}, false, 50, 1,
       {{"Firmware Update on vmhba1 Failed! ", 1}, {"Target capacity 1920 does not match", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    // A new host for each row, because an update changes the revision that the next row's
    // preconditions and exclusions are compared with.
    simtest::SimHost host("demo", c.edit);
    const WalkResult r = Walk(host, c);
    EXPECT_EQ(r.status, c.nStatus) << r.strOut;
    // The line counts attempts, not successes: rows whose image is refused expect 1 as well.
    EXPECT_EQ(Count(r.strOut, "Upgrading drive"), c.nUpgrades) << r.strOut;
    for (const auto& text : c.texts) EXPECT_EQ(Count(r.strOut, text.first), text.second) << text.first << "\n" << r.strOut;
  }
}

// The revision read again after a good download fails: the drive counts as
// updated, and the failed read only goes to the log.
TEST(SectionWalk, FailedReadAfterAGoodDownloadCountsAsUpdated) {
  const char* kSata = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
  // The row is not run by the table test. Walk takes the drive, section and image from it and the
  // loop below its texts, while the status is checked directly.
  const Case c = {"ReadAgainFails", nullptr, kSata, {Section("F", "H820DC").Force()}, {{"F", "H8DC0500", "H8"}},
                  false, 0, 1, {{"Succeeded! ", 1}, {"Failed! ", 0}}};
  // IDENTIFY DEVICE is aborted from the fourth one on: the table was read,
  // the drive was checked twice and the download read it back; the fourth is
  // the driver's own read of the new revision.
  const auto failIdentify = [](cJSON* root) {
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
      // The fault belongs to this one drive and opcode, so other commands, the download among
      // them, still work.
      if (sim::JsonText(d, "id") == "sata1")
        cJSON_AddItemToObject(cJSON_AddObjectToObject(d, "faults"), "fail",
                              cJSON_Parse(R"([{"ata_opcode": "0xEC", "pass": 3}])"));
    }
  };
  simtest::SimHost host;
  // The fault goes in through afterRead and not through the host's constructor; otherwise reading
  // the table would use up some of the three IDENTIFY commands that are let through.
  const WalkResult r = Walk(host, c, failIdentify);
  EXPECT_EQ(r.status, QPX_STATUS_SUCCESS) << r.strOut;
  for (const auto& text : c.texts) EXPECT_EQ(Count(r.strOut, text.first), text.second) << text.first << "\n" << r.strOut;
  // After the microcode: the download's read passed, the driver's failed.
  std::vector<std::string> identifiesAfter;
  for (const sim::TRACE_RECORD& t : host.Trace("ata")) {
    // 0x92 is DOWNLOAD MICROCODE. Clearing the list at each one leaves only the identifies after
    // the last piece of the image, however many commands the download takes.
    if (t.nOpcode == 0x92) identifiesAfter.clear();
    if (t.nOpcode == 0xEC) identifiesAfter.push_back(t.strResult);
  }
  // The pairs are status and error register: 50/00 is a good end, 51/04 has the error bit set with
  // the command aborted. Exactly two entries also show that the failed read is not tried again.
  EXPECT_EQ(identifiesAfter, (std::vector<std::string>{"50/00", "51/04"}));
}

TEST(SectionWalk, RefusedModelIsNotNothingToUpdate) {
  simtest::SimHost host;
  COMMONINFO request = {};
  request.eModule = KVR_CLI;
  snprintf(request.strModel, sizeof request.strModel, "K260");
  ALL_DRIVE_INFO* pTable = nullptr;
  testing::internal::CaptureStdout();
  // The table is null and there are no sections, so the refusal has to come from the model text in
  // the request before either is used.
  EXPECT_EQ(CheckForUpdates(pTable, &request, nullptr, 0), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  const std::string strOut = testing::internal::GetCapturedStdout();
  // The two spaces before the model are part of the expected text.
  EXPECT_NE(strOut.find("Firmware Update is not supported for  K260 drives."), std::string::npos);
  // A refused model must not also be reported as a run that found nothing to do.
  EXPECT_EQ(strOut.find("No drives needing update"), std::string::npos);
}

}  // namespace
