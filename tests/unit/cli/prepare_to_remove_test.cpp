// The prepare-to-remove command on drive records: refused on a XenServer
// host before anything is asked, the removal confirmation, and the drive
// operation it then runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "base/printer.h"
#include "cli/prepare_to_remove_command.h"
#include "cli/run_globals.h"
#include "record/drive_info.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

const char kPrompt[] =
    "Ensure that there are no I/O operations on the drive before proceeding with removing the drive(Y/N):";

class PrepareToRemoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&m_drive, 0, sizeof m_drive);
    m_drive.eDriveType = NVME;
    m_drive.eModel = P8M60PRO;
    m_drive.nDriveIndex = 1;
    strcpy(m_drive.strDriveId, "vmhba1");
    gpQuveraDrive = &m_drive;
    gbIsSuppressSet = false;
    gfp = nullptr;
  }
  void TearDown() override {
    gpQuveraDrive = nullptr;
    gbIsSuppressSet = false;
    freopen("/dev/null", "r", stdin);
  }

  void WriteRelease(const char* strText) {
    const std::string strPath = m_host.MappedPath("/etc/redhat-release");
    mkdir(strPath.substr(0, strPath.rfind('/')).c_str(), 0755);
    WriteTextFile(strPath, strText);
  }

  // Runs the command with strAnswer on standard input; the console output.
  std::string Run(const char* strAnswer, int* pnStatus) {
    WriteTextFile(m_input.File("answer"), strAnswer);
    EXPECT_NE(freopen(m_input.File("answer").c_str(), "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    *pnStatus = DisplayShutdownOption(false);
    return testing::internal::GetCapturedStdout();
  }

  simtest::SimHost m_host;
  TempDir m_input;
  DRIVE_INFO m_drive;
};

TEST_F(PrepareToRemoveTest, XenServerIsRefusedBeforeAnyQuestion) {
  WriteRelease("XenServer release 7.1.0-2 (xenenterprise)\n");
  EXPECT_TRUE(CheckIsXenServer());
  int nStatus = -1;
  EXPECT_EQ(Run("y\n", &nStatus),
            "Prepare to remove not supported in XenServer!\n\nDevice Name  : vmhba1\nShutdown drive operation failed"
            "\nCMD_STATUS   : This feature is currently not supported \nSTATUS_CODE  : 18 \n");
  EXPECT_EQ(nStatus, 18);
  EXPECT_TRUE(m_host.Trace("nvme").empty());
}

TEST_F(PrepareToRemoveTest, OtherHostsAreNoXenServer) {
  EXPECT_FALSE(CheckIsXenServer());  // no release file
  WriteRelease("CentOS Linux release 7.9.2009 (Core)\nXenServer\n");  // only the first line counts
  EXPECT_FALSE(CheckIsXenServer());
}

TEST_F(PrepareToRemoveTest, DeclinedRemovalSendsNothing) {
  int nStatus = -1;
  EXPECT_EQ(Run("n\n", &nStatus), std::string(kPrompt) +
                                      "\nDevice Name  : vmhba1\nPrepare To Remove drive operation failed"
                                      "\nCMD_STATUS   : Command aborted by the user \nSTATUS_CODE  : 156 \n");
  EXPECT_EQ(nStatus, 156);
  EXPECT_TRUE(m_host.Trace("nvme").empty());
  EXPECT_TRUE(m_host.Trace("mgmt").empty());
}

TEST_F(PrepareToRemoveTest, ConfirmedOrSuppressedRemovalRunsTheDriveOperation) {
  const std::string strBlock = "\nDevice Name  : vmhba1\nPrepare To Remove drive operation failed"
                               "\nCMD_STATUS   : This feature is currently not supported \nSTATUS_CODE  : 18 \n";
  int nStatus = -1;
  // This host cannot prepare a drive for removal: the drive operation answers 18.
  EXPECT_EQ(Run("yes\n", &nStatus), kPrompt + strBlock);
  EXPECT_EQ(nStatus, 18);
  gbIsSuppressSet = true;  // -r: nobody is asked, and the console stays silent
  EXPECT_EQ(Run("n\n", &nStatus), "");
  EXPECT_EQ(nStatus, 18);
}

}  // namespace
