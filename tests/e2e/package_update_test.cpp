// End-to-end tests of the firmware-package update (-U) against the
// demonstration host: vmhba1 is a P8M60PRO drive on ERFM11.1, vmhba2 an
// 8S90PRO on EDFK21.3 (1920 GB), the SAS drive a W736DC on C3A0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/qpx_config.h"
#include "e2e/qpxcli_runner.h"
#include "sim/firmware_image.h"
#include "sim/json_util.h"
#include "sim_fixture.h"

namespace {

// Serial number of vmhba1, which the update messages print next to the drive name.
const char kSerial[] = "QV8M60P21100418";

// A host and a package folder beside it; qpxcli runs in the host folder so
// that an extraction folder lands there.
class PackageUpdateTest : public ::testing::Test {
 protected:
  // The starting folder is saved before the change of folder, since TearDown needs it to go back.
  // Tests can therefore look for an extraction folder such as QPX_firmware under the host folder.
  void SetUp() override {
    ASSERT_NE(getcwd(m_strCwd, sizeof m_strCwd), nullptr);
    ASSERT_EQ(chdir(m_host.Folder().c_str()), 0);
  }
  // The fixture, and m_host with it, is destroyed after TearDown, so the process has already left
  // the host folder by then.
  void TearDown() override { ASSERT_EQ(chdir(m_strCwd), 0); }

  std::string Path(const std::string& strName) const { return m_host.Folder() + "/" + strName; }
  // Makes one level only, so a parent has to be made first, and a name already taken fails the
  // assertion. A failed ASSERT here ends this helper, not the test that called it.
  void Folder(const std::string& strName) const { ASSERT_EQ(mkdir(Path(strName).c_str(), 0755), 0); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next qpxcli run. The folder in strName has to exist already.
  void Text(const std::string& strName, const std::string& strText) const { std::ofstream(Path(strName)) << strText; }
  // The image's family is the first two characters of its revision: ERFM12.0 gives ER. A test that
  // needs revision and family to disagree calls WriteTestImage itself. nBytes is the payload; the
  // file is 32 bytes longer, so 8160 gives 8192, which is 16 blocks of 512.
  void Image(const std::string& strName, const std::string& strRevision, bool bCorrupt = false,
             size_t nBytes = 8192) const {
    ASSERT_TRUE(sim::WriteTestImage(Path(strName), strRevision, strRevision.substr(0, 2), nBytes, bCorrupt));
  }
  // A version-1 multi-stage package: its catalogue and one image per stage
  // folder (payload bytes), in the given order.
  void Stages(const std::string& strName, const std::string& strCatalogue,
              const std::vector<std::pair<std::string, size_t>>& stages) const {
    // The name of a stage folder is also the revision of the image in it, so one string sets both
    // what the package announces and what the drive runs afterwards.
    Folder(strName);
    Text(strName + "/firmware.properties", strCatalogue);
    for (const auto& stage : stages) {
      Folder(strName + "/" + stage.first);
      Image(strName + "/" + stage.first + "/1.bin", stage.first, false, stage.second);
    }
  }
  // Reads the revision back through a separate qpxcli listing, so it shows what the simulated
  // drive kept after the update run ended. The label is 23 characters long, and the value runs to
  // the next space or newline. A listing without the label gives an empty string, which matches no
  // expected revision.
  std::string Revision(const std::string& strDevice = "vmhba1") const {
    const std::string strOut = e2e::RunQpxcli({"-L", "-n", strDevice}).strOut;
    const size_t n = strOut.find("FW-Rev               : ");
    return n == std::string::npos ? "" : strOut.substr(n + 23, strOut.find_first_of(" \n", n + 23) - n - 23);
  }
  // Uses lstat, so a symbolic link counts as existing even when its target does not.
  bool Exists(const std::string& strName) const {
    struct stat st;
    return lstat(Path(strName).c_str(), &st) == 0;
  }

  // A version-2 package folder: its catalogue and one image per section.
  void Package(const std::string& strName, const std::string& strCatalogue,
               const std::vector<std::pair<std::string, std::string>>& sectionImages, size_t nBytes = 8192) const {
    // Unlike in Stages, a folder is named after its section in the catalogue and the image's
    // revision is given apart from it: {"S1", "EDFK21.4"} puts an EDFK21.4 image in S1/1.bin.
    Folder(strName);
    Text(strName + "/firmware.properties", "pkg_ver=2\n" + strCatalogue);
    for (const auto& image : sectionImages) {
      Folder(strName + "/" + image.first);
      Image(strName + "/" + image.first + "/1.bin", image.second, false, nBytes);
    }
  }

  // Each test gets its own fixture object and so its own host. Inside one test the host is shared
  // by all runs, so an update made by one run is the starting point of the next.
  simtest::SimHost m_host;
  char m_strCwd[4096] = {};
};

// The search resumes one character after each match, so overlapping matches would count too: "aa"
// occurs twice in "aaa".
int Count(const std::string& strText, const std::string& strWord) {
  int n = 0;
  for (size_t i = strText.find(strWord); i != std::string::npos; i = strText.find(strWord, i + 1)) ++n;
  return n;
}

// A folder with an image at its top and no firmware.properties is a single-stage package. The
// printed STATUS_CODE and the exit status are separate results: this successful update prints 59
// and still exits with 0.
TEST_F(PackageUpdateTest, SingleStageFolderUpdatesTheDrive) {
  Folder("pkg");
  Image("pkg/1.bin", "ERFM12.0");
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("pkg"), "-n", "vmhba1", "-y"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find(std::string("Updating firmware on drive vmhba1 (Serial No. ") + kSerial + ")"),
            std::string::npos);
  EXPECT_NE(r.strOut.find("Firmware Update on vmhba1 Succeeded!"), std::string::npos);
  EXPECT_NE(r.strOut.find("STATUS_CODE  : 59"), std::string::npos);
  EXPECT_EQ(Revision(), "ERFM12.0");
}

// The last argument of Image makes it corrupt. The revision is read back as well as the message,
// since a reported failure alone would not show that the drive kept ERFM11.1.
TEST_F(PackageUpdateTest, BadImageFailsAndLeavesTheFirmware) {
  Folder("pkg");
  Image("pkg/1.bin", "ERFM12.0", true);
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("pkg"), "-n", "vmhba1", "-y"});
  EXPECT_NE(r.nExitStatus, 0);
  EXPECT_NE(r.strOut.find("Firmware Update on vmhba1 Failed!"), std::string::npos) << r.strOut;
  EXPECT_EQ(Revision(), "ERFM11.1");
}

// The catalogue has no pkg_ver line, and the stage folder's name gives the target revision. The
// same command is run twice: the first run moves the drive to ERFM12.0, so the second finds
// nothing left to do and still exits with 0. A version-2 package in that position exits with 102.
TEST_F(PackageUpdateTest, MultiStageUpdatesOnceThenIsUpToDate) {
  Folder("ms");
  Folder("ms/ERFM12.0");
  Image("ms/ERFM12.0/1.bin", "ERFM12.0");
  Text("ms/firmware.properties", "drive_model=8M60PRO\n");
  e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("ms"), "-n", "vmhba1", "-y"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find(std::string("Upgrading drive vmhba1 [Serial No. ") + kSerial +
                          "] from firmware ERFM11.1 to ERFM12.0"),
            std::string::npos)
      << r.strOut;
  r = e2e::RunQpxcli({"-U", "-i", Path("ms"), "-n", "vmhba1", "-y"});
  EXPECT_EQ(r.nExitStatus, 0);
  EXPECT_NE(r.strOut.find("Device vmhba1 is up to date!"), std::string::npos) << r.strOut;
}

// With -C the archive holds 1.bin at its top level, the same layout as a single-stage folder. With
// -J the reboot notice is part of the document, and the STATUS_CODE line of the text output must
// not appear.
TEST_F(PackageUpdateTest, ArchiveIsExtractedAndRemovedWithJson) {
  Folder("src");
  Image("src/1.bin", "ERFM12.0");
  ASSERT_EQ(system(("tar cf " + Path("pkg.tar") + " -C " + Path("src") + " 1.bin").c_str()), 0);
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("pkg.tar"), "-n", "vmhba1", "-J"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_EQ(r.strOut.find("qpxcliStatus"), r.strOut.rfind("qpxcliStatus"));
  EXPECT_NE(r.strOut.find("\"deviceName\":\t\"vmhba1\""), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("\"updateStatus\":\t\"pass\""), std::string::npos);
  EXPECT_NE(r.strOut.find("Firmware update requires reboot to take effect."), std::string::npos);
  EXPECT_EQ(r.strOut.find("STATUS_CODE"), std::string::npos);
  EXPECT_FALSE(Exists("QPX_firmware"));
  EXPECT_EQ(Revision(), "ERFM12.0");
}

// The cases share one host and none may change it, so the revision is read once, after the last
// case. The package images are ERFM12.0 while vmhba1 runs ERFM11.1, so a flash of that drive would
// show.
TEST_F(PackageUpdateTest, RefusalsFlashNothing) {
  Folder("pkg");
  Image("pkg/1.bin", "ERFM12.0");
  Folder("hostile");
  Image("hostile/ok.bin", "ERFM12.0");
  // The transform puts ../ in front of the member name, so the archive holds ../ok.bin, a path
  // that leads out of the folder it is extracted into.
  ASSERT_EQ(system(("tar cf " + Path("bad.tar") + " -C " + Path("hostile") + " --transform=s,^,../, ok.bin").c_str()),
            0);
  // The section is named ../up, and a folder "up" does exist beside v2, so the path v2/../up would
  // resolve. The refusal therefore has to come from the name leaving the package, not from a
  // folder that is absent.
  Folder("v2");
  Folder("up");
  Text("v2/firmware.properties", "pkg_ver=2\n[../up]\ndrive_model=8M60PRO\n");
  struct Case {
    std::vector<std::string> args;
    int nStatus;
    const char* strText;
  };
  // Each row pairs a command line with its exit status and a part of its message. The third row
  // gives neither -m nor -n, which this package without a catalogue needs; version-2 packages are
  // run without either in later tests.
  const std::vector<Case> cases = {
      {{"-U", "-m", "K260", "-i", Path("pkg")}, 18, "Firmware Update is not supported for  K260 drives."},
      {{"-U", "-i", Path("missing"), "-n", "vmhba1"}, 1,
       "Invalid firmware directory specified with -i option, "},
      {{"-U", "-i", Path("pkg")}, 6, "Specify either -m <Model-Number> or -n <Device-name> for firmware package"},
      {{"-U", "-i", Path("pkg"), "-n", "vmhba1", "-S", "1", "-y"}, 41, "Invalid FW Slot selected"},
      {{"-U", "-i", Path("bad.tar"), "-n", "vmhba1", "-y"}, 24, "Extracting FW update zip file failed"},
      {{"-U", "-i", Path("v2"), "-n", "vmhba1", "-y"}, 6,
       "Firmware folder ../up specified in firmware.properties is not found in the package."},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    EXPECT_EQ(r.nExitStatus, c.nStatus) << c.args[2] << "\n" << r.strOut;
    EXPECT_NE(r.strOut.find(c.strText), std::string::npos) << r.strOut;
  }
  EXPECT_FALSE(Exists("QPX_firmware"));
  EXPECT_FALSE(Exists("../escape.bin"));
  EXPECT_EQ(Revision(), "ERFM11.1");
}

// The missing folder gives the same status 1 as in text mode; here the failure also has to be
// reported inside the JSON document.
TEST_F(PackageUpdateTest, JsonRefusalIsOneDocument) {
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("missing"), "-n", "vmhba1", "-J"});
  EXPECT_EQ(r.nExitStatus, 1);
  EXPECT_EQ(r.strOut.find("qpxcliStatus"), r.strOut.rfind("qpxcliStatus"));
  EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"fail\""), std::string::npos) << r.strOut;
}

// SATA and SAS drives are addressed by device path, not by an adapter name such as vmhba1. A SATA
// path holds the model padded with underscores to 40 characters and the serial number padded to
// 20, so changing a drive's model in the host also changes its path. kSata, kRk590 and
// kEnterpriseA are the same drive, sata0, under three models.
const char kSas[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
const char kSata[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK240RK280SSD1__________________50026B7784A1C3F2____";
// The precondition is the revision vmhba2 starts on, so the section applies once: after the update
// the drive runs EDFK21.4 and no longer meets it. The text starts with its own section header so
// that it can follow another section.
const char kNvmeSection[] = "[S1]\ndrive_model=8S90PRO\ncapacity=1920\nprecondition=EDFK21.3\ndisplay_version=EDFK21.4\n";

// The demonstration host with its first SATA drive as an RK280 on SA01Q7A1.
class ChainTest : public PackageUpdateTest {
 protected:
  // The base SetUp runs first to enter the host folder. The model set here is the one in kSata's
  // path, and SA01Q7A1 is the revision that the package's first RK280 section asks for.
  void SetUp() override {
    PackageUpdateTest::SetUp();
    m_host.Edit([](cJSON* root) {
      cJSON* d = nullptr;
      cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
        if (sim::JsonText(d, "id") != "sata0") continue;
        sim::JsonSet(d, "model", cJSON_CreateString("Bellwin_WK240RK280SSD1"));
        sim::JsonSet(d, "firmware", cJSON_CreateString("SA01Q7A1"));
      }
    });
  }
};

// Two chains in one run over the whole table; each drive is judged on the
// revision it runs after its first section.
TEST_F(ChainTest, SataAndSasCarriedThroughTwoSections) {
  // SA01 is met by a drive on SA01Q7A1, so a precondition need not be the whole revision. S2 asks
  // for SA02, which the drive meets only once S1 has been applied; C1 and C2 depend on each other
  // in the same way. The payload of 8160 makes files of 8192 bytes, whole 512-byte blocks for SATA
  // and SAS.
  Package("v2",
          "[S1]\ndrive_model=RK280\nprecondition=SA01\ndisplay_version=SA02Q7A1\n"
          "[S2]\ndrive_model=RK280\nprecondition=SA02\ndisplay_version=SA03Q7A1\n"
          "[C1]\ndrive_model=W736DC\nfirmware_type=Q0\nprecondition=C3A0\ndisplay_version=C3A1\n"
          "[C2]\ndrive_model=W736DC\nfirmware_type=Q0\nprecondition=C3A1\ndisplay_version=C3A2\n",
          {{"S1", "SA02Q7A1"}, {"S2", "SA03Q7A1"}, {"C1", "C3A1"}, {"C2", "C3A2"}}, 8160);
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-y"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  for (const char* strDrive : {kSas, kSata}) {
    // Two sections give two "Upgrading" lines for a drive, but its result is reported once, after
    // the whole chain.
    EXPECT_EQ(Count(r.strOut, std::string("Upgrading drive ") + strDrive + " "), 2) << r.strOut;
    EXPECT_EQ(Count(r.strOut, std::string("Firmware Update on ") + strDrive + " Succeeded! "), 1);
  }
  // vmhba1 matches none of the four sections and is still named as skipped just once.
  EXPECT_EQ(Count(r.strOut, "Skipping vmhba1 as not a match"), 1);
  // Only the order inside each chain is checked; which of the two drives goes first is left open.
  EXPECT_LT(r.strOut.find("to C3A1"), r.strOut.find("to C3A2"));
  EXPECT_LT(r.strOut.find("to SA02Q7A1"), r.strOut.find("to SA03Q7A1"));
  EXPECT_EQ(Revision(kSas), "C3A2");
  EXPECT_EQ(Revision(kSata), "SA03Q7A1");
}

TEST_F(PackageUpdateTest, SectionThenNothingToUpdateInTextAndJson) {
  Package("v2", kNvmeSection, {{"S1", "EDFK21.4"}});
  e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-n", "vmhba2", "-J"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_EQ(Count(r.strOut, "qpxcliStatus"), 1);
  EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"pass\""), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("\"updateStatus\":\t\"pass\""), std::string::npos);
  EXPECT_EQ(Revision("vmhba2"), "EDFK21.4");
  r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-n", "vmhba2", "-y"});
  // With a version-2 package, a run that finds nothing to update exits with 102, and no upgrade
  // line may be printed.
  EXPECT_EQ(r.nExitStatus, 102) << r.strOut;
  EXPECT_NE(r.strOut.find("No drives needing update found. Use Verbose (-v) Sub-option to get detail information."),
            std::string::npos);
  EXPECT_EQ(r.strOut.find("Upgrading"), std::string::npos);
  r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-n", "vmhba2", "-J"});
  // In JSON the same outcome keeps the exit status 102 while the document says pass. The reason is
  // in qpxcliErrorMessage, and there is no driveResults entry because no drive was handled.
  EXPECT_EQ(r.nExitStatus, 102);
  EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"pass\""), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("\"qpxcliErrorMessage\":\t\"No drives needing update discovered!\""), std::string::npos);
  EXPECT_EQ(r.strOut.find("driveResults"), std::string::npos);
}

// vmhba1's image is of another family; vmhba2 is updated all the same and
// the run keeps vmhba1's failure.
TEST_F(PackageUpdateTest, MixedOutcomesInJson) {
  Package("v2", std::string("[A]\ndrive_model=8M60PRO\n") + kNvmeSection, {{"S1", "EDFK21.4"}});
  // Section A's image is written by hand, because Image would derive the family ER from ERFM12.0
  // and the drive would take it. The family ED makes vmhba1 refuse it. Package has to come first,
  // as it makes the v2 folder.
  Folder("v2/A");
  ASSERT_TRUE(sim::WriteTestImage(Path("v2/A/1.bin"), "ERFM12.0", "ED", 8192, false));
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-J"});
  EXPECT_EQ(r.nExitStatus, 50) << r.strOut;
  EXPECT_EQ(Count(r.strOut, "qpxcliStatus"), 1);
  EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"fail\""), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("Updates failed for one or more drives"), std::string::npos);
  EXPECT_EQ(Count(r.strOut, "\"updateStatus\":\t\"fail\""), 1);
  EXPECT_EQ(Count(r.strOut, "\"updateStatus\":\t\"pass\""), 1);
  // Drives are reported in order, the failed one first, so the later success of vmhba2 must not
  // replace the failure in the exit status or in the document.
  EXPECT_LT(r.strOut.find("\"deviceName\":\t\"vmhba1\""), r.strOut.find("\"deviceName\":\t\"vmhba2\""));
  EXPECT_EQ(Revision("vmhba1"), "ERFM11.1");
  EXPECT_EQ(Revision("vmhba2"), "EDFK21.4");
}

TEST_F(PackageUpdateTest, DeclinedPromptReportsNoDriveAndRemovesTheExtraction) {
  Package("src", kNvmeSection, {{"S1", "EDFK21.4"}});
  ASSERT_EQ(system(("tar cf " + Path("v2.tar") + " -C " + Path("src") + " firmware.properties S1").c_str()), 0);
  // Without -y or -J the run asks for confirmation, and the second argument answers it on standard
  // input. Declining has its own status, 156, in both the exit status and the text, and must not
  // be reported as having no drive to update. The extracted folder is removed on this path too.
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("v2.tar"), "-n", "vmhba2"}, "n\n");
  EXPECT_EQ(r.nExitStatus, 156) << r.strOut;
  EXPECT_NE(r.strOut.find("This will update the 8S90PRO drive in the system"), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("STATUS_CODE  : 156"), std::string::npos);
  EXPECT_EQ(r.strOut.find("Upgrading"), std::string::npos);
  EXPECT_EQ(r.strOut.find("Firmware Update on"), std::string::npos);
  EXPECT_EQ(r.strOut.find("No drives needing update"), std::string::npos);
  EXPECT_FALSE(Exists("QPX_firmware"));
  EXPECT_EQ(Revision("vmhba2"), "EDFK21.3");
}

const char kRk590[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";
const int kAtaAborted = 12;  // the drive aborted the command

// Image bytes a drive received: DOWNLOAD MICROCODE (SATA) and WRITE BUFFER
// (SAS) data.
uint64_t ImageBytes(const simtest::SimHost& host, const std::string& strDrive) {
  // Adds up the transfers recorded since the trace was last cleared, so several chunks or stages
  // count together. strDrive is the simulator's id, such as sata0, not the device path. The
  // command kind is tested along with the opcode because ATA and SCSI number their commands
  // separately.
  uint64_t ullBytes = 0;
  for (const sim::TRACE_RECORD& t : host.Trace())
    if (t.strDrive == strDrive && ((t.strKind == "ata" && t.nOpcode == 0x92) || (t.strKind == "scsi" && t.nOpcode == 0x3B)))
      ullBytes += t.ullLength;
  return ullBytes;
}

// Single-stage folders to the demonstration RK590 and SAS drives: a bad image
// (wrong CRC, another family) fails and leaves the firmware, a good one
// becomes the revision. Each image is 8,192 bytes, whole 512-byte blocks.
TEST_F(PackageUpdateTest, SataAndSasSingleStage) {
  // strAfter is both the revision expected at the end and the mark of success: a case should
  // succeed exactly when strAfter equals strRevision.
  struct Case {
    const char* strDevice;
    const char* strDrive;
    const char* strRevision;
    const char* strFamily;
    bool bCorrupt;
    const char* strAfter;
  };
  // The host is shared, so for each drive the refused image comes before the good one. sata0 stays
  // on SBFKQ7A1 after the corrupt image and then moves to SBFKQ8A1 with the same revision intact;
  // sas0 refuses family C4 and then takes C3.
  const Case cases[] = {
      {kRk590, "sata0", "SBFKQ8A1", "SB", true, "SBFKQ7A1"},
      {kSas, "sas0", "C3A1", "C4", false, "C3A0"},
      {kRk590, "sata0", "SBFKQ8A1", "SB", false, "SBFKQ8A1"},
      {kSas, "sas0", "C3A1", "C3", false, "C3A1"},
  };
  // Each case gets a package folder of its own, since Folder fails on a name that exists.
  int n = 0;
  for (const Case& c : cases) {
    const std::string strPackage = "pkg" + std::to_string(n++);
    Folder(strPackage);
    ASSERT_TRUE(sim::WriteTestImage(Path(strPackage + "/1.bin"), c.strRevision, c.strFamily, 8160, c.bCorrupt));
    m_host.ClearTrace();
    const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path(strPackage), "-n", c.strDevice, "-y"});
    const bool bGood = std::string(c.strAfter) == c.strRevision;
    EXPECT_EQ(r.nExitStatus == 0, bGood) << c.strDevice << "\n" << r.strOut;
    EXPECT_NE(r.strOut.find(std::string("Updating firmware on drive ") + c.strDevice + " (Serial No. "),
              std::string::npos);
    EXPECT_NE(r.strOut.find(std::string("Firmware Update on ") + c.strDevice + (bGood ? " Succeeded!" : " Failed!")),
              std::string::npos)
        << r.strOut;
    // Expected for the refused images too: 8160 bytes of payload plus 32 make 8192, all of which
    // reach the drive before it rejects them.
    EXPECT_EQ(ImageBytes(m_host, c.strDrive), 8192u);
    EXPECT_EQ(Revision(c.strDevice), c.strAfter);
  }
}

const char kEnterpriseA[] =
    "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_6K20PRO_960GB________________50026B7784A1C3F2____";
const char kEnterpriseB[] =
    "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_6K20PRO_960GB________________H8DC1947A0213_______";

// The demonstration host with its first two SATA drives (A, then B in the
// drive table) as 6K20PRO drives on <code>QV010, 960 GB, 2.5-inch 7 mm: the
// model's stage product code opens their revisions and stage folders.
class EnterpriseSataTest : public PackageUpdateTest {
 protected:
  void SetUp() override {
    PackageUpdateTest::SetUp();
    // A and B start out identical, so one package fits both until a test changes one of them.
    Drive("sata0", Rev("QV010"), PartNumber("960"));
    Drive("sata1", Rev("QV010"), PartNumber("960"));
  }
  // Puts the stage product code in front of the rest of a revision, so that drive revisions and
  // stage folder names are built the same way.
  static std::string Rev(const std::string& strRest) { return qpxconfig::kStageCodeS6K20Group + strRest; }
  // The capacity that packages are compared with follows this part number, not the model text,
  // which Drive leaves at 960GB. "960" is read as 960 and "1T9" as 1920, as the expected skip
  // messages show.
  static std::string PartNumber(const std::string& strCapacity) {
    return std::string("QVFDS") + qpxconfig::kFormFactorCode2_5Inch7mm + strCapacity + "T" +
           qpxconfig::kSataProductCodeS6K20PRO;
  }
  // The defaults describe a package that fits drives A and B; a test passes a different value to
  // break one condition at a time.
  static std::string Catalogue(const std::string& strCapacity = "960", const std::string& strForm = "U.2",
                               const std::string& strType = qpxconfig::kStageCodeS6K20Group) {
    return "drive_model=6K20PRO\nfirmware_type=" + strType + "\ncapacity=" + strCapacity +
           "\nform_factor=" + strForm + "\n";
  }
  // Rewrites one drive in the host's description. Without strFamily the drive's firmware family is
  // left as it is, so a family set by an earlier call stays in force.
  void Drive(const char* strId, const std::string& strFirmware, const std::string& strPartNumber,
             const char* strFamily = nullptr) const {
    m_host.Edit([&](cJSON* root) {
      cJSON* d = nullptr;
      cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
        if (sim::JsonText(d, "id") != strId) continue;
        sim::JsonSet(d, "model", cJSON_CreateString("Quvera SSD 6K20PRO 960GB"));
        sim::JsonSet(d, "firmware", cJSON_CreateString(strFirmware.c_str()));
        sim::JsonSet(d, "part_number", cJSON_CreateString(strPartNumber.c_str()));
        if (strFamily != nullptr) sim::JsonSet(d, "firmware_family", cJSON_CreateString(strFamily));
      }
    });
  }
};

// Up through the stages and again (up to date) on a SATA drive whose stages
// carry its product code and on the SAS drive, whose package holds the stage
// it runs, which the walk starts after; then the SATA drive down one stage (a
// SAS downgrade revision must have 7 characters, which a 4-character SAS
// revision never has).
TEST_F(EnterpriseSataTest, MultiStageUpdateThenUpToDateThenDowngrade) {
  struct Case {
    const char* strDevice;
    const char* strDrive;
    std::string strCatalogue;
    std::vector<std::pair<std::string, size_t>> stages;
    std::string strFrom;
    uint64_t ullBytes;  // the stages after strFrom
    bool bDowngrade;
  };
  // For sata0 both stages lie after QV010: 8160 + 32 = 8192 and 16352 + 32 = 16384, together 24576
  // bytes. sas0 already runs C3A0, so only C3A1 (8192) and C3A2 (40928 + 32 = 40960) are sent,
  // together 49152. Sending C3A0 again would add another 8192 and fail the check.
  const Case cases[] = {
      {kEnterpriseA, "sata0", Catalogue(), {{Rev("QV011"), 8160}, {Rev("QV012"), 16352}}, Rev("QV010"), 8192 + 16384, true},
      {kSas, "sas0", "drive_model=W736DC\nfirmware_type=Q0\n", {{"C3A0", 8160}, {"C3A1", 8160}, {"C3A2", 40928}},
       "C3A0", 8192 + 40960, false},
  };
  for (const Case& c : cases) {
    const std::string strPackage = std::string("ms-") + c.strDrive;
    Stages(strPackage, c.strCatalogue, c.stages);
    const std::string strLast = c.stages.back().first;
    // The stage just below the last one, which is the downgrade target. It needs a package with at
    // least two stages.
    const std::string strBelow = c.stages[c.stages.size() - 2].first;
    m_host.ClearTrace();
    e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path(strPackage), "-n", c.strDevice, "-y"});
    EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
    EXPECT_NE(r.strOut.find(std::string("Upgrading drive ") + c.strDevice + " [Serial No. "), std::string::npos)
        << r.strOut;
    // The message names the starting and the final revision; the stage passed on the way is not
    // part of it.
    EXPECT_NE(r.strOut.find("] from firmware " + c.strFrom + " to " + strLast), std::string::npos);
    EXPECT_NE(r.strOut.find(std::string("Firmware Update on ") + c.strDevice + " Succeeded!"), std::string::npos);
    EXPECT_EQ(ImageBytes(m_host, c.strDrive), c.ullBytes);
    EXPECT_EQ(Revision(c.strDevice), strLast);

    m_host.ClearTrace();
    r = e2e::RunQpxcli({"-U", "-i", Path(strPackage), "-n", c.strDevice, "-y"});
    EXPECT_EQ(r.nExitStatus, 0);
    EXPECT_NE(r.strOut.find(std::string("Device ") + c.strDevice + " is up to date!"), std::string::npos) << r.strOut;
    // Clearing the trace before this run makes zero mean that an up-to-date drive is sent no image
    // data at all.
    EXPECT_EQ(ImageBytes(m_host, c.strDrive), 0u);

    if (!c.bDowngrade) continue;
    // The option -d names the revision to go down to, here from QV012 to QV011 with the same
    // package.
    r = e2e::RunQpxcli({"-U", "-i", Path(strPackage), "-n", c.strDevice, "-y", "-d", strBelow});
    EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
    EXPECT_NE(r.strOut.find(std::string("Downgrading drive ") + c.strDevice + " [Serial No. "), std::string::npos)
        << r.strOut;
    EXPECT_NE(r.strOut.find("] from firmware " + strLast + " to " + strBelow), std::string::npos);
    EXPECT_EQ(Revision(c.strDevice), strBelow);
  }
}

// A package made for another product code, capacity, form factor or
// firmware type is refused with its message and flashes nothing.
TEST_F(EnterpriseSataTest, MismatchedPackagesFlashNothing) {
  const std::string strA = kEnterpriseA;
  struct Case {
    std::string strCatalogue;
    std::string strSecondStage;
    std::string strText;
  };
  // In the first row only the second stage carries a foreign product code; the first stage fits
  // the drive, and still nothing may be flashed. The other rows keep both stages fitting and
  // change one catalogue value each.
  const Case cases[] = {
      {Catalogue(), "ZZQV012", "Target product code does not match that of the target drive " + strA},
      {Catalogue("1920"), Rev("QV012"),
       "Skipping drive " + strA + ": Target capacity 960 does not match capacity 1920 specified in firmware"},
      {Catalogue("960", "M.2"), Rev("QV012"),
       "Target form factor U.2 does not match form factor M.2 specified in firmware properties file"},
      {Catalogue("960", "U.2", "Q9"), Rev("QV012"), "Target firmware type Q9 does not match that of the target drive "},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string strPackage = "bad" + std::to_string(n++);
    Stages(strPackage, c.strCatalogue, {{Rev("QV011"), 8160}, {c.strSecondStage, 8160}});
    m_host.ClearTrace();
    const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path(strPackage), "-n", strA, "-y"});
    EXPECT_NE(r.strOut.find(c.strText), std::string::npos) << r.strOut;
    EXPECT_EQ(r.strOut.find("Upgrading"), std::string::npos);
    EXPECT_EQ(ImageBytes(m_host, "sata0"), 0u);
  }
  EXPECT_EQ(Revision(kEnterpriseA), Rev("QV010"));
}

// Refusals before and instead of a download: the exit status, the one JSON
// document and the text agree, and no refused drive is called up to date.
TEST_F(EnterpriseSataTest, RefusalsFailInTheStatusTheDocumentAndTheText) {
  Stages("ms", Catalogue(), {{Rev("QV011"), 8160}, {Rev("QV012"), 8160}});
  Stages("q9", Catalogue("960", "U.2", "Q9"), {{Rev("QV011"), 8160}, {Rev("QV012"), 8160}});
  Folder("pkg");
  Image("pkg/1.bin", "EDFK21.4");
  struct Case {
    std::vector<std::string> args;
    int nStatus;
    std::string strText;  // in the output; with -J the document's error message
  };
  // The two rows with -d ask to go down to QV012 from QV010, which is really a step up. Text
  // output explains this, while the JSON document only says "Invalid Parameter"; the Q9 rows
  // differ in the same way. Both forms have to end with the same status.
  const std::vector<Case> cases = {
      {{"-U", "-i", Path("pkg"), "-n", "vmhba2", "-S", "0", "-J"}, 41, "Invalid FW Slot selected"},
      {{"-U", "-i", Path("ms"), "-n", kEnterpriseA, "-d", Rev("QV012"), "-J"}, 6, "Invalid Parameter"},
      {{"-U", "-i", Path("ms"), "-n", kEnterpriseA, "-d", Rev("QV012"), "-y"}, 6,
       "Downgrade firmware version is " + Rev("QV012") + " higher than the current firmware version"},
      {{"-U", "-i", Path("q9"), "-n", kEnterpriseA, "-y"}, 6, "Target firmware type Q9 does not match"},
      {{"-U", "-i", Path("q9"), "-n", kEnterpriseA, "-J"}, 6, "Invalid Parameter"},
      {{"-U", "-i", Path("pkg"), "-n", "vmhba9", "-J"}, 2, "Unable to get drive info data."},
      {{"-U", "-i", Path("pkg"), "-n", kSas, "-l", "-J"}, 18, "Updates failed for one or more drives"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    // The expected format is read from the last argument, so a row with -J has to put it last. The
    // trace label relies on the device name being the fifth argument.
    const bool bJson = c.args.back() == "-J";
    SCOPED_TRACE(c.args[4] + (bJson ? " -J" : ""));
    EXPECT_EQ(r.nExitStatus, c.nStatus) << r.strOut;
    EXPECT_EQ(r.strOut.find("is up to date!"), std::string::npos) << r.strOut;
    if (!bJson) {
      EXPECT_NE(r.strOut.find(c.strText), std::string::npos) << r.strOut;
      continue;
    }
    EXPECT_EQ(Count(r.strOut, "qpxcliStatus"), 1) << r.strOut;
    EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"fail\""), std::string::npos) << r.strOut;
    // The message is matched with its closing quote, so in JSON strText has to be the complete end
    // of the value and not just a part of it.
    EXPECT_NE(r.strOut.find(std::string("\"qpxcliErrorMessage\":\t\"") + c.strText + "\""), std::string::npos)
        << r.strOut;
  }
  EXPECT_EQ(ImageBytes(m_host, "sata0"), 0u);
  EXPECT_EQ(Revision(kEnterpriseA), Rev("QV010"));
}

// Over the model: A takes no image of the package (another family) and
// fails; B is then skipped, up to date or of another capacity. The run ends
// with A's failure, and B is never flashed.
TEST_F(EnterpriseSataTest, FirstDriveFailsSecondSkippedKeepsTheFailure) {
  Stages("ms", Catalogue(), {{Rev("QV011"), 8160}, {Rev("QV012"), 8160}});
  // Gives A a family that the package's images do not have. The loop only rewrites sata1, so A
  // fails in the same way in both cases.
  Drive("sata0", Rev("QV010"), PartNumber("960"), "ZZ");
  const std::string strB = kEnterpriseB;
  struct Case {
    std::string strFirmware;
    std::string strPartNumber;
    std::string strSkipped;
  };
  // In the first case B already runs the last stage. In the second it could take the update by
  // revision, but its part number says 1920 while the package is for 960.
  const Case cases[] = {
      {Rev("QV012"), PartNumber("960"), "Device " + strB + " is up to date!"},
      {Rev("QV010"), PartNumber("1T9"), "Skipping drive " + strB + ": Target capacity 1920 does not match capacity 960"},
  };
  for (const Case& c : cases) {
    Drive("sata1", c.strFirmware, c.strPartNumber);
    m_host.ClearTrace();
    const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("ms"), "-m", "6K20PRO", "-y"});
    EXPECT_EQ(r.nExitStatus, kAtaAborted) << r.strOut;
    const size_t nFailed = r.strOut.find(std::string("Firmware Update on ") + kEnterpriseA + " Failed!");
    EXPECT_NE(nFailed, std::string::npos) << r.strOut;
    // A comes before B in the drive table, so its failure is printed first. The skip that follows
    // must not turn the exit status back into success.
    EXPECT_LT(nFailed, r.strOut.find(c.strSkipped)) << r.strOut;
    EXPECT_EQ(r.strOut.find(std::string("Upgrading drive ") + kEnterpriseB), std::string::npos);
    EXPECT_EQ(ImageBytes(m_host, "sata1"), 0u);
    EXPECT_EQ(Revision(kEnterpriseA), Rev("QV010"));
    EXPECT_EQ(Revision(kEnterpriseB), c.strFirmware);
  }
}

// A drive of the package's model that is busy when the drives are listed
// is not updated: the run names it with the reason, in text and in JSON,
// updates the other two and ends with the busy status.
TEST_F(EnterpriseSataTest, BusyDriveIsNamedAndFailsTheRun) {
  Stages("ms", Catalogue(), {{Rev("QV011"), 8160}});
  const char kEnterpriseC[] =
      "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_6K20PRO_960GB________________OV5X21K0098731______";
  const std::string strBusy = std::string("Drive ") + kEnterpriseB + " was not updated: it is busy with another operation.";
  // Only B gets the fault, and it stays for both rounds. B already has the package's model from
  // SetUp, so -m selects it along with A and C.
  m_host.Edit([](cJSON* root) {
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
      if (sim::JsonText(d, "id") == "sata1") sim::JsonSet(d, "faults", cJSON_Parse(R"({"busy": true})"));
    }
  });
  for (const bool bJson : {false, true}) {
    // The first round leaves A and C on QV011, so both are put back on QV010 before each round;
    // otherwise the second would find them up to date. The first call for sata2 also gives it the
    // 6K20PRO model.
    Drive("sata0", Rev("QV010"), PartNumber("960"));
    Drive("sata2", Rev("QV010"), PartNumber("960"));
    const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("ms"), "-m", "6K20PRO", bJson ? "-J" : "-y"});
    EXPECT_EQ(r.nExitStatus, 33) << r.strOut;
    if (bJson) {
      EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"fail\""), std::string::npos) << r.strOut;
      EXPECT_NE(r.strOut.find(std::string("\"deviceName\":\t\"") + kEnterpriseB + "\""), std::string::npos);
      EXPECT_NE(r.strOut.find("\"updateErrorMessage\":\t\"Drive is busy with another operation!\""),
                std::string::npos);
      EXPECT_EQ(Count(r.strOut, "\"updateStatus\":\t\"pass\""), 2);
    } else {
      // The reason, CMD_STATUS and STATUS_CODE have to follow the drive's line directly, so the
      // status is tied to this drive and not to another one in the run.
      EXPECT_NE(r.strOut.find(strBusy + "\nCMD_STATUS   : Drive is busy with another operation! \nSTATUS_CODE  : 33"),
                std::string::npos)
          << r.strOut;
      EXPECT_EQ(Count(r.strOut, "Succeeded!"), 2);
    }
    EXPECT_EQ(Revision(kEnterpriseA), Rev("QV011"));
    EXPECT_EQ(Revision(kEnterpriseC), Rev("QV011"));
  }
}

// The same through a version-2 package: vmhba2, the package's 8S90PRO, busy
// when the drives are listed, is named as not updated and the run fails.
TEST_F(PackageUpdateTest, UnreadDriveOfAVersionTwoPackageIsNamed) {
  Package("v2", kNvmeSection, {{"S1", "EDFK21.4"}});
  m_host.Edit([](cJSON* root) {
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
      // nvme1 is the simulator's id for vmhba2, the one drive that the package's section is meant
      // for.
      if (sim::JsonText(d, "id") == "nvme1") sim::JsonSet(d, "faults", cJSON_Parse(R"({"busy": true})"));
    }
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-y"});
  EXPECT_NE(r.nExitStatus, 0);
  // 102 would mean that no drive needed an update, which must not be claimed for a drive that
  // could not be read. Other nonzero statuses are accepted here. The message gives status 7, where
  // the busy SATA drive is reported as busy with status 33.
  EXPECT_NE(r.nExitStatus, 102) << r.strOut;
  EXPECT_NE(r.strOut.find("Drive vmhba2 was not updated: it could not be read (status 7)."), std::string::npos)
      << r.strOut;
  EXPECT_EQ(r.strOut.find("No drives needing update"), std::string::npos) << r.strOut;
}

}  // namespace
