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

#include "e2e/qpxcli_runner.h"
#include "sim/firmware_image.h"
#include "sim/json_util.h"
#include "sim_fixture.h"

namespace {

const char kSerial[] = "QV8M60P21100418";

// A host and a package folder beside it; qpxcli runs in the host folder so
// that an extraction folder lands there.
class PackageUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(m_strCwd, sizeof m_strCwd), nullptr);
    ASSERT_EQ(chdir(m_host.Folder().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(m_strCwd), 0); }

  std::string Path(const std::string& strName) const { return m_host.Folder() + "/" + strName; }
  void Folder(const std::string& strName) const { ASSERT_EQ(mkdir(Path(strName).c_str(), 0755), 0); }
  void Text(const std::string& strName, const std::string& strText) const { std::ofstream(Path(strName)) << strText; }
  void Image(const std::string& strName, const std::string& strRevision, bool bCorrupt = false,
             size_t nBytes = 8192) const {
    ASSERT_TRUE(sim::WriteTestImage(Path(strName), strRevision, strRevision.substr(0, 2), nBytes, bCorrupt));
  }
  std::string Revision(const std::string& strDevice = "vmhba1") const {
    const std::string strOut = e2e::RunQpxcli({"-L", "-n", strDevice}).strOut;
    const size_t n = strOut.find("FW-Rev               : ");
    return n == std::string::npos ? "" : strOut.substr(n + 23, strOut.find_first_of(" \n", n + 23) - n - 23);
  }
  bool Exists(const std::string& strName) const {
    struct stat st;
    return lstat(Path(strName).c_str(), &st) == 0;
  }

  // A version-2 package folder: its catalogue and one image per section.
  void Package(const std::string& strName, const std::string& strCatalogue,
               const std::vector<std::pair<std::string, std::string>>& sectionImages, size_t nBytes = 8192) const {
    Folder(strName);
    Text(strName + "/firmware.properties", "pkg_ver=2\n" + strCatalogue);
    for (const auto& image : sectionImages) {
      Folder(strName + "/" + image.first);
      Image(strName + "/" + image.first + "/1.bin", image.second, false, nBytes);
    }
  }

  simtest::SimHost m_host;
  char m_strCwd[4096] = {};
};

int Count(const std::string& strText, const std::string& strWord) {
  int n = 0;
  for (size_t i = strText.find(strWord); i != std::string::npos; i = strText.find(strWord, i + 1)) ++n;
  return n;
}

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

TEST_F(PackageUpdateTest, BadImageFailsAndLeavesTheFirmware) {
  Folder("pkg");
  Image("pkg/1.bin", "ERFM12.0", true);
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("pkg"), "-n", "vmhba1", "-y"});
  EXPECT_NE(r.nExitStatus, 0);
  EXPECT_NE(r.strOut.find("Firmware Update on vmhba1 Failed!"), std::string::npos) << r.strOut;
  EXPECT_EQ(Revision(), "ERFM11.1");
}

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

TEST_F(PackageUpdateTest, RefusalsFlashNothing) {
  Folder("pkg");
  Image("pkg/1.bin", "ERFM12.0");
  Folder("hostile");
  Image("hostile/ok.bin", "ERFM12.0");
  ASSERT_EQ(system(("tar cf " + Path("bad.tar") + " -C " + Path("hostile") + " --transform=s,^,../, ok.bin").c_str()),
            0);
  Folder("v2");
  Folder("up");
  Text("v2/firmware.properties", "pkg_ver=2\n[../up]\ndrive_model=8M60PRO\n");
  struct Case {
    std::vector<std::string> args;
    int nStatus;
    const char* strText;
  };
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

TEST_F(PackageUpdateTest, JsonRefusalIsOneDocument) {
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("missing"), "-n", "vmhba1", "-J"});
  EXPECT_EQ(r.nExitStatus, 1);
  EXPECT_EQ(r.strOut.find("qpxcliStatus"), r.strOut.rfind("qpxcliStatus"));
  EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"fail\""), std::string::npos) << r.strOut;
}

const char kSas[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
const char kSata[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK240RK280SSD1__________________50026B7784A1C3F2____";
const char kNvmeSection[] = "[S1]\ndrive_model=8S90PRO\ncapacity=1920\nprecondition=EDFK21.3\ndisplay_version=EDFK21.4\n";

// The demonstration host with its first SATA drive as an RK280 on SA01Q7A1.
class ChainTest : public PackageUpdateTest {
 protected:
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
  Package("v2",
          "[S1]\ndrive_model=RK280\nprecondition=SA01\ndisplay_version=SA02Q7A1\n"
          "[S2]\ndrive_model=RK280\nprecondition=SA02\ndisplay_version=SA03Q7A1\n"
          "[C1]\ndrive_model=W736DC\nfirmware_type=Q0\nprecondition=C3A0\ndisplay_version=C3A1\n"
          "[C2]\ndrive_model=W736DC\nfirmware_type=Q0\nprecondition=C3A1\ndisplay_version=C3A2\n",
          {{"S1", "SA02Q7A1"}, {"S2", "SA03Q7A1"}, {"C1", "C3A1"}, {"C2", "C3A2"}}, 8160);
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-y"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  for (const char* strDrive : {kSas, kSata}) {
    EXPECT_EQ(Count(r.strOut, std::string("Upgrading drive ") + strDrive + " "), 2) << r.strOut;
    EXPECT_EQ(Count(r.strOut, std::string("Firmware Update on ") + strDrive + " Succeeded! "), 1);
  }
  EXPECT_EQ(Count(r.strOut, "Skipping vmhba1 as not a match"), 1);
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
  EXPECT_EQ(r.nExitStatus, 102) << r.strOut;
  EXPECT_NE(r.strOut.find("No drives needing update found. Use Verbose (-v) Sub-option to get detail information."),
            std::string::npos);
  EXPECT_EQ(r.strOut.find("Upgrading"), std::string::npos);
  r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-n", "vmhba2", "-J"});
  EXPECT_EQ(r.nExitStatus, 102);
  EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"pass\""), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("\"qpxcliErrorMessage\":\t\"No drives needing update discovered!\""), std::string::npos);
  EXPECT_EQ(r.strOut.find("driveResults"), std::string::npos);
}

// vmhba1's image is of another family; vmhba2 is updated all the same and
// the run keeps vmhba1's failure.
TEST_F(PackageUpdateTest, MixedOutcomesInJson) {
  Package("v2", std::string("[A]\ndrive_model=8M60PRO\n") + kNvmeSection, {{"S1", "EDFK21.4"}});
  Folder("v2/A");
  ASSERT_TRUE(sim::WriteTestImage(Path("v2/A/1.bin"), "ERFM12.0", "ED", 8192, false));
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", Path("v2"), "-J"});
  EXPECT_EQ(r.nExitStatus, 50) << r.strOut;
  EXPECT_EQ(Count(r.strOut, "qpxcliStatus"), 1);
  EXPECT_NE(r.strOut.find("\"qpxcliStatus\":\t\"fail\""), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find("Updates failed for one or more drives"), std::string::npos);
  EXPECT_EQ(Count(r.strOut, "\"updateStatus\":\t\"fail\""), 1);
  EXPECT_EQ(Count(r.strOut, "\"updateStatus\":\t\"pass\""), 1);
  EXPECT_LT(r.strOut.find("\"deviceName\":\t\"vmhba1\""), r.strOut.find("\"deviceName\":\t\"vmhba2\""));
  EXPECT_EQ(Revision("vmhba1"), "ERFM11.1");
  EXPECT_EQ(Revision("vmhba2"), "EDFK21.4");
}

TEST_F(PackageUpdateTest, DeclinedPromptReportsNoDriveAndRemovesTheExtraction) {
  Package("src", kNvmeSection, {{"S1", "EDFK21.4"}});
  ASSERT_EQ(system(("tar cf " + Path("v2.tar") + " -C " + Path("src") + " firmware.properties S1").c_str()), 0);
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

}  // namespace
