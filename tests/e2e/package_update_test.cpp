// End-to-end tests of the firmware-package update (-U) against the
// demonstration host: vmhba1 is a P8M60PRO drive on ERFM11.1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/firmware_image.h"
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
  void Image(const std::string& strName, const std::string& strRevision, bool bCorrupt = false) const {
    ASSERT_TRUE(sim::WriteTestImage(Path(strName), strRevision, strRevision.substr(0, 2), 8192, bCorrupt));
  }
  std::string Revision() const {
    const std::string strOut = e2e::RunQpxcli({"-L", "-n", "vmhba1"}).strOut;
    const size_t n = strOut.find("FW-Rev               : ");
    return n == std::string::npos ? "" : strOut.substr(n + 23, 8);
  }
  bool Exists(const std::string& strName) const {
    struct stat st;
    return lstat(Path(strName).c_str(), &st) == 0;
  }

  simtest::SimHost m_host;
  char m_strCwd[4096] = {};
};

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

}  // namespace
