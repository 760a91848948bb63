#include "base/log.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "unit/base/temp_dir.h"

namespace {

// A simulated host folder of its own for this test binary, named before the
// first call through the platform seam.
class SimHostEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    WriteTextFile(m_host.File("host.json"), "{}\n");
    setenv("QPX_SIM_HOST", m_host.Path().c_str(), 1);
  }

 private:
  TempDir m_host;
};
testing::Environment* const gpSimHost = testing::AddGlobalTestEnvironment(new SimHostEnvironment);

class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(getcwd(m_strOldCwd, sizeof(m_strOldCwd)));
    ASSERT_EQ(chdir(m_work.Path().c_str()), 0);
    Reset();
  }
  void TearDown() override { ASSERT_EQ(chdir(m_strOldCwd), 0); }

  // No log file, no install settings, settings not loaded.
  void Reset() {
    m_strLog = PlatformHostPath("/scratch/log/qpxcli.log");
    m_strInstallSettings = PlatformHostPath("/opt/quvera/bin/LogSetting.ini");
    unlink(m_strLog.c_str());
    unlink(m_strInstallSettings.c_str());
    IsIniFileRead = 0;
    LogSettingInfo = {LOGLEVEL_INFO, false, false, false};
  }

  // Logs one message at each level and answers the level words that arrived.
  std::string LevelsLogged() {
    for (int nLevel = LOGLEVEL_DEBUG; nLevel <= LOGLEVEL_ERROR; ++nLevel)
      LogMessage("LevelTest", nLevel, "level %d", nLevel);
    std::string strLevels;
    const std::string strLog = ReadTextFile(m_strLog);
    for (const char* strWord : {":DEBUG:", ":INFO:", ":WARNING:", ":ERROR:"})
      if (strLog.find(strWord) != std::string::npos) strLevels += strWord;
    return strLevels;
  }

  TempDir m_work;
  char m_strOldCwd[4096];
  std::string m_strLog;
  std::string m_strInstallSettings;
};

TEST_F(LogTest, LineFormat) {
  LogMessage("GetDriveInfo", LOGLEVEL_ERROR, "drive %s failed, status %d", "drive1", 5);
  const std::string strLog = ReadTextFile(m_strLog);
  // ctime text without its line break, then ":LEVEL: module: message\n".
  const std::regex line(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}"
      ":ERROR: GetDriveInfo: drive drive1 failed, status 5\n");
  EXPECT_TRUE(std::regex_match(strLog, line)) << strLog;
}

TEST_F(LogTest, ThresholdFromSettings) {
  struct Row {
    const char* strSettings;  // null: no settings file
    const char* strLevels;
  } rows[] = {
      {nullptr, ":INFO::WARNING::ERROR:"},
      {"[LogSetting]\nLOGLEVEL=0\n", ":DEBUG::INFO::WARNING::ERROR:"},
      {"[LogSetting]\nLOGLEVEL=3\n", ":ERROR:"},
      {"[LogSetting]\nLOGLEVEL=4\n", ""},
      // Without a header line the first line is a pair of its own.
      {"LOGLEVEL=3\n", ":ERROR:"},
      // Keys are matched as substrings.
      {"[LogSetting]\nMYLOGLEVELS = 2\n", ":WARNING::ERROR:"},
      // A last line without '=' ends the scan; the pair before it holds.
      {"[LogSetting]\nLOGLEVEL=2\nTRAILING WORDS\n", ":WARNING::ERROR:"},
      // Non-numeric value: 0.
      {"[LogSetting]\nLOGLEVEL=abc\n", ":DEBUG::INFO::WARNING::ERROR:"},
      // A key longer than 34 characters or a value longer than 19 is skipped.
      {"[LogSetting]\nLOGLEVEL_WITH_A_VERY_LONG_KEY_NAME_X=3\n", ":INFO::WARNING::ERROR:"},
      {"[LogSetting]\nLOGLEVEL=00000000000000000003\n", ":INFO::WARNING::ERROR:"},
  };
  for (const Row& row : rows) {
    Reset();
    if (row.strSettings)
      WriteTextFile("LogSetting.ini", row.strSettings);
    else
      unlink("LogSetting.ini");
    EXPECT_EQ(LevelsLogged(), row.strLevels) << (row.strSettings ? row.strSettings : "(none)");
  }
}

TEST_F(LogTest, SettingsAreReadOnceAndSearchedUntilFound) {
  EXPECT_EQ(LevelsLogged(), ":INFO::WARNING::ERROR:");
  EXPECT_EQ(IsIniFileRead, 0);  // no file yet: searched again next time
  WriteTextFile(m_strInstallSettings, "[x]\nLOGLEVEL=3\n");
  unlink(m_strLog.c_str());
  EXPECT_EQ(LevelsLogged(), ":ERROR:");
  EXPECT_EQ(IsIniFileRead, 1);
  WriteTextFile(m_strInstallSettings, "[x]\nLOGLEVEL=0\n");  // not read again
  unlink(m_strLog.c_str());
  EXPECT_EQ(LevelsLogged(), ":ERROR:");
}

TEST_F(LogTest, WorkingDirectoryWinsOverInstallDirectory) {
  WriteTextFile(m_strInstallSettings, "[x]\nLOGLEVEL=3\n");
  WriteTextFile("LogSetting.ini", "[x]\nLOGLEVEL=2\n");
  EXPECT_EQ(LevelsLogged(), ":WARNING::ERROR:");
}

TEST_F(LogTest, Switches) {
  bool bVs = true, bSkip = true, bParse = true;
  ReadLogSettingsProperties(&bVs);
  ReadSkipEventLogProperty(&bSkip);
  ReadEventParseLogProperty(&bParse);
  EXPECT_FALSE(bVs || bSkip || bParse);  // initial values before any message
  WriteTextFile("LogSetting.ini", "[x]\nVSCMDDATA=1\nSKIPEVENTLOG=2\nEVENTLOGPARSE=0\n");
  LogMessage("SwitchTest", LOGLEVEL_DEBUG, "load");
  ReadLogSettingsProperties(&bVs);
  ReadSkipEventLogProperty(&bSkip);
  ReadEventParseLogProperty(&bParse);
  EXPECT_TRUE(bVs);
  EXPECT_TRUE(bSkip);
  EXPECT_FALSE(bParse);
}

TEST_F(LogTest, LongMessageIsCutAndBadLevelsDropped) {
  const std::string strLong(3000, 'm');
  LogMessage("Cut", LOGLEVEL_ERROR, "%s", strLong.c_str());
  LogMessage("Bad", 4, "dropped");
  LogMessage("Bad", -1, "dropped");
  const std::string strLog = ReadTextFile(m_strLog);
  EXPECT_NE(strLog.find(": Cut: " + std::string(1023, 'm') + "\n"), std::string::npos);
  EXPECT_EQ(strLog.find("dropped"), std::string::npos);
}

TEST_F(LogTest, FallbackFilesInWorkingDirectory) {
  // A parent of the log path that is a file: the log cannot be opened.
  WriteTextFile(PlatformHostPath("/blocked"), "");
  PrintLogMessage("Api", LOGLEVEL_ERROR, "/blocked/qpxcli.log", 0, "to api file");
  PrintLogMessage("Jni", LOGLEVEL_ERROR, "/blocked/qpxcli.log", 1, "to jni file");
  EXPECT_NE(ReadTextFile("qpxapiLogFile.txt").find(":ERROR: Api: to api file\n"), std::string::npos);
  EXPECT_NE(ReadTextFile("qpxjniLogFile.txt").find(":ERROR: Jni: to jni file\n"), std::string::npos);
}

TEST(LogPaths, FixedTexts) {
  char strPath[1024];
  GetLogFilePath(7, strPath, sizeof(strPath));
  EXPECT_STREQ(strPath, "/scratch/log/qpxcli.log");
  char strShort[8];
  GetLogFilePath(0, strShort, sizeof(strShort));
  EXPECT_STREQ(strShort, "/scratc");  // cut to the buffer
  EXPECT_STREQ(GetInstallDirectory(), "/opt/quvera/bin/");
}

TEST(LogMask, SecretsNeverShow) {
  const char* strPsid = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  const std::string strMasked = LogMaskSecret(strPsid);
  EXPECT_EQ(strMasked.find("ABC"), std::string::npos);
  EXPECT_EQ(strMasked, LogMaskSecret("x"));  // the length is not revealed
  EXPECT_STREQ(LogMaskSecret(nullptr), "<none>");
  EXPECT_STREQ(LogMaskSecret(""), "<none>");
}

}  // namespace
